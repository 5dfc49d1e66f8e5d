// Edits wait a moment before they are saved; a reload, a hidden page or a closing
// window must not take the last of them along. Every open document registers its
// flush here; all run when the page is hidden or unloaded, and the window calls
// `window.__folvynFlush()` when it is asked to close and waits for its promise.

type Flush = () => Promise<void>;

const flushes = new Set<Flush>();

/** Registers `flush` until the returned function is called. */
export function flushWhenLeaving(flush: Flush): () => void {
  flushes.add(flush);
  return () => void flushes.delete(flush);
}

/** Runs every registered flush; a failed one (already reported by its owner) does not stop the others. */
export function flushAll(): Promise<void> {
  return Promise.all([...flushes].map((flush) => flush().catch(() => undefined))).then(() => undefined);
}

/** Flushes on hiding and unloading, and offers the window its hook; once, at start-up. */
export function installLeaveFlush(target: Window = window): void {
  target.addEventListener('pagehide', () => void flushAll());
  target.document.addEventListener('visibilitychange', () => {
    if (target.document.visibilityState === 'hidden') void flushAll();
  });
  Object.defineProperty(target, '__folvynFlush', { value: flushAll, writable: false, configurable: false });
}
