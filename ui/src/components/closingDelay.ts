import { useEffect, useState } from 'react';

export const closingDelayMs = 180;

export function prefersReducedMotion(): boolean {
  return typeof window.matchMedia === 'function' && window.matchMedia('(prefers-reduced-motion: reduce)').matches;
}

/** True while `open` and for the closing animation's time after it turns false. */
export function useClosingDelay(open: boolean): boolean {
  const [shown, setShown] = useState(open);
  useEffect(() => {
    if (open) {
      setShown(true);
      return;
    }
    const delay = prefersReducedMotion() ? 0 : closingDelayMs;
    if (delay === 0) {
      setShown(false);
      return;
    }
    const timer = setTimeout(() => setShown(false), delay);
    return () => clearTimeout(timer);
  }, [open]);
  return open || shown;
}
