// Where a page's frame, artwork, title band and number sit on the printed page,
// and which printed position, side and number each page of the book has. Lengths
// are inches from the trimmed page's top-left corner; 72 points to the inch.
import { bounds } from '../api/generated/records';
import type { Project } from '../api/types';
import { symmetricInkCrop } from '../lib/printResolution';
import { borderOf, pagesOf, pdfOf, type BorderSpec, type InkBox, type LiveBox, type Page, type PageMetrics, type Trim } from './model';

export const minExtent = 0.01;
const wholePicture: InkBox = { x: 0, y: 0, width: 1, height: 1 };

export interface PercentBox {
  left: number;
  top: number;
  width: number;
  height: number;
}

export interface FrameStroke {
  x: number;
  y: number;
  width: number;
  height: number;
  radius: number;
  thickness: number;
  color: string;
}

export interface Placement {
  box: PercentBox;
  radius: string;
  clip: boolean;
  frame: FrameStroke | null;
  img: PercentBox | null;
}

export interface ArtRect {
  leftIn: number;
  topIn: number;
  widthIn: number;
  heightIn: number;
}

/** Half a print pixel (300 per inch): less than this past the window's edge is rounding, not a cut. */
const cutSlackIn = 1 / 600;

/**
 * The whole picture's rectangle relative to the artwork window, or null without usable metrics.
 * The crop is centred in the window. Filling the width ('width') never cuts into the ink at top or
 * bottom: art that would lose ink is contained whole instead, cropped to its ink as under a title.
 * Trimmed art fitted whole, with or without a title, is its ink box alone: an eagle drawn in the top
 * half of its picture fills the window and sits in its middle, as the PDF prints it.
 */
export function artPlacement(
  metrics: PageMetrics | null | undefined,
  mono: boolean,
  trimWhitespace: boolean,
  boxW: number,
  boxH: number,
  zoom: number,
  fit: 'width' | 'contain',
): ArtRect | null {
  if (!metrics || !(metrics.width > 0) || !(metrics.height > 0)) return null;
  const pw = metrics.width;
  const ph = metrics.height;
  const ink = (mono && metrics.monoInk) || metrics.ink || wholePicture;
  /** Scaled to fit (or fill the width with) `crop`, with the centre of `centre` at the window's centre. */
  const place = (crop: InkBox, contain: boolean, centre: InkBox = crop): ArtRect => {
    const cw = Math.max(crop.width, 0.0001) * pw;
    const ch = Math.max(crop.height, 0.0001) * ph;
    const s = contain ? Math.min((boxW * zoom) / cw, (boxH * zoom) / ch) : (boxW * zoom) / cw;
    return {
      leftIn: boxW / 2 - (centre.x + centre.width / 2) * pw * s,
      topIn: boxH / 2 - (centre.y + centre.height / 2) * ph * s,
      widthIn: pw * s,
      heightIn: ph * s,
    };
  };
  const wholeFit = trimWhitespace ? ink : wholePicture;
  const symmetric = trimWhitespace ? symmetricInkCrop(ink) : wholePicture;
  if (fit === 'contain') return place(wholeFit, true);
  const filled = place(symmetric, false);
  const inkTop = filled.topIn + ink.y * filled.heightIn;
  const inkBottom = filled.topIn + (ink.y + ink.height) * filled.heightIn;
  const cut = filled.heightIn > boxH && (inkTop < -cutSlackIn || inkBottom > boxH + cutSlackIn);
  return cut ? place(wholeFit, true, ink) : filled;
}

/** The book's border with this page's own switch, zoom and colour where it sets them. */
export function effectiveBorder(
  border: BorderSpec,
  page: Pick<Page, 'borderEnabled' | 'borderZoom' | 'borderColor'> | null | undefined,
): BorderSpec {
  const out = { ...border };
  if (page?.borderEnabled !== null && page?.borderEnabled !== undefined) out.enabled = page.borderEnabled;
  if (page?.borderZoom !== null && page?.borderZoom !== undefined) out.zoom = page.borderZoom;
  if (page?.borderColor !== null && page?.borderColor !== undefined) out.color = page.borderColor;
  return out;
}

export function pageDarkness(book: Project, page: Pick<Page, 'inkDarknessSkip'>): number {
  if (page.inkDarknessSkip || book.artMode === 'color') return 100;
  return book.inkDarkness;
}

/** Whether the page at `index` is followed by an automatic blank (the last page never is). */
function blankFollows(book: Project, pages: readonly Page[], index: number): boolean {
  return pdfOf(book).blankPageBetween && index < pages.length - 1 && !pages[index].skipBlankAfter;
}

/** The 1-based position of the page at `index` among the printed pages. */
export function printedPosition(book: Project, index: number): number {
  const pages = pagesOf(book);
  let position = 1;
  for (let i = 0; i < index && i < pages.length; i++) position += blankFollows(book, pages, i) ? 2 : 1;
  return position;
}

export function sideOfPosition(position: number): 'left' | 'right' {
  return position % 2 === 0 ? 'left' : 'right';
}

export function pageSide(book: Project, index: number): 'left' | 'right' {
  return sideOfPosition(printedPosition(book, index));
}

/** The number printed at a printed position, or null. */
export function numberAtPosition(border: BorderSpec, position: number): number | null {
  if (!border.pageNumbers) return null;
  const start = Math.max(1, border.numberStartPage);
  const end = border.numberEndPage;
  if (end !== null && end !== undefined && position > end) return null;
  return position >= start ? position - start + 1 : null;
}

export function printedPageNumber(book: Project, index: number): number | null {
  if (index < 0) return null;
  return numberAtPosition(borderOf(book), printedPosition(book, index));
}

const pct = (part: number, whole: number) => (part / whole) * 100;

