// The cover's document fields and the print report's cover parts, and the
// arithmetic of the cover preview and its controls: placing cover-pixel
// rectangles on the drawn sheet, the sample-card grid, the live offset of a
// text layer while it is dragged, snapping, and the colours and extent shown.
import {
  defaults,
  type CoverExtent,
  type CoverPanels,
  type CoverSpec,
  type CoverText,
  type GeometryReport,
  type PixelRect,
  type TextSlot,
  type Trim,
  type TypesetLayer,
} from '../api/generated/records';
import type { Project } from '../api/types';
import { pagesOf, trimOf } from '../preview/model';

export const coverDpi = 300;
export const missingFrontColour = '#e2e8f0';
export const automaticColour = '#94a3b8';
export const maxSampleCards = 6;
export const snapTargets = [0, 50, 100];
export const snapReach = 2;
export const dragThreshold = 4;
export const attentionKinds = ['safe', 'spine', 'barcode', 'samples'];

export type {
  CoverPanels,
  CoverSpec,
  CoverText,
  PixelRect,
  SampleGrid,
  TextSlot,
  TypesetLayer,
  TypesetLine,
} from '../api/generated/records';

/** The cover parts of the print report that the preview and the cover tab read. */
export type CoverReport = Pick<GeometryReport, 'interiorPageCount' | 'cover' | 'panels' | 'barcode' | 'coverTexts'>;

/** The book's cover (the record default without a book), in the loose form the cover tabs edit. */
export const coverOf = (book: Project | null | undefined): CoverSpec => book?.cover ?? defaults.CoverSpec;
export const textsOf = (book: Project | null | undefined): CoverText[] => coverOf(book).texts ?? [];
export const isFullWrap = (cover: CoverSpec) => cover.layout === 'full-wrap';
export const isTypeset = (cover: CoverSpec) => Boolean(cover.includeTitle) && cover.lettering?.mode === 'typeset';

/** The extent the artwork reaches: the stored one, else the older full-bleed flag's. */
export function coverExtent(cover: CoverSpec): CoverExtent {
  return cover.extent ?? (cover.fullBleedPanels ? 'bleed' : 'safe');
}

/** The front and back art areas for the extent. */
export function artAreas(panels: CoverPanels, extent: CoverExtent): { front: PixelRect; back: PixelRect } {
  if (extent === 'bleed') return { front: panels.front, back: panels.back };
  if (extent === 'trim') return { front: panels.frontTrim, back: panels.backTrim };
  return { front: panels.frontSafe, back: panels.backSafe };
}

/** The spine band: the spine's columns over the front art area's rows. */
export function spineBand(panels: CoverPanels, frontArea: PixelRect): PixelRect {
  return { left: panels.spine.left, width: panels.spine.width, top: frontArea.top, height: frontArea.height };
}

/** Colours of the preview: spine, then back, each falling back as the cover tab decides. */
export function previewColours(
  cover: CoverSpec,
  info: { spineColor?: string; backColor?: string } | null,
): { spine: string; back: string } {
  return {
    spine: cover.spineColor || info?.spineColor || automaticColour,
    back: cover.backColor || info?.backColor || cover.spineColor || automaticColour,
  };
}

/** A rectangle in cover pixels as CSS percentages of a sheet of W × H. */
export function placeRect(r: PixelRect, W: number, H: number) {
  return {
    left: `${(r.left / W) * 100}%`,
    top: `${(r.top / H) * 100}%`,
    width: `${(r.width / W) * 100}%`,
    height: `${(r.height / H) * 100}%`,
  };
}

/** A length in cover pixels in units of 1 % of the drawn sheet's width (a CSS container unit). */
export const sheetLength = (px: number, W: number) => `${(px / W) * 100}cqw`;

/** A hexadecimal colour with "#", or null when the text is not one (names are not colours here). */
export function hexColour(value: string | null | undefined): string | null {
  const text = (value ?? '').trim();
  const m = /^#?([0-9a-fA-F]{3}|[0-9a-fA-F]{6})$/.exec(text);
  return m ? `#${m[1]}` : null;
}

export interface CardGrid {
  bounds: PixelRect;
  cards: PixelRect[];
  pages: number[];
  cols: number;
  rows: number;
}

/** The page indexes shown as sample cards: picked ids that exist, once each, at most six. */
export function samplePageIndexes(book: Project): number[] {
  const pages = pagesOf(book);
  const taken: number[] = [];
  for (const id of coverOf(book).samples?.pages ?? []) {
    const index = pages.findIndex((p) => p.id === id);
    if (index < 0 || taken.includes(index)) continue;
    taken.push(index);
    if (taken.length === maxSampleCards) break;
  }
  return taken;
}

const gridShape = (n: number, rowsWanted: number | undefined) => {
  const rows = Math.min(n, Math.min(2, Math.max(1, rowsWanted ?? 1)));
  return { rows, cols: Math.ceil(n / rows) };
};

