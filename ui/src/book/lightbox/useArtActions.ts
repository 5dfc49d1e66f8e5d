// The state of the lightbox's prompt and artwork sections: the composed prompt,
// the refine instruction and its style references, the drawing running for the
// page, and every action on the page's picture.
import { useEffect, useRef, useState } from 'react';
import { api, cancelJob, errorText, isActiveJob, pageDrawingCommands } from '../../api/client';
import { useJobSnapshot } from '../../api/useJobs';
import type { ComposedPrompt } from '../../api/commands';
import type { Project } from '../../api/types';
import { useT } from '../../i18n/language';
import { isolated } from '../../i18n/translate';
import { useToast } from '../../components/toast';
import { pickImages } from '../../lib/files';
import { useSettingsView } from '../../lib/settingsView';
import type { Page } from '../../preview/model';
import type { BookDocumentStore } from '../store';
import { exportErrorText } from '../tabs/exportRefusals';

export type ArtBusy = 'generate' | 'refine' | 'replace' | 'copy' | 'paste' | 'describe' | 'edit' | 'duplicate';

/** The prompt the back end composes for the page, composed again once the document has settled after an edit. */
function useComposedPrompt(store: BookDocumentStore, pageId: string) {
  const [composed, setComposed] = useState<ComposedPrompt | null>(null);
  const [revision, setRevision] = useState(store.revision);
  // The store's revision, settled for a moment before the prompt is composed again.
  useEffect(() => {
    const timer = window.setTimeout(() => setRevision(store.revision), 220);
    return () => window.clearTimeout(timer);
  }, [store.revision]);
  useEffect(() => {
    let live = true;
    api
      .composePrompt(store.id, pageId)
      .then((c) => live && setComposed(c))
      .catch(() => live && setComposed(null));
    return () => {
      live = false;
    };
  }, [store.id, pageId, revision]);
  return composed;
}

export interface ArtActionsInput {
  store: BookDocumentStore;
  page: Page;
  view: 'page' | 'original';
  setBusy: (busy: ArtBusy | null) => void;
  onClose: () => void;
}

/**
 * The actions on the lightbox's page and their state. Every action on the
 * picture marks the lightbox busy while it runs and tells its outcome; a drawing
 * the user stopped is told as what became of it, not as a failure.
 */
export function useArtActions(props: ArtActionsInput) {
  const t = useT();
  const toast = useToast();
  const { store, page } = props;
  const { settings } = useSettingsView();
  const [confirmRemove, setConfirmRemove] = useState(false);
  const [instruction, setInstruction] = useState('');
  const [references, setReferences] = useState<string[]>([]);
  const [pickerOpen, setPickerOpen] = useState(false);
  const [switching, setSwitching] = useState(false);
  const composed = useComposedPrompt(store, page.id);

  // The drawing of this page that runs now (started here, by a batch or by the assistant): Stop is offered
  // where it was started, not only in the jobs sheet.
  const drawingJob = useJobSnapshot().jobs.find(
    (j) => j.projectId === store.id && j.pageId === page.id && pageDrawingCommands.has(j.command) && isActiveJob(j),
  );
  const stopAsked = useRef(false);
  const stopDrawing = async (id: string) => {
    stopAsked.current = true;
    try {
      await cancelJob(id);
    } catch (e) {
      toast.error(errorText(e));
    }
  };

  const act = async (kind: ArtBusy, run: () => Promise<Project | null>, done: string) => {
    props.setBusy(kind);
    stopAsked.current = false;
    try {
      const doc = await run();
      if (doc) await store.replace(doc);
      toast.ok(done);
      return true;
    } catch (e) {
      // A stop the user asked for is told as what became of the drawing, not as a failure.
      if (stopAsked.current) {
        toast.warn(errorText(e));
        await store.refresh();
      } else toast.error(exportErrorText(e, t)); // a refusal (a picture that is away) in the interface's words
      return false;
    } finally {
      props.setBusy(null);
    }
  };

  const generate = () =>
    act(
      'generate',
      async () => {
        await store.flush();
        return api.generatePageImage(store.id, page.id);
      },
      t('lightbox.generated'),
    );
  const choosePicture = async () => {
    let picked: string[];
    try {
      picked = await pickImages(false);
    } catch (e) {
      toast.error(errorText(e));
      return;
    }
    if (picked.length === 0) return;
    await act('replace', () => api.replacePageArt(store.id, page.id, picked[0]), t('lightbox.replaced'));
  };
  const copyImage = () =>
    act(
      'copy',
      async () => {
        await store.flush();
        await api.copyPageImage(store.id, page.id, props.view === 'original');
        return null;
      },
      t('lightbox.imageCopied'),
    );
  const paste = () => act('paste', () => api.pastePageArt(store.id, page.id), t('lightbox.pasted'));
  const describe = () => act('describe', () => api.describePage(store.id, page.id), t('lightbox.described'));
  const refine = async () => {
    const text = instruction.trim();
    if (text === '') return;
    const ok = await act(
      'refine',
      async () => {
        await store.flush();
        return api.refinePageImage(store.id, page.id, text, references);
      },
      t('lightbox.refined'),
    );
    if (ok) setInstruction('');
  };
  const choose = async (file: string) => {
    setSwitching(true);
    try {
      await store.replace(await api.choosePageCandidate(store.id, page.id, file));
    } catch (e) {
      toast.error(errorText(e));
    } finally {
      setSwitching(false);
    }
  };

  const duplicate = () =>
    act(
      'duplicate',
      async () => {
        await store.flush();
        return api.duplicatePage(store.id, page.id);
      },
      t('lightbox.duplicated'),
    );
  const remove = async () => {
    setConfirmRemove(false);
    const { id, name } = page;
    try {
      // One action, so that the toast's Undo is the header's Undo of it.
      const { entry, stopped } = await store.action(async (step) => {
        await store.flush();
        if (await step(() => api.removePage(store.id, id))) props.onClose();
      });
      if (stopped) return;
      toast.ok(t('pages.removed', { name: isolated(name) }), { label: t('common.undo'), run: () => void store.undoAction(entry) });
    } catch (e) {
      toast.error(errorText(e));
    }
  };

  return {
    imageReady: settings?.imageReady === true,
    visionReady: settings?.visionReady === true,
    composed,
    drawingJob,
    stopDrawing,
    generate,
    choosePicture,
    copyImage,
    paste,
    describe,
    instruction,
    setInstruction,
    references,
    setReferences,
    pickerOpen,
    setPickerOpen,
    refine,
    switching,
    choose,
    duplicate,
    confirmRemove,
    setConfirmRemove,
    remove,
  };
}
