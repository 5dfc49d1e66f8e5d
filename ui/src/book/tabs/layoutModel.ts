// Figures and choices of the Layout tab that do not need React.
import { trimLabel, trimSizes, type Trim } from '../../lib/bookSetup';

export const customTrim = 'custom';

/** The drop-down value for a trim: a preset's label when both sides match exactly, else "custom". */
export const trimChoice = (trim: Trim): string => trimLabel(trim);

/** The trim a drop-down value writes; null for "custom", which changes nothing. */
export function trimOfChoice(choice: string): Trim | null {
  const preset = trimSizes.find((t) => t.label === choice);
  return preset ? { width: preset.width, height: preset.height } : null;
}

export const clampTrimSide = (inches: number) => Math.min(14, Math.max(3, inches));
export const clampPageCount = (count: number) => Math.min(828, Math.max(24, Math.round(count)));
export const clampMargin = (inches: number) => Math.min(2, Math.max(0, inches));

/** The grey of the darkness strip's lines: 0 at full darkness, lighter as it drops. */
export const strokeGrey = (inkDarkness: number) => Math.round(255 * (1 - inkDarkness / 100));

/** The strip's background: 3 px of line every 12 px. */
export function darknessStrip(inkDarkness: number): string {
  const g = strokeGrey(inkDarkness);
  const grey = `rgb(${g}, ${g}, ${g})`;
  return `repeating-linear-gradient(90deg, ${grey} 0px, ${grey} 3px, #ffffff 3px, #ffffff 12px)`;
}

/** The binding margin that "Set" stores: the one the geometry reports, else 0.375 in. */
export function marginWhenSet(gutterIn: number | null | undefined): number {
  return typeof gutterIn === 'number' && Number.isFinite(gutterIn) ? gutterIn : 0.375;
}

/** A figure with `digits` decimals, or "—" while it is unknown. */
export function figure(value: number | null | undefined, digits: number, prefix = '', suffix = ''): string {
  return typeof value === 'number' && Number.isFinite(value) ? `${prefix}${value.toFixed(digits)}${suffix}` : '—';
}

/** The live area as "w × h in" from a [left, top, width, height] box. */
export function liveArea(box: readonly number[] | undefined): string {
  if (!box || box.length < 4) return '—';
  return `${box[2].toFixed(2)} × ${box[3].toFixed(2)} in`;
}
