// The store as React state: views redraw whenever it reports a change.
import { useEffect, useMemo, useSyncExternalStore } from 'react';
import { api, errorText } from '../api/client';
import { useToast } from '../components/toast';
import { BookDocumentStore, type StoreBackend } from './store';
import { saveFailure } from './saveRefusal';
import { flushWhenLeaving } from '../lib/pendingSaves';

const backend: StoreBackend = {
  load: (id) => api.loadProject(id),
  save: (project, base) =>
    api.saveProject(project, base ?? undefined).catch((e: unknown) => {
      throw saveFailure(e);
    }),
  restore: (id, document, base) => api.restoreDocument(id, document, base),
  geometry: (id) => api.geometry(id),
};

export function useBookStore(id: string): BookDocumentStore {
  const toast = useToast();
  const store = useMemo(() => new BookDocumentStore(id, { backend, onError: (e) => toast.error(errorText(e)) }), [id, toast]);
  useStoreState(store);
  useEffect(() => {
    void store.open();
    const stopFlushing = flushWhenLeaving(() => store.flush());
    return () => {
      stopFlushing();
      void store.close();
    };
  }, [store]);
  return store;
}

/** Redraws the caller on every change the store reports. */
export function useStoreState(store: BookDocumentStore): number {
  return useSyncExternalStore(store.subscribe, store.snapshot);
}
