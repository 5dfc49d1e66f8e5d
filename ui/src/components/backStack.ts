// The back stack: each open view (a screen other than home, a sheet, a dialog) owns
// one entry of the web view's history, and the back action closes the topmost one.
//
// The history is kept in step with the stack by counting: `depth` is the number of
// our entries above the page's own entry. Stepping back is asynchronous (the browser
// answers with a popstate later), and an entry pushed before that answer arrives
// would be lost or land in the wrong place. So while a programmatic step back is on
// its way nothing else touches the history; the stack is brought in line again when
// the step has landed. Views that close and open in one drawing (a dialog that
// creates a book and opens it, a book opened from the jobs sheet) then still leave
// exactly one entry per open view.
import { useEffect, useRef } from 'react';

export interface BackEntry {
  key: string;
  onBack: { current: () => void };
  popped: boolean;
}

const stack: BackEntry[] = [];
let depth = 0;
let travelling = false;
let installed = false;

function history(): History {
  return window.history;
}

/** The entries that should own a history entry: the open ones not popped by a back action. */
function wanted(): BackEntry[] {
  return stack.filter((entry) => !entry.popped);
}

function sync(): void {
  if (travelling) return;
  const open = wanted();
  if (depth > open.length) {
    const steps = depth - open.length;
    depth = open.length;
    travelling = true;
    history().go(-steps);
    return;
  }
  while (depth < open.length) {
    history().pushState({ back: open[depth].key }, '');
    depth += 1;
  }
}

function onPopState(): void {
  if (travelling) {
    // Our own step back has landed; label the entry we are on and catch up.
    travelling = false;
    const open = wanted();
    if (depth > 0 && depth <= open.length) history().replaceState({ back: open[depth - 1].key }, '');
    sync();
    return;
  }
  if (depth === 0) return;
  depth -= 1;
  const top = wanted().pop();
  if (!top) return;
  top.popped = true;
  top.onBack.current();
}

/** Adds a step for an open view; its history entry is pushed when the history is settled. */
export function pushBackStep(key: string, onBack: { current: () => void }): BackEntry {
  if (!installed) {
    window.addEventListener('popstate', onPopState);
    installed = true;
  }
  const entry: BackEntry = { key, onBack, popped: false };
  stack.push(entry);
  sync();
  return entry;
}

/** Removes a view's step; its history entry goes too unless the back action already took it. */
export function removeBackStep(entry: BackEntry): void {
  const at = stack.indexOf(entry);
  if (at >= 0) stack.splice(at, 1);
  sync();
}

/** Registers one back step while `key` is not null; `onBack` is always the latest given. */
export function useBackStep(key: string | null, onBack: () => void): void {
  const latest = useRef(onBack);
  latest.current = onBack;
  useEffect(() => {
    if (key === null) return;
    const entry = pushBackStep(key, latest);
    return () => removeBackStep(entry);
  }, [key]);
}