/** The sample cards on the back trim rectangle `T`, in cover pixels; null when none are shown. */
export function sampleCardRects(book: Project, T: PixelRect): CardGrid | null {
  const cover = coverOf(book);
  const samples = cover.samples;
  if (!isFullWrap(cover) || !samples?.enabled) return null;
  const pages = samplePageIndexes(book);
  const n = pages.length;
  if (n === 0) return null;
  const { rows, cols } = gridShape(n, samples.rows);
  const trim = trimOf(book);
  const a = Math.max(0.05, trim.width / trim.height);
  const gap = Math.round(Math.max(0, samples.gapIn ?? 0) * coverDpi);
  let cardW =
    samples.cardWidthIn && samples.cardWidthIn > 0
      ? Math.round(samples.cardWidthIn * coverDpi)
      : Math.floor(Math.min((0.8 * T.width - (cols - 1) * gap) / cols, ((0.55 * T.height - (rows - 1) * gap) / rows) * a));
  cardW = Math.max(8, cardW);
  const cardH = Math.max(8, Math.round(cardW / a));
  const gridW = cols * cardW + (cols - 1) * gap;
  const gridH = rows * cardH + (rows - 1) * gap;
  const left = T.left + (samples.xIn != null ? Math.round(samples.xIn * coverDpi) : Math.round((T.width - gridW) / 2));
  const top = T.top + (samples.yIn != null ? Math.round(samples.yIn * coverDpi) : Math.round((T.height - gridH) / 2));
  const cards = pages.map((_, k) => ({
    left: Math.trunc(left + (k % cols) * (cardW + gap)),
    top: Math.trunc(top + Math.floor(k / cols) * (cardH + gap)),
    width: cardW,
    height: cardH,
  }));
  return { bounds: { left, top, width: gridW, height: gridH }, cards, pages, cols, rows };
}

/** The sample grid in inches, for the controls' hints and starting values. */
export function sampleGridInches(book: Project, count: number) {
  const samples = coverOf(book).samples ?? {};
  const trim: Trim = trimOf(book);
  const { rows, cols } = gridShape(Math.max(1, count), samples.rows);
  const a = trim.width / trim.height;
  const gap = Math.max(0, samples.gapIn ?? 0);
  const cardWidth =
    samples.cardWidthIn ??
    Math.max(0.1, Math.min((0.8 * trim.width - (cols - 1) * gap) / cols, ((0.55 * trim.height - (rows - 1) * gap) / rows) * a));
  const cardHeight = cardWidth / a;
  return {
    cardWidth,
    cardHeight,
    gridWidth: cols * cardWidth + (cols - 1) * gap,
    gridHeight: rows * cardHeight + (rows - 1) * gap,
    cols,
    rows,
  };
}

export const roundTo = (value: number, step: number) => Math.round(value / step) * step;

/** Snaps a percentage to 0, 50 or 100 within reach; otherwise clamps it, without a guide. */
export function snapPercent(value: number): { value: number; snapped: boolean } {
  for (const target of snapTargets) if (Math.abs(value - target) <= snapReach) return { value: target, snapped: true };
  return { value: Math.min(100, Math.max(0, value)), snapped: false };
}

/** A layer's position as the document has it, else as the report computed it (a position it could not compute as 0). */
export function layerPosition(book: Project, layer: Pick<TypesetLayer, 'id' | 'echo'>): { x: number; y: number } {
  const own = textsOf(book).find((t) => t.id === layer.id);
  return own ? { x: own.x, y: own.y } : { x: layer.echo.x ?? 0, y: layer.echo.y ?? 0 };
}

export interface LiveDrag {
  id: string;
  x: number;
  y: number;
}

/**
 * How far the layer is drawn from where the report set it, in cover pixels: the
 * live position of the layer it follows (a drag, else the document) against the
 * position the report was computed for. Spine layers move only along the spine.
 */
export function layerOffset(book: Project, layers: TypesetLayer[], layer: TypesetLayer, drag: LiveDrag | null): { dx: number; dy: number } {
  const hostLayer = (layer.host && layers.find((l) => l.id === layer.host)) || layer;
  const live = drag && drag.id === hostLayer.id ? drag : layerPosition(book, hostLayer);
  const dx = ((live.x - (hostLayer.echo.x ?? 0)) / 100) * hostLayer.safe.width;
  const dy = ((live.y - (hostLayer.echo.y ?? 0)) / 100) * hostLayer.safe.height;
  return { dx: hostLayer.slot === 'spine' ? 0 : dx, dy };
}

export interface DragStart {
  id: string;
  pointer: { x: number; y: number };
  start: { x: number; y: number };
  scale: number;
  spine: boolean;
  safe: PixelRect;
}

export interface DragStep {
  moving: boolean;
  x: number;
  y: number;
  guideX: boolean;
  guideY: boolean;
}

/** A pointer at (px, py) on screen during a drag: nothing until it has travelled 4 screen pixels. */
export function dragStep(drag: DragStart, px: number, py: number, began: boolean): DragStep {
  const dx = (px - drag.pointer.x) * drag.scale;
  const dy = (py - drag.pointer.y) * drag.scale;
  if (!began && Math.hypot(dx, dy) < dragThreshold * drag.scale) return { moving: false, ...drag.start, guideX: false, guideY: false };
  const y = snapPercent(drag.start.y + (dy / Math.max(1, drag.safe.height)) * 100);
  if (drag.spine) return { moving: true, x: drag.start.x, y: y.value, guideX: false, guideY: y.snapped };
  const x = snapPercent(drag.start.x + (dx / Math.max(1, drag.safe.width)) * 100);
  return { moving: true, x: x.value, y: y.value, guideX: x.snapped, guideY: y.snapped };
}

