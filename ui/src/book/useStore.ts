// The store as React state: views redraw whenever it reports a change.
import { useEffect, useMemo, useReducer } from 'react';
import { api, errorText } from '../api/client';
import type { GeometryReport } from '../api/commands';
import type { Project } from '../api/types';
import { useToast } from '../components/toast';
import { pageSide } from '../preview/geometry';
import { pagesOf } from '../preview/model';
import { interiorSlots } from '../preview/spreads';
import { BookDocumentStore, type StoreBackend } from './store';

/**
 * The figures the screen can tell from the document alone, used while the back
 * end has no print report to give (no live area is known then).
 */
export function localGeometry(book: Project): GeometryReport {
  return {
    interiorPageCount: interiorSlots(book).length,
    designSides: pagesOf(book).map((_, i) => pageSide(book, i) === 'right'),
    warnings: [],
  };
}

function backendFor(id: string): StoreBackend {
  let latest: Project | null = null;
  return {
    load: async (bookId) => (latest = await api.loadProject(bookId)),
    save: async (project) => (latest = await api.saveProject(project)),
    restore: async (bookId, document) => (latest = await api.restoreDocument(bookId, document)),
    geometry: async (bookId) => {
      try {
        return await api.geometry(bookId);
      } catch (error) {
        if (errorText(error) === 'command geometry not found' && latest && latest.id === id) return localGeometry(latest);
        throw error;
      }
    },
  };
}

export function useBookStore(id: string): BookDocumentStore {
  const toast = useToast();
  const store = useMemo(
    () => new BookDocumentStore(id, { backend: backendFor(id), onError: (e) => toast.error(errorText(e)) }),
    [id, toast],
  );
  useStoreState(store);
  useEffect(() => {
    void store.open();
    return () => void store.close();
  }, [store]);
  return store;
}

/** Redraws the caller on every change the store reports. */
export function useStoreState(store: BookDocumentStore): number {
  const [tick, bump] = useReducer((n: number) => n + 1, 0);
  useEffect(() => store.subscribe(bump), [store]);
  return tick;
}
