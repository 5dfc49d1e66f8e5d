// Where the keyboard starts on a new screen. The control that opened it went away
// with the old screen, and the focus guard would otherwise park the focus on the
// first control left in the window (the jobs pill). Once the new screen is drawn,
// the focus moves to the control it marks with `data-screen-focus`, else to its
// heading, else to its first control. A screen that placed the focus itself keeps it.
import { useEffect, useRef, type RefObject } from 'react';
import { tabbables, topmostModalPanel } from './modal';

/** How long a lazily loaded screen may take to show before the focus is left where it is. */
const giveUpMs = 20000;

/** The element of `screen` that should hold the focus first, or null while it has none. */
export function screenFocusTarget(screen: HTMLElement): HTMLElement | null {
  const marked = screen.querySelector<HTMLElement>('[data-screen-focus]');
  if (marked) return marked;
  const heading = screen.querySelector<HTMLElement>('h1');
  if (heading) return heading;
  return tabbables(screen)[0] ?? null;
}

function placeFocus(root: HTMLElement): boolean {
  const screen = root.querySelector<HTMLElement>(':scope > .screen');
  // The book's loading screen has nothing to focus yet.
  if (!screen || screen.querySelector('[data-screen-loading]')) return false;
  if (screen.contains(document.activeElement) || topmostModalPanel()) return true;
  const target = screenFocusTarget(screen);
  if (!target) return false;
  if (target.tabIndex < 0 && !target.hasAttribute('tabindex')) target.setAttribute('tabindex', '-1');
  target.focus({ preventScroll: true });
  return true;
}

/** Moves the focus into the screen shown in `root` whenever `key` changes (not on the first screen). */
export function useScreenFocus(key: string, root: RefObject<HTMLElement | null>): void {
  const first = useRef(true);
  useEffect(() => {
    if (first.current) {
      first.current = false;
      return;
    }
    const element = root.current;
    if (!element) return;
    if (placeFocus(element)) return;
    const observer = new MutationObserver(() => {
      if (placeFocus(element)) stop();
    });
    const timer = window.setTimeout(() => stop(), giveUpMs);
    const stop = () => {
      observer.disconnect();
      window.clearTimeout(timer);
    };
    observer.observe(element, { childList: true, subtree: true });
    return stop;
  }, [key, root]);
}
