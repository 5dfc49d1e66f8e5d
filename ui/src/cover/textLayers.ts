// Edits of the cover's text layers that the layer list makes: paint order within
// a panel, duplication, removal, anchors, and the snapping of the place sliders.
import { plainCopy } from '../book/draft';
import type { BookDocumentStore } from '../book/store';
import type { TextAnchor } from '../api/generated/records';
import type { CoverSpec, CoverText, TextSlot } from './coverModel';

/** Edits the cover's list of text layers; a list `change` answers takes the place of the old one. */
export function patchTexts(store: BookDocumentStore, change: (texts: CoverText[], cover: CoverSpec) => CoverText[] | void) {
  store.patch((d) => {
    const cover = d.cover;
    const texts = cover.texts ?? (cover.texts = []);
    const next = change(texts, cover);
    if (next) cover.texts = next;
  });
}

export const byOrder = (texts: CoverText[]) => [...texts].sort((a, b) => (a.order ?? 0) - (b.order ?? 0));
export const panelLayers = (texts: CoverText[], slot: TextSlot) => byOrder(texts).filter((t) => t.slot === slot);

/**
 * Moves the layer `id` from `from` to `to` in its panel's top-most-first list,
 * handing that list's order values to the layers in their new sequence. Other
 * panels keep theirs. Returns false when nothing changes.
 */
export function reorderInPanel(texts: CoverText[], id: string, from: number, to: number): boolean {
  const layer = texts.find((t) => t.id === id);
  if (!layer) return false;
  const list = panelLayers(texts, layer.slot).reverse();
  if (list[from]?.id !== id || to < 0 || to >= list.length || to === from) return false;
  const orders = list.map((t) => t.order ?? 0);
  const [moved] = list.splice(from, 1);
  list.splice(to, 0, moved);
  list.forEach((t, i) => (t.order = orders[i]));
  return true;
}

/** Forward (+1) or back (−1): renumber every layer, then swap with the next or previous of the same panel. */
export function stepOrder(texts: CoverText[], id: string, direction: 1 | -1): boolean {
  const sorted = byOrder(texts);
  sorted.forEach((t, i) => (t.order = i));
  const layer = sorted.find((t) => t.id === id);
  if (!layer) return false;
  const panel = sorted.filter((t) => t.slot === layer.slot);
  const other = panel[panel.indexOf(layer) + direction];
  if (!other) return false;
  [layer.order, other.order] = [other.order, layer.order];
  return true;
}

/** A copy with the next free id, painted above all others and 6 % lower; appended. */
export function duplicateLayer(texts: CoverText[], id: string): CoverText | null {
  const layer = texts.find((t) => t.id === id);
  if (!layer) return null;
  const base = layer.id.replace(/-\d+$/, '');
  let n = 2;
  while (texts.some((t) => t.id === `${base}-${n}`)) n += 1;
  const copy: CoverText = plainCopy(layer);
  copy.id = `${base}-${n}`;
  copy.order = Math.max(1, Math.max(...texts.map((t) => t.order ?? 0)) + 1);
  copy.y = Math.min(100, (layer.y ?? 0) + 6);
  copy.stackAfter = null;
  texts.push(copy);
  return copy;
}

/** Removes a layer; those that sat under it take their own place again. */
export function deleteLayer(texts: CoverText[], id: string): CoverText[] {
  const rest = texts.filter((t) => t.id !== id);
  for (const t of rest) if (t.stackAfter === id) t.stackAfter = null;
  return rest;
}

export type Horizontal = 'left' | 'center' | 'right';
export type Vertical = 'top' | 'center' | 'bottom';

export function anchorParts(anchor: string | undefined): { h: Horizontal; v: Vertical } {
  const a = anchor ?? 'center';
  const h: Horizontal = a.endsWith('left') ? 'left' : a.endsWith('right') ? 'right' : 'center';
  const v: Vertical = a.startsWith('top') ? 'top' : a.startsWith('bottom') ? 'bottom' : 'center';
  return { h, v };
}

export function joinAnchor(h: Horizontal, v: Vertical): TextAnchor {
  if (h === 'center' && v === 'center') return 'center';
  if (v === 'center') return h;
  if (h === 'center') return v;
  return `${v}-${h}`;
}

const placeOf = { left: 0, top: 0, center: 50, right: 100, bottom: 100 };

/** Picking Left/Centre/Right: x and the anchor's horizontal part. */
export function pickHorizontal(layer: CoverText, h: Horizontal): void {
  layer.x = placeOf[h];
  layer.anchor = joinAnchor(h, anchorParts(layer.anchor).v);
}

/** Picking Top/Middle/Bottom: y and the anchor's vertical part. */
export function pickVertical(layer: CoverText, v: Vertical): void {
  layer.y = placeOf[v];
  layer.anchor = joinAnchor(anchorParts(layer.anchor).h, v);
}

/** A place slider's value: within 2 of 0, 50 or 100 it is stored as that value. */
export function sliderPlace(value: number): number {
  for (const target of [0, 50, 100]) if (Math.abs(value - target) <= 2) return target;
  return value;
}

/** A pointer drag of a row starts once the pointer has travelled this far, in CSS pixels. */
export const dragThreshold = 6;

export function dragBegun(start: { x: number; y: number }, at: { x: number; y: number }): boolean {
  return Math.hypot(at.x - start.x, at.y - start.y) >= dragThreshold;
}

/** The row index a key moves a row to in a top-most-first list of `count` rows, or null for other keys and the ends. */
export function keyMoveTarget(key: string, index: number, count: number): number | null {
  const to = key === 'ArrowUp' ? index - 1 : key === 'ArrowDown' ? index + 1 : key === 'Home' ? 0 : key === 'End' ? count - 1 : null;
  return to === null || to === index || to < 0 || to >= count ? null : to;
}

/** The weights a layer can take: null (the face's own), then every weight of a searched face or a curated face's own. */
export const searchedWeights = [300, 400, 500, 600, 700, 800, 900];

export function weightChoices(custom: boolean, faceWeight: number | null, current: number | null | undefined): (number | null)[] {
  const list: (number | null)[] = [null, ...(custom ? searchedWeights : faceWeight != null ? [faceWeight] : [])];
  // A stored weight outside the list stays shown until it is changed or reset.
  if (current != null && !list.includes(current)) list.push(current);
  return list;
}

/** True when a curated layer's weight names a weight its face does not have, so it goes back to the face's own. */
export function weightNeedsReset(layer: Pick<CoverText, 'customFont' | 'weight'>, faceWeight: number | null): boolean {
  return !layer.customFont && faceWeight != null && layer.weight != null && layer.weight !== faceWeight;
}