export const oneDecimal = (v: number) => Math.round(v * 10) / 10;

/** The position an arrow key moves a layer to, or null for other keys (and Left/Right on the spine). */
export function arrowMove(key: string, shift: boolean, from: { x: number; y: number }, spine: boolean): { x: number; y: number } | null {
  const step = shift ? 5 : 1;
  const clamp = (v: number) => Math.min(100, Math.max(0, v));
  switch (key) {
    case 'ArrowUp':
      return { x: from.x, y: clamp(from.y - step) };
    case 'ArrowDown':
      return { x: from.x, y: clamp(from.y + step) };
    case 'ArrowLeft':
      return spine ? null : { x: clamp(from.x - step), y: from.y };
    case 'ArrowRight':
      return spine ? null : { x: clamp(from.x + step), y: from.y };
    default:
      return null;
  }
}

export const needsAttention = (layer: Pick<TypesetLayer, 'issues'>) => layer.issues.some((i) => attentionKinds.includes(i.kind));

/** The name cut before its first separator: the short title a cover prints. */
export function shortTitle(name: string): string {
  const text = name.trim();
  let cut = text.length;
  for (const sep of [':', ' - ', ' – ', ' — ', ' | ']) {
    const at = text.indexOf(sep);
    if (at >= 0 && at < cut) cut = at;
  }
  return text.slice(0, cut).trim();
}

/** The words a layer prints: its own, else the book's for title, subtitle and author. */
export function layerWords(book: Project, layer: Pick<CoverText, 'role' | 'text'>): string {
  const cover = coverOf(book);
  if (layer.role === 'author' && book.authorId) return (book.author ?? '').trim();
  const own = (layer.text ?? '').trim();
  if (own) return own;
  if (layer.role === 'title') return (cover.title ?? '').trim() || shortTitle(book.name);
  if (layer.role === 'subtitle') return cover.includeSubtitle ? String(book.subtitle ?? '').trim() : '';
  if (layer.role === 'author') return (cover.author ?? '').trim() || (book.author ?? '').trim();
  return '';
}

/** The panel a layer may be added to in this layout, with the report's spine allowance. */
export function canAddOn(slot: TextSlot, cover: CoverSpec, spineTextAllowed: boolean): boolean {
  if (slot === 'front') return true;
  if (!isFullWrap(cover)) return false;
  return slot === 'back' || spineTextAllowed;
}

export type PanelSlot = 'front' | 'back' | 'spine';

/** How far a spine preview reaches into each neighbouring panel: 0.75 in. */
export const spinePreviewMarginPx = 225;

/**
 * The part of a full-wrap sheet that a panel preview shows, in cover pixels:
 * the panel with its bleed, or the spine with some of each side. Null shows
 * the whole sheet (a front-only cover, or no report yet).
 */
export function panelRect(slot: PanelSlot, cover: CoverSpec, panels: CoverPanels | null | undefined): PixelRect | null {
  if (!isFullWrap(cover) || !panels) return null;
  if (slot === 'front') return panels.front;
  if (slot === 'back') return panels.back;
  return {
    left: Math.max(0, panels.spine.left - spinePreviewMarginPx),
    top: panels.spine.top,
    width: Math.min(panels.width, panels.spine.width + 2 * spinePreviewMarginPx),
    height: panels.spine.height,
  };
}

/** Where the whole sheet of W × H goes so that the rectangle `r` fills the frame (CSS percentages of the frame). */
export function panelCrop(r: PixelRect, W: number, H: number) {
  return {
    width: `${(W / r.width) * 100}%`,
    height: `${(H / r.height) * 100}%`,
    left: `${(-r.left / r.width) * 100}%`,
    top: `${(-r.top / r.height) * 100}%`,
  };
}

/**
 * The face the folded prompt summary names: the first line of the typeset front
 * title, else the face chosen for the title, else '' (the caller says "the default face").
 */
export function summaryFace(cover: CoverSpec, report: Pick<CoverReport, 'coverTexts'> | null | undefined): string {
  const layers = report?.coverTexts?.layers ?? [];
  const typesetTitle = layers.find((l) => l.slot === 'front' && l.role === 'title' && !l.host);
  const family = typesetTitle?.lines[0]?.family;
  if (family) return family;
  const texts = cover.texts ?? [];
  const chosen = texts.length ? texts.find((l) => l.slot === 'front' && l.role === 'title')?.font : cover.lettering?.font;
  return (chosen ?? '').trim();
}

/** The author the cover letters: the chosen library author, else the cover's own, else the book's. */
export function summaryAuthor(book: Pick<Project, 'author' | 'authorId'>, cover: CoverSpec): string {
  if (book.authorId) return (book.author ?? '').trim();
  return ((cover.author ?? '').trim() || (book.author ?? '')).trim();
}
