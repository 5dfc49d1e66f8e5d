// The Border tab's rules: the numbering range kept consistent, and the per-page
// overrides named for the preview warning.
import type { Page } from '../../preview/model';

export interface NumberRange {
  start: number;
  end: number | null;
}

/** A new start (already clamped by its field): whole, at least 1; an end below it is raised. */
export function withStart(range: NumberRange, value: number | null): NumberRange {
  if (value === null) return range;
  const start = Math.max(1, Math.floor(value));
  return { start, end: range.end !== null && range.end < start ? start : range.end };
}

/** A new end: whole and not below the start; a cleared field is null. */
export function withEnd(range: NumberRange, value: number | null): NumberRange {
  if (value === null) return { ...range, end: null };
  return { ...range, end: Math.max(range.start || 1, Math.floor(value)) };
}

export interface Override {
  key: 'border.overrideOn' | 'border.overrideOff' | 'border.overrideZoom' | 'border.overrideColour';
  params?: Record<string, string>;
}

/** The settings a page overrides, in the order the warning lists them. */
export function overridesOf(page: Page): Override[] {
  const list: Override[] = [];
  if (typeof page.borderEnabled === 'boolean') list.push({ key: page.borderEnabled ? 'border.overrideOn' : 'border.overrideOff' });
  if (typeof page.borderZoom === 'number') list.push({ key: 'border.overrideZoom', params: { zoom: page.borderZoom.toFixed(2) } });
  if (typeof page.borderColor === 'string' && page.borderColor !== '')
    list.push({ key: 'border.overrideColour', params: { colour: page.borderColor } });
  return list;
}
