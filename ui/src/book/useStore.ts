// The store as React state: views redraw whenever it reports a change.
import { useEffect, useMemo, useRef, useSyncExternalStore } from 'react';
import { api, errorText } from '../api/client';
import { useToast } from '../components/toast';
import { useT } from '../i18n/language';
import { isolated, joinNames, type Translate } from '../i18n/translate';
import { changeInWords } from '../lib/changeWords';
import { BookDocumentStore, type StoreBackend } from './store';
import { saveFailure } from './saveRefusal';
import { flushOnClose, sendLeft } from './leftBooks';

const backend: StoreBackend = {
  load: (id) => api.loadProject(id),
  save: (project, base) =>
    api.saveProject(project, base ?? undefined).catch((e: unknown) => {
      throw saveFailure(e);
    }),
  restore: (id, document, base) => api.restoreDocument(id, document, base),
  geometry: (id) => api.geometry(id),
};

// The store of each book on screen, with its opening load. A store left while its actions or their Undos
// still changed the book has the one opened since load the book once they have ended.
const shown = new Map<string, { store: BookDocumentStore; opened: Promise<void> }>();

export function useBookStore(id: string): BookDocumentStore {
  const toast = useToast();
  // Read when a message is said, so that it is in the language of that moment.
  const translate = useT();
  const t = useRef(translate);
  t.current = translate;
  const store = useMemo(
    () =>
      new BookDocumentStore(id, {
        backend,
        onError: (e) => toast.error(errorText(e)),
        onNotBack: (names) =>
          toast.error(t.current('book.notBack', { count: names.length, names: joinNames(names.map(isolated), t.current) })),
        onStopping: (label) => toast.ok(stoppingText(label, t.current)),
        onEndedAfterClose: () => {
          const now = shown.get(id);
          // After its own load, which may have read the book before they ended.
          if (now) void now.opened.then(() => now.store.refresh(false));
        },
      }),
    [id, toast],
  );
  useStoreState(store);
  useEffect(() => {
    const opened = sendLeft(id).then(async (left) => {
      await store.open();
      if (left) store.takeOver(left);
    });
    shown.set(id, { store, opened });
    const leave = flushOnClose(id, store);
    return () => {
      if (shown.get(id)?.store === store) shown.delete(id);
      leave();
    };
  }, [id, store]);
  return store;
}

/** What the window says while an Undo waits for the action it stopped, `label` its entry's (or ''). */
export function stoppingText(label: string, t: Translate): string {
  return label ? t('book.stoppingNamed', { action: changeInWords(label, t) }) : t('book.stoppingUnnamed');
}

/** What the header's Undo says it takes back (`fallback` when nothing). */
export function undoTitle(store: BookDocumentStore, t: Translate, fallback: string): string {
  if (store.stopping !== null) return stoppingText(store.stopping, t);
  if (store.undoStops) return t('book.undoStops');
  return store.undoLabel ? t('book.undoNamed', { action: changeInWords(store.undoLabel, t) }) : fallback;
}

/** Redraws the caller on every change the store reports. */
export function useStoreState(store: BookDocumentStore): number {
  return useSyncExternalStore(store.subscribe, store.snapshot);
}
