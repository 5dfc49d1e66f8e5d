// The commands the Designs tab runs on pages: remove (with undo), paste a
// picture, and the batch actions on the selection. Page commands read the stored
// book, so pending edits are sent first; the book each answers is adopted, and
// the commands of one remove or batch action are one undo step.
import { useState, type Dispatch, type SetStateAction } from 'react';
import { api, errorText } from '../../api/client';
import type { Project } from '../../api/types';
import { useT } from '../../i18n/language';
import { useToast } from '../../components/toast';
import { pagesOf, type Page, type PageStatus } from '../../preview/model';
import type { BookDocumentStore } from '../store';
import { isolated } from '../../i18n/translate';

export function usePageCommands(store: BookDocumentStore, selected: string[], setSelected: Dispatch<SetStateAction<string[]>>) {
  const t = useT();
  const toast = useToast();
  // The design whose remove button asks to be pressed again.
  const [confirmRemove, setConfirmRemove] = useState<string | null>(null);
  const fail = (error: unknown) => toast.error(errorText(error));

  const runPageCommand = async (run: () => Promise<Project>) => {
    await store.flush();
    const answer = await run();
    await store.replace(answer);
    return answer;
  };

  /**
   * Runs `command` on each page in turn, as one undo step; stops at the first failure, or when an Undo
   * asks the action to stop (it then takes back what was done).
   */
  const eachPage = (ids: readonly string[], command: (id: string) => Promise<Project>) =>
    store.action(async (step) => {
      await store.flush();
      for (const id of ids) if (!(await step(() => command(id)))) return;
    });

  const removeOne = async (page: Page) => {
    setConfirmRemove(null);
    try {
      const { entry, stopped } = await eachPage([page.id], (id) => api.removePage(store.id, id));
      if (stopped) return;
      setSelected((list) => list.filter((id) => id !== page.id));
      toast.ok(t('pages.removed', { name: isolated(page.name) }), { label: t('common.undo'), run: () => void store.undoAction(entry) });
    } catch (error) {
      fail(error);
    }
  };

  const pastePicture = async (page: Page) => {
    try {
      await runPageCommand(() => api.pastePageArt(store.id, page.id));
      toast.ok(t('pages.pasted', { name: isolated(page.name) }));
    } catch (error) {
      fail(error);
    }
  };

  const bulkStatus = (status: PageStatus) => {
    const ids = new Set(selected);
    store.patch((doc) => {
      for (const page of pagesOf(doc)) if (ids.has(page.id)) page.status = status;
    });
    toast.ok(t('pages.bulkMarked', { count: ids.size, status: t(`status.${status}`).toLowerCase() }));
  };

  const bulkRun = async (command: 'duplicate' | 'remove') => {
    const ids = [...selected];
    try {
      const done = await eachPage(ids, (id) => (command === 'duplicate' ? api.duplicatePage(store.id, id) : api.removePage(store.id, id)));
      // An Undo pressed meanwhile stopped the action and took it back: there is nothing to tell.
      if (done.stopped) return;
      if (command === 'duplicate') toast.ok(t('pages.bulkDuplicated', { count: ids.length }));
      else {
        setSelected([]);
        // The toast's Undo is the header's Undo of the whole action: the pages come back in their places.
        toast.ok(t('pages.bulkRemoved', { count: ids.length }), { label: t('common.undo'), run: () => void store.undoAction(done.entry) });
      }
    } catch (error) {
      fail(error);
    }
  };

  return { confirmRemove, setConfirmRemove, removeOne, pastePicture, bulkStatus, bulkRun };
}
