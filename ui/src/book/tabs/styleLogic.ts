// The Style tab's judgements: the preset list, whether a preset's look was
// edited for this book, and whether a text is a ChatGPT project address.
import type { Style } from '../../api/commands';
import type { TextStyle } from '../../preview/model';

export const presetGroups = ['line-art', 'monochrome', 'grayscale'] as const;

/** "custom" first, then the library's styles by art mode (colour styles are not offered). */
type PresetOption = { value: string; group?: (typeof presetGroups)[number]; name: string };

export function presetOptions(styles: readonly Style[]): PresetOption[] {
  const options: PresetOption[] = [{ value: 'custom', name: '' }];
  for (const group of presetGroups) for (const s of styles) if (s.artMode === group) options.push({ value: s.id, group, name: s.name });
  return options;
}

/** The preset's look differs from the book's, both trimmed; false when the library no longer has it. */
export function lookEdited(styles: readonly Style[], preset: string | null | undefined, prompt: string | undefined): boolean {
  const style = preset ? styles.find((s) => s.id === preset) : undefined;
  return Boolean(style) && style!.prompt.trim() !== (prompt ?? '').trim();
}

export type ProjectAddress = 'empty' | 'recognised' | 'unrecognised';

export function projectAddressStatus(text: string | undefined): ProjectAddress {
  const value = (text ?? '').trim();
  if (!value) return 'empty';
  if (/\/g\/g-p-[0-9a-f]{16,}/i.test(value) || /^(g-p-)?[0-9a-f]{16,}$/i.test(value)) return 'recognised';
  return 'unrecognised';
}

export const defaultPageTitleStyle: TextStyle = {
  id: 'page-title',
  name: 'Page title',
  family: 'Fredoka',
  weight: 600,
  sizePt: 44,
  color: '#000000',
  align: 'center',
  lineHeight: 1,
  spaceBelowIn: 0.3,
  hollow: false,
  strokePt: 0,
  uppercase: false,
};
