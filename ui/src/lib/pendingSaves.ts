// Edits wait a moment before they are saved; a reload, a hidden page or a closing
// window must not take the last of them along. Every open document registers its
// flush here; all run when the page is hidden or unloaded, and the window calls
// `window.__folvynFlush()` when it is asked to close and waits for its promise:
// an empty text lets it close, any other is the question it asks the user first
// (what could not be saved, and whether to close anyway).
import { translate } from '../i18n/translate';

/** Sends what waits; answers what is still not saved afterwards, in words, or null. */
type Flush = () => Promise<string | null>;

const flushes = new Set<Flush>();

/** Registers `flush` until the returned function is called. */
export function flushWhenLeaving(flush: Flush): () => void {
  flushes.add(flush);
  return () => void flushes.delete(flush);
}

/** Runs every registered flush; a failed one (already reported by its owner) does not stop the others. */
export async function flushAll(): Promise<string[]> {
  const left = await Promise.all([...flushes].map((flush) => flush().catch(() => null)));
  return left.filter((text): text is string => !!text);
}

/** What the window asks before it closes: empty when everything is saved. */
export async function flushBeforeClosing(): Promise<string> {
  const left = await flushAll();
  return left.length > 0 ? [...left, translate('book.closeAnyway')].join('\n\n') : '';
}

/** Flushes on hiding and unloading, and offers the window its hook; once, at start-up. */
export function installLeaveFlush(target: Window = window): void {
  target.addEventListener('pagehide', () => void flushAll());
  target.document.addEventListener('visibilitychange', () => {
    if (target.document.visibilityState === 'hidden') void flushAll();
  });
  Object.defineProperty(target, '__folvynFlush', { value: flushBeforeClosing, writable: false, configurable: false });
}
