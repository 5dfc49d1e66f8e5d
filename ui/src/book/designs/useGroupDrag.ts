// Reordering design groups with the pointer: a drag starts after 6 pixels, the
// group under the pointer is the drop place, and letting go there moves it.
import { useState, type PointerEvent as ReactPointerEvent } from 'react';

export interface GroupDrag {
  from: number;
  over: number;
}

export function useGroupDrag(move: (from: number, to: number) => void) {
  const [drag, setDrag] = useState<GroupDrag | null>(null);
  const startDrag = (from: number) => (e: ReactPointerEvent) => {
    if (e.pointerType === 'mouse' && e.button !== 0) return;
    const start = { x: e.clientX, y: e.clientY };
    let state: GroupDrag | null = null;
    const overAt = (x: number, y: number) => {
      const el = document.elementFromPoint(x, y)?.closest('[data-group-index]');
      return el ? Number(el.getAttribute('data-group-index')) : null;
    };
    const onMove = (ev: PointerEvent) => {
      if (!state && Math.hypot(ev.clientX - start.x, ev.clientY - start.y) < 6) return;
      state = { from, over: overAt(ev.clientX, ev.clientY) ?? state?.over ?? from };
      setDrag(state);
    };
    const onUp = (ev: PointerEvent) => {
      window.removeEventListener('pointermove', onMove);
      window.removeEventListener('pointerup', onUp);
      window.removeEventListener('pointercancel', onCancel);
      setDrag(null);
      if (!state) return;
      const over = overAt(ev.clientX, ev.clientY) ?? state.over;
      if (over !== from) move(from, over);
    };
    const onCancel = () => {
      window.removeEventListener('pointermove', onMove);
      window.removeEventListener('pointerup', onUp);
      window.removeEventListener('pointercancel', onCancel);
      state = null;
      setDrag(null);
    };
    window.addEventListener('pointermove', onMove);
    window.addEventListener('pointerup', onUp);
    window.addEventListener('pointercancel', onCancel);
  };
  return { drag, startDrag };
}