/** The artwork window, its rounding and clipping, the frame stroke and the picture, in percent. */
export function pagePlacement(
  trim: Trim,
  border: BorderSpec,
  liveBox: LiveBox | null | undefined,
  metrics: PageMetrics | null | undefined,
  mono: boolean,
  trimWhitespace: boolean,
  titleReserveIn: number | null | undefined,
): Placement {
  const W = trim.width;
  const H = trim.height;
  let x: number, y: number, w: number, h: number;
  let ri = 0;
  let clip = false;
  let zoom = 1;
  let overhang = 0;
  let frame: FrameStroke | null = null;
  if (border.enabled) {
    const t = border.thicknessPt / 72;
    const r = border.radiusPt / 72;
    const pad = border.paddingIn;
    const L = liveBox ?? [0, 0, W, H];
    const a = Math.max(border.insetIn, L[1]);
    const left = Math.max(a, L[0]);
    const right = Math.max(a, W - L[0] - L[2]);
    x = left + t + pad;
    y = a + t + pad;
    w = Math.max(W - left - right - 2 * (t + pad), minExtent);
    h = Math.max(H - 2 * (a + t + pad), minExtent);
    ri = Math.max(0, r - t - pad);
    clip = true;
    zoom = border.zoom > 0 ? border.zoom : 1;
    overhang = Math.max(0, t / 2 - pad);
    frame = {
      x: left + t / 2,
      y: a + t / 2,
      width: Math.max(W - left - right - t, minExtent),
      height: Math.max(H - 2 * a - t, minExtent),
      radius: Math.max(0, r - t / 2),
      thickness: t,
      color: border.color,
    };
  } else {
    const L = liveBox ?? [0, 0, W, H];
    [x, y] = [L[0], L[1]];
    w = Math.max(L[2], minExtent);
    h = Math.max(L[3], minExtent);
    // Art placed by its ink may reach past the live area with its paper; the PDF cuts it there.
    clip = true;
  }
  const band = Math.min(titleReserveIn ?? 0, Math.max(0, h - minExtent));
  const titled = band > 0;
  if (titled) {
    y += band;
    h -= band;
    overhang = 0;
    clip = true;
  }
  const o = overhang;
  const drawnW = w + 2 * o;
  const drawnH = h + 2 * o;
  const box = { left: pct(x - o, W), top: pct(y - o, H), width: pct(drawnW, W), height: pct(drawnH, H) };
  let radius = '0';
  if (ri > 0) {
    const rr = ri + o;
    const corner = `${pct(rr, drawnW)}% / ${pct(rr, drawnH)}%`;
    const [hr, vr] = [`${pct(rr, drawnW)}%`, `${pct(rr, drawnH)}%`];
    radius = titled ? `0 0 ${hr} ${hr} / 0 0 ${vr} ${vr}` : corner;
  }
  const fit = border.enabled && !titled ? 'width' : 'contain';
  const art = artPlacement(metrics, mono, trimWhitespace, w, h, zoom, fit);
  const img = art
    ? {
        left: pct(art.leftIn + o, drawnW),
        top: pct(art.topIn + o, drawnH),
        width: pct(art.widthIn, drawnW),
        height: pct(art.heightIn, drawnH),
      }
    : null;
  return { box, radius, clip, frame, img };
}

export interface NumberBadge {
  x: number;
  y: number;
  size: number;
  shape: 'circle' | 'square' | 'rounded';
  /** The rounding of the two rounded corners of a "rounded" badge. */
  round: number;
  fontSize: number;
  baseline: number;
  textColor: string;
}

/** 0.2126 R + 0.7152 G + 0.0722 B of a "#rrggbb" or "#rgb" colour, channels 0…255; null when unreadable. */
export function luminance(color: string): number | null {
  let hex = color.trim().replace(/^#/, '');
  if (hex.length === 3) hex = [...hex].map((c) => c + c).join('');
  if (!/^[0-9a-fA-F]{6}/.test(hex)) return null;
  const [r, g, b] = [0, 2, 4].map((i) => parseInt(hex.slice(i, i + 2), 16));
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

/** The page-number badge of a framed page, in inches; null when the frame is off or nothing is printed. */
export function numberBadge(
  trim: Trim,
  border: BorderSpec,
  frame: FrameStroke | null,
  number: number | null | undefined,
  side: 'left' | 'right',
): NumberBadge | null {
  if (!border.enabled || !border.pageNumbers || number === null || number === undefined || !frame) return null;
  const { numberFontSizePt: size, numberPaddingPt: padding } = bounds.BorderSpec;
  const f = clamp(border.numberFontSizePt, size.min, size.max);
  const u = clamp(border.numberPaddingPt, padding.min, padding.max) / 72;
  const circle = border.numberStyle === 'circle';
  const r = border.radiusPt / 72;
  const digits = String(number).length;
  const q = Math.max(Math.max((0.22 * f) / 14, (digits * 0.113 * f) / 14) + 2 * u, circle ? 0 : r);
  const g = circle ? 0.08 : 0;
  const outerLeft = frame.x - frame.thickness / 2;
  const outerRight = frame.x + frame.width + frame.thickness / 2;
  const a = frame.y - frame.thickness / 2;
  const x = side === 'left' ? outerLeft + g : outerRight - q - g;
  const y = trim.height - a - q - g;
  const j = Math.min(r, q / 2);
  const shape = circle ? 'circle' : border.numberMatchRadius && j > 0 ? 'rounded' : 'square';
  const lum = luminance(border.color);
  return {
    x,
    y,
    size: q,
    shape,
    round: shape === 'rounded' ? j : 0,
    fontSize: f / 72,
    baseline: y + q / 2 + (0.3615 * f) / 72,
    textColor: lum !== null && lum > 150 ? '#000000' : '#ffffff',
  };
}
