// The printed sequence of the interior as the spread view lays it out, and the
// arithmetic of the zoom-and-pan frame.
import type { Project } from '../api/types';
import { pagesOf, pdfOf } from './model';

/** A printed page: a page of the book by index, or an automatic blank. */
export type Slot = { kind: 'page'; index: number } | { kind: 'blank'; sharedArt: boolean };

export function interiorSlots(book: Project): Slot[] {
  const pages = pagesOf(book);
  const pdf = pdfOf(book);
  const slots: Slot[] = [];
  pages.forEach((page, index) => {
    slots.push({ kind: 'page', index });
    if (pdf.blankPageBetween && index < pages.length - 1 && !page.skipBlankAfter) slots.push({ kind: 'blank', sharedArt: true });
  });
  if (pdf.blankAfterLast && pages.length > 0) slots.push({ kind: 'blank', sharedArt: true });
  if (pdf.padToEven && slots.length % 2 === 1) slots.push({ kind: 'blank', sharedArt: false });
  return slots;
}

export function lastSpread(slotCount: number): number {
  return Math.floor(slotCount / 2);
}

/** The printed numbers of spread `s` on the left and right, null for an empty position. */
export function spreadNumbers(s: number, slotCount: number): [number | null, number | null] {
  const left = 2 * s;
  const right = 2 * s + 1;
  return [left >= 1 && left <= slotCount ? left : null, right <= slotCount ? right : null];
}

export const spreadOfPage = (printed: number) => Math.floor(printed / 2);

export const clampSpread = (s: number, slotCount: number) => Math.min(Math.max(0, s), lastSpread(slotCount));

export interface Transform {
  z: number;
  x: number;
  y: number;
}

export const identity: Transform = { z: 1, x: 0, y: 0 };
export const maxZoom = 8;

/** Keeps the zoomed content covering a frame of `width` by `height` pixels. */
export function clampPosition(t: Transform, width: number, height: number): Transform {
  return {
    z: t.z,
    x: Math.min(0, Math.max(width * (1 - t.z), t.x)),
    y: Math.min(0, Math.max(height * (1 - t.z), t.y)),
  };
}

/** Zooms by `k` about the point (px, py), keeping the content point under it in place. */
export function zoomAbout(t: Transform, k: number, px: number, py: number, width: number, height: number): Transform {
  const z = Math.min(maxZoom, Math.max(1, t.z * k));
  const x = px - ((px - t.x) * z) / t.z;
  const y = py - ((py - t.y) * z) / t.z;
  return clampPosition({ z, x, y }, width, height);
}

/** A finished one-pointer gesture read as a swipe, or null. */
export function swipeOf(dx: number, dy: number): 'next' | 'previous' | null {
  if (Math.abs(dx) < 50 || Math.abs(dx) <= 1.5 * Math.abs(dy)) return null;
  return dx < 0 ? 'next' : 'previous';
}
