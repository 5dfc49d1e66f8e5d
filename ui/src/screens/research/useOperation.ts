// The research screen runs one operation at a time (the back end drives one
// research browser). The marker lives in a ref as well as in state, so that two
// clicks within one drawing cannot both start, and the end of an operation
// clears only its own marker.
import { useCallback, useRef, useState } from 'react';
import type { Operation } from './researchLogic';

export function useOperation() {
  const current = useRef<Operation | null>(null);
  const [busy, setBusy] = useState<Operation | null>(null);
  /** Claims the screen for `op`; false when another operation holds it. */
  const begin = useCallback((op: Operation) => {
    if (current.current !== null) return false;
    current.current = op;
    setBusy(op);
    return true;
  }, []);
  const end = useCallback((op: Operation) => {
    if (current.current !== op) return;
    current.current = null;
    setBusy(null);
  }, []);
  return { busy, begin, end };
}
