// The options of the cover font picker and its list's keys.
import type { FontFile } from '../api/commands';

export interface CoverFontEntry {
  family: string;
  weight: number;
  groupLabel?: string;
  why?: string;
}

export interface PickerOption {
  family: string;
  weight: number;
  groupLabel: string;
  why: string;
  label: string;
  custom: boolean;
}

/** Role default, the curated faces, the saved families once each, and a searched face not saved. */
export function coverFontOptions(args: {
  fonts: readonly CoverFontEntry[];
  saved: readonly FontFile[];
  defaultFont: string;
  defaultLabel: string;
  savedLabel: string;
  savedTip: string;
  currentLabel: string;
  currentTip: string;
  value: string;
  customFont: boolean;
  customWeight?: number | null;
}): PickerOption[] {
  const options: PickerOption[] = [
    {
      family: '',
      weight: args.fonts.find((f) => f.family === args.defaultFont)?.weight ?? 400,
      groupLabel: '',
      why: '',
      label: args.defaultLabel,
      custom: false,
    },
  ];
  for (const f of args.fonts)
    options.push({ family: f.family, weight: f.weight, groupLabel: f.groupLabel ?? '', why: f.why ?? '', label: f.family, custom: false });
  const families: string[] = [];
  for (const f of args.saved) if (!families.includes(f.family)) families.push(f.family);
  for (const family of families) {
    const entries = args.saved.filter((f) => f.family === family);
    const entry = entries.find((f) => f.weight === args.customWeight) ?? entries[0];
    options.push({ family, weight: entry.weight, groupLabel: args.savedLabel, why: args.savedTip, label: family, custom: true });
  }
  if (args.customFont && args.value && !families.includes(args.value))
    options.push({
      family: args.value,
      weight: args.customWeight ?? 400,
      groupLabel: args.currentLabel,
      why: args.currentTip,
      label: args.value,
      custom: true,
    });
  return options;
}

export function selectedOption(options: readonly PickerOption[], value: string, customFont: boolean): number {
  const at = options.findIndex((o) => o.family === value && o.custom === customFont);
  return at >= 0 ? at : 0;
}

/** The next option after `active` whose label starts with `char`, wrapping; `active` when none does. */
export function typeAhead(options: readonly PickerOption[], active: number, char: string): number {
  const c = char.toLowerCase();
  for (let step = 1; step <= options.length; step++) {
    const at = (active + step) % options.length;
    if (options[at].label.toLowerCase().startsWith(c)) return at;
  }
  return active;
}
