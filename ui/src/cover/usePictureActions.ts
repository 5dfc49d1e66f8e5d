// Setting, pasting, copying and clearing a cover panel's picture, and putting
// back or deleting one from the history: the back end answers the book, which
// the store adopts; one action runs at a time.
import { useState } from 'react';
import { api, errorText } from '../api/client';
import type { Project } from '../api/types';
import type { MessageKey } from '../i18n/en';
import { useT } from '../i18n/language';
import { useToast } from '../components/toast';
import { pickImages } from '../lib/files';
import type { BookDocumentStore } from '../book/store';
import { exportErrorText } from '../book/tabs/exportRefusals';

export type Slot = 'front' | 'back';

export function usePictureActions(store: BookDocumentStore) {
  const t = useT();
  const toast = useToast();
  const [busySlot, setBusySlot] = useState<Slot | null>(null);
  const [busyFile, setBusyFile] = useState<string | null>(null);
  const panelAction = async (slot: Slot, run: () => Promise<unknown>, done?: MessageKey) => {
    setBusySlot(slot);
    try {
      const answer = await run();
      if (answer && typeof answer === 'object' && 'id' in answer) await store.replace(answer as Project);
      if (done) toast.ok(t(done, { slot: t(`cover.slot.${slot}`) }));
    } catch (error) {
      // A refusal (a picture that is away) in the interface's words.
      toast.error(exportErrorText(error, t));
    } finally {
      setBusySlot(null);
    }
  };
  const pick = async (slot: Slot) => {
    let path: string | undefined;
    try {
      [path] = await pickImages(false);
    } catch (error) {
      toast.error(errorText(error));
      return;
    }
    if (!path) return;
    await panelAction(slot, () => api.setCoverImage(store.id, slot, path), 'cover.slotSet');
  };
  const versionAction = async (file: string, run: () => Promise<unknown>, done?: string) => {
    setBusyFile(file);
    try {
      const answer = await run();
      await store.replace(answer as Project);
      if (done) toast.ok(done);
    } catch (error) {
      toast.error(errorText(error));
    } finally {
      setBusyFile(null);
    }
  };
  return { busySlot, busyFile, panelAction, pick, versionAction };
}
