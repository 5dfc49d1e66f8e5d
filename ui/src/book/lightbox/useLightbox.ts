// The lightbox's state and keys: the view of the page or its original, the
// action running on the page, the page to show once the document holds it, and
// the keys that step through the book and close.
import { useEffect, useRef, useState } from 'react';
import { api, errorText } from '../../api/client';
import type { Project } from '../../api/types';
import { useLanguage } from '../../i18n/language';
import { useToast } from '../../components/toast';
import { useBackStep } from '../../components/backStack';
import { useModal } from '../../components/modal';
import { isTypingTarget } from '../../components/controls';
import { pagesOf, type Page } from '../../preview/model';
import { useBookFonts, type PicturesMap } from '../../preview/support';
import { lightboxKey, wrapStep } from '../pages';
import type { BookDocumentStore } from '../store';
import { useEditWatch } from './OutsideEdit';
import type { ArtBusy } from './useArtActions';

export type Busy = null | 'trace' | 'back' | ArtBusy;

export interface LightboxProps {
  store: BookDocumentStore;
  book: Project;
  index: number;
  pictures: PicturesMap;
  drawing: ReadonlySet<string>;
  onIndex: (index: number) => void;
  onClose: () => void;
  onPatchPage: (id: string, change: (page: Page) => void) => void;
}

/**
 * Everything the lightbox keeps apart from the document: which view is shown,
 * which action runs, and the page a new blank's replacement will become, shown
 * as soon as the document has it. Also the back step, the modal focus and the
 * keys: arrows step (mirrored right to left), Home and End go to the ends and
 * Escape closes, except in a text field or under a dialog.
 */
export function useLightbox(props: LightboxProps) {
  const { t, dir } = useLanguage();
  const toast = useToast();
  const { store, book, index, onIndex, onClose } = props;
  const pages = pagesOf(book);
  const count = pages.length;
  const [view, setView] = useState<'page' | 'original'>('page');
  const [busy, setBusy] = useState<Busy>(null);
  const [waitFor, setWaitFor] = useState<string | null>(null);
  useBackStep('page-viewer', onClose);
  // The key handler below closes on Escape; the shared one only meets Escape
  // pressed in a text field, where the lightbox leaves the key to the field.
  const panel = useRef<HTMLDivElement>(null);
  useModal(true, panel, () => undefined);
  useBookFonts(store.saved);
  const editWatch = useEditWatch(store);
  const rtl = dir === 'rtl';

  useEffect(() => {
    if (!waitFor) return;
    const found = pages.findIndex((p) => p.id === waitFor);
    if (found >= 0) {
      setWaitFor(null);
      onIndex(found);
    }
  }, [waitFor, pages, onIndex]);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (isTypingTarget(e.target)) return;
      // A dialog over the lightbox handles its own keys.
      if (document.querySelector('.dialog-layer')) return;
      const action = lightboxKey(e.key, rtl);
      if (!action) return;
      e.preventDefault();
      e.stopPropagation();
      if (action === 'close') onClose();
      else if (action === 'first') onIndex(0);
      else if (action === 'last') onIndex(count - 1);
      else onIndex(wrapStep(index, action === 'next' ? 1 : -1, count));
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [rtl, index, count, onIndex, onClose]);

  const step = (delta: number) => onIndex(wrapStep(index, delta, count));

  /** Turns the page's tracing on or off; on, the page is traced at once when it has a picture. */
  const trace = async (page: Page, on: boolean) => {
    props.onPatchPage(page.id, (p) => void (p.monoSkip = !on));
    if (!on || !page.file) return;
    setBusy('trace');
    try {
      await new Promise((r) => setTimeout(r, 0));
      await store.flush();
      const [traced] = await api.processMonochromePage(store.id, page.id);
      await store.replace(traced);
      toast.ok(t('lightbox.traced'));
    } catch (error) {
      toast.error(errorText(error));
    } finally {
      setBusy(null);
    }
  };

  /** Puts a page of its own in place of the blank after `page`, and moves to it. */
  const replaceBlank = async (page: Page) => {
    setBusy('back');
    try {
      await store.flush();
      const answer = await api.replaceBlankAfter(store.id, page.id);
      const added = pagesOf(answer).find((p) => p.backOf === page.id);
      await store.replace(answer);
      if (added) setWaitFor(added.id);
    } catch (error) {
      toast.error(errorText(error));
    } finally {
      setBusy(null);
    }
  };

  return { panel, view, setView, busy, setBusy, editWatch, rtl, step, trace, replaceBlank };
}
