// An open book's store is on the window's close flush. A store left while its last save failed stays
// on it, so that the window's close sends its edit again and asks before it closes while it still
// fails; the next book opened sends it again first. A screen of the same book opened again takes over
// the edit it still cannot save (`takeOver`), so that one store, not two copies, sends it.
import { errorText } from '../api/jobs';
import { isolated, translate } from '../i18n/translate';
import { flushWhenLeaving } from '../lib/pendingSaves';
import type { BookDocumentStore } from './store';

const left = new Map<BookDocumentStore, { id: string; stop: () => void }>();
const leaving = new Set<Promise<void>>();

/** What the window says of a store whose last changes are not saved, or null. */
export function unsavedText(store: BookDocumentStore): string | null {
  if (!store.unsaved) return null;
  return translate('book.unsavedAtClose', { name: isolated(store.project?.name ?? ''), reason: errorText(store.saveError) });
}

/** Puts the store of the book `id` on the close flush; answers what leaving its screen does. */
export function flushOnClose(id: string, store: BookDocumentStore): () => void {
  const stop = flushWhenLeaving(() => store.flush().then(() => unsavedText(store)));
  return () => {
    const closed = store.close().then(() => {
      if (store.unsaved) left.set(store, { id, stop });
      else stop();
    });
    leaving.add(closed);
    void closed.finally(() => leaving.delete(closed));
  };
}

/**
 * Before the book `opening` is opened: sends again what left stores could not save. Answers the store
 * of that same book whose edit is still not saved, for the new screen to take over, or null.
 */
export async function sendLeft(opening: string): Promise<BookDocumentStore | null> {
  const earlier = [...left.keys()];
  await Promise.all(leaving);
  await Promise.all(earlier.map((store) => store.flush()));
  let same: BookDocumentStore | null = null;
  for (const [store, entry] of left) {
    if (store.unsaved && entry.id !== opening) continue;
    if (store.unsaved) same = store;
    entry.stop();
    left.delete(store);
  }
  return same;
}
