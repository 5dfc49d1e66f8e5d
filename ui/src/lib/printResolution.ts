// How sharply a picture prints at its placed size: the one rule of the
// lightbox, the cover panels, the design cards and the print report
// (tests/support/data/print_resolution_cases.json holds the cases both
// sides are checked against).

/** What the store asks of every picture, and below what a print looks soft. */
export const storePpi = 300;
export const softPpi = 200;

/** width: fills the box's width (framed art); contain: fits whole; stretch: each axis on its own. */
export type ArtFit = 'width' | 'contain' | 'stretch';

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
export function printResolution(w: number, h: number, W: number, H: number, fit: ArtFit): PrintResolution | null {
  if (!(w > 0 && h > 0 && W > 0 && H > 0)) return null;
  const across = w / W;
  const down = h / H;
  const ppi = fit === 'contain' ? Math.max(across, down) : fit === 'stretch' ? Math.min(across, down) : across;
  if (!Number.isFinite(ppi)) return null;
  return { ppi, dpi: Math.round(ppi), note: resolutionNote(ppi) };
}
