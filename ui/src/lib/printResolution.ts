// How sharply a picture prints at its placed size: the one rule of the
// lightbox, the cover panels, the design cards and the print report
// (tests/support/data/print_resolution_cases.json holds the cases both
// sides are checked against).
import type { InkBox } from '../api/generated/records';

/** What the store asks of every picture, and below what a print looks soft. */
export const storePpi = 300;
export const softPpi = 200;

/**
 * width: fills the box's width (framed art without a title), unless that would cut into its ink, when
 * it is fitted whole; contain: fits whole (below a title, cover panels); whole: the same on a page
 * without frame or title; stretch: each axis on its own.
 */
export type ArtFit = 'width' | 'contain' | 'whole' | 'stretch';

/**
 * What of a page's picture is placed: trimmed, 'contain', 'whole' and the fit-whole fallback of
 * 'width' place the ink box alone, the fill of 'width' the picture less the ink box's smallest margin
 * on every side. Without an ink box the whole picture is placed and 'width' always fills.
 */
export interface ArtInk {
  ink?: InkBox | null;
  trim?: boolean;
}

/** The crop of the whitespace trim: the same fraction off every side, the ink box's smallest margin. */
export function symmetricInkCrop(ink: InkBox): InkBox {
  const margins = [ink.x, ink.y, 1 - ink.x - ink.width, 1 - ink.y - ink.height];
  const d = Math.max(0, Math.min(...margins));
  return { x: d, y: d, width: 1 - 2 * d, height: 1 - 2 * d };
}

export interface PrintResolution {
  /** Pixels per inch along the picture's weaker axis. */
  ppi: number;
  /** The same, rounded for showing. */
  dpi: number;
  /** 'low' below 200 ppi, 'upscaled' from 200 up to 300, null at 300 or more. */
  note: 'low' | 'upscaled' | null;
}

export const resolutionNote = (ppi: number): PrintResolution['note'] => (ppi < softPpi ? 'low' : ppi < storePpi ? 'upscaled' : null);

/** The print resolution of a w × h picture in a W × H inch box; null when a size is unknown. */
export function printResolution(w: number, h: number, W: number, H: number, fit: ArtFit, art: ArtInk = {}): PrintResolution | null {
  if (!(w > 0 && h > 0 && W > 0 && H > 0)) return null;
  const picture: InkBox = { x: 0, y: 0, width: 1, height: 1 };
  const box = art.ink ?? picture;
  const cropped = art.trim ? box : picture;
  const even = art.trim ? symmetricInkCrop(box) : picture;
  const across = (crop: InkBox) => (crop.width * w) / W;
  const down = (crop: InkBox) => (crop.height * h) / H;
  // Fitted whole, the tighter side sets the scale.
  const fitted = (crop: InkBox) => Math.max(across(crop), down(crop));
  let ppi: number;
  if (fit === 'width') {
    ppi = across(even);
    if (art.ink) {
      // Filled and centred: does the fill push the ink past the top or bottom?
      const height = h * (W / (even.width * w));
      const top = H / 2 - (even.y + even.height / 2) * height;
      const slack = 1 / 600; // half a 300-dpi pixel is rounding, not a cut
      if (height > H && (top + box.y * height < -slack || top + (box.y + box.height) * height > H + slack)) ppi = fitted(cropped);
    }
  } else if (fit === 'contain' || fit === 'whole') ppi = fitted(cropped);
  else ppi = Math.min(across(picture), down(picture));
  if (!Number.isFinite(ppi) || !(ppi > 0)) return null;
  return { ppi, dpi: Math.round(ppi), note: resolutionNote(ppi) };
}
