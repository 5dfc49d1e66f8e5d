// A bar that sticks to the top of its scrolling area covers what scrolls under
// it; what the keyboard focuses there must not be hidden under it.
import { useLayoutEffect, type RefObject } from 'react';

/** Between the bar and a control scrolled into view below it. */
const gap = 4;

/** The nearest ancestor of `el` that scrolls down, if any. */
export function scrollingAncestor(el: Element): HTMLElement | null {
  for (let at = el.parentElement; at; at = at.parentElement) {
    const overflow = getComputedStyle(at).overflowY;
    if (overflow === 'auto' || overflow === 'scroll') return at;
  }
  return null;
}

/**
 * While the bar is shown, its scrolling area's top scroll padding is where the stuck bar ends, so
 * that the browser scrolls a control the focus moves to (and whatever scrolls itself into view)
 * below the bar, not under it; it follows the bar's height as it wraps.
 */
export function useStickyClearance(bar: RefObject<HTMLElement | null>) {
  useLayoutEffect(() => {
    const el = bar.current;
    const area = el ? scrollingAncestor(el) : null;
    if (!el || !area) return;
    const fit = () => {
      // Stuck, the bar's top is its `top` below the area's content edge.
      const stuck = (parseFloat(getComputedStyle(area).paddingTop) || 0) + (parseFloat(getComputedStyle(el).top) || 0);
      area.style.scrollPaddingTop = `${Math.max(0, stuck + el.offsetHeight) + gap}px`;
    };
    fit();
    const observer = new ResizeObserver(fit);
    observer.observe(el);
    return () => {
      observer.disconnect();
      area.style.scrollPaddingTop = '';
    };
  }, [bar]);
}
