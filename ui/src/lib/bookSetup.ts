// Book-setup constants shared by the creation dialogs and the book screen.
import type { ArtMode, Paper, Trim } from '../api/generated/records';

export type { ArtMode, Paper, Trim };

export const trimSizes: readonly { label: string; width: number; height: number }[] = [
  { label: '5 x 8"', width: 5, height: 8 },
  { label: '5.25 x 8"', width: 5.25, height: 8 },
  { label: '5.5 x 8.5"', width: 5.5, height: 8.5 },
  { label: '6 x 9"', width: 6, height: 9 },
  { label: '6.14 x 9.21"', width: 6.14, height: 9.21 },
  { label: '6.69 x 9.61"', width: 6.69, height: 9.61 },
  { label: '7 x 10"', width: 7, height: 10 },
  { label: '7.44 x 9.69"', width: 7.44, height: 9.69 },
  { label: '7.5 x 9.25"', width: 7.5, height: 9.25 },
  { label: '8 x 10"', width: 8, height: 10 },
  { label: '8.5 x 8.5"', width: 8.5, height: 8.5 },
  { label: '8.5 x 11"', width: 8.5, height: 11 },
  { label: '8.27 x 11.69" (A4)', width: 8.27, height: 11.69 },
];

export const papers: readonly Paper[] = ['white', 'cream', 'standard-color', 'premium-color'];
export const artModes: readonly ArtMode[] = ['line-art', 'monochrome', 'grayscale', 'color'];

export const kdpMinimumPages = 24;

/** The label of a listed trim, or "custom". */
export function trimLabel(trim: Trim): string {
  return trimSizes.find((t) => t.width === trim.width && t.height === trim.height)?.label ?? 'custom';
}

/** Designs plus the blanks between them, rounded up to an even page count. */
export function interiorPageEstimate(designs: number, blankBetween: boolean): number {
  const pages = designs + (blankBetween ? Math.max(0, designs - 1) : 0);
  return pages % 2 === 0 ? pages : pages + 1;
}
