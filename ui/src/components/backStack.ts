// The back stack: each open view (a screen other than home, a sheet, a dialog) owns
// one entry of the web view's history, and the back action closes the topmost one.
import { useEffect, useRef } from 'react';

interface Entry {
  key: string;
  onBack: { current: () => void };
  popped: boolean;
}

const stack: Entry[] = [];
let ignoreBackEvents = 0;
let installed = false;

function onPopState(): void {
  if (ignoreBackEvents > 0) {
    ignoreBackEvents -= 1;
    return;
  }
  const top = stack[stack.length - 1];
  if (!top) return;
  top.popped = true;
  top.onBack.current();
}

function push(key: string, onBack: { current: () => void }): Entry {
  if (!installed) {
    window.addEventListener('popstate', onPopState);
    installed = true;
  }
  const entry: Entry = { key, onBack, popped: false };
  stack.push(entry);
  window.history.pushState({ back: key }, '');
  return entry;
}

function remove(entry: Entry): void {
  const at = stack.indexOf(entry);
  if (at >= 0) stack.splice(at, 1);
  if (!entry.popped) {
    ignoreBackEvents += 1;
    window.history.back();
  }
}

/** Registers one back step while `key` is not null; `onBack` is always the latest given. */
export function registerBackStep(key: string | null, onBack: () => void): void {
  const latest = useRef(onBack);
  latest.current = onBack;
  useEffect(() => {
    if (key === null) return;
    const entry = push(key, latest);
    return () => remove(entry);
  }, [key]);
}

export const useBackStep = registerBackStep;
