// Reordering a panel's layer rows with the pointer: a drag starts once the
// pointer has moved 6 px from where it was pressed; the row under the pointer
// within the same panel is the drop place.
import { useState, type PointerEvent as ReactPointerEvent } from 'react';
import type { CoverText, TextSlot } from './coverModel';
import { dragBegun } from './textLayers';

export interface LayerDrag {
  id: string;
  slot: TextSlot;
  from: number;
  over: number;
}

export function useLayerDrag(move: (id: string, from: number, to: number) => void) {
  const [drag, setDrag] = useState<LayerDrag | null>(null);
  const startDrag = (layer: CoverText, from: number) => (e: ReactPointerEvent) => {
    if (e.pointerType === 'mouse' && e.button !== 0) return;
    e.preventDefault();
    const start = { x: e.clientX, y: e.clientY };
    let state: LayerDrag | null = null;
    const overAt = (x: number, y: number) => {
      const row = document.elementFromPoint(x, y)?.closest('[data-layer-index]');
      return row && row.getAttribute('data-slot') === layer.slot ? Number(row.getAttribute('data-layer-index')) : null;
    };
    const stop = () => {
      window.removeEventListener('pointermove', onMove);
      window.removeEventListener('pointerup', onUp);
      window.removeEventListener('pointercancel', onCancel);
      setDrag(null);
    };
    const onMove = (ev: PointerEvent) => {
      if (!state && !dragBegun(start, { x: ev.clientX, y: ev.clientY })) return;
      state = { id: layer.id, slot: layer.slot, from, over: overAt(ev.clientX, ev.clientY) ?? state?.over ?? from };
      setDrag(state);
    };
    const onUp = (ev: PointerEvent) => {
      stop();
      if (!state) return;
      const over = overAt(ev.clientX, ev.clientY) ?? state.over;
      if (over !== from) move(layer.id, from, over);
    };
    const onCancel = () => {
      state = null;
      stop();
    };
    window.addEventListener('pointermove', onMove);
    window.addEventListener('pointerup', onUp);
    window.addEventListener('pointercancel', onCancel);
  };
  return { drag, startDrag };
}
