// The new-book brief: its defaults and the pure steps of the new-book dialog.
import type { IdeaSpec, Style } from '../api/commands';
import type { ArtMode } from '../api/generated/records';
import { artModes } from '../lib/bookSetup';

/** The brief as the dialog keeps it: the planning commands' own record. */
export type Brief = IdeaSpec;

export const defaultBrief: Readonly<Brief> = Object.freeze({
  topic: '',
  audience: '',
  designCount: 50,
  trim: { width: 8.5, height: 8.5 },
  paper: 'white',
  artMode: 'line-art',
  stylePrompt: '',
  styleName: '',
  blankPageBetween: true,
  notes: '',
  avoid: '',
  market: '',
  references: [],
  coverReferences: 0,
});

export const maxReferences = 8;

/** The brief as the planning commands take it. */
export function briefSpec(brief: Brief): IdeaSpec {
  return { ...brief, trim: { ...brief.trim }, references: [...brief.references] };
}

/** The number of designs as the form keeps it: whole, halves up, 1 to 200. */
export function designCountOf(value: number): number {
  return Math.min(200, Math.max(1, Math.floor(value + 0.5)));
}

/** The trimmed text when it can hold a JSON object, else null. */
export function jsonOrNull(text: string): string | null {
  const trimmed = text.trim();
  return trimmed.includes('{') ? trimmed : null;
}

export type PastedStyle = { kind: 'library'; style: Style } | { kind: 'custom'; look: string; artMode: ArtMode } | { kind: 'empty' };

const customStyle = /^custom style\s*\((line art|line-art|monochrome|greyscale|grayscale)\)\s*:?\s*\n?([\s\S]*)$/i;

/** What a pasted text means for the style: a library style, or a custom look with its art mode. */
export function pasteStyle(text: string, styles: readonly Style[], artMode: ArtMode): PastedStyle {
  const first = (text.split(/\r?\n/)[0] ?? '').trim().toLowerCase();
  if (first !== '') {
    const exact = styles.find((s) => s.name.toLowerCase() === first);
    const inside = exact ?? styles.find((s) => s.name !== '' && first.includes(s.name.toLowerCase()));
    if (inside) return { kind: 'library', style: inside };
  }
  const trimmed = text.trim();
  const match = customStyle.exec(trimmed);
  let mode: ArtMode = artMode;
  let look = trimmed;
  if (match) {
    const word = match[1].toLowerCase();
    mode = word.startsWith('line') ? 'line-art' : word.startsWith('mono') ? 'monochrome' : 'grayscale';
    look = match[2];
  }
  look = look.trim();
  return look === '' ? { kind: 'empty' } : { kind: 'custom', look, artMode: mode };
}

/** The library's styles in art-mode order, as select options grouped by mode. */
export function styleOptions(styles: readonly Style[], groupLabel: (mode: ArtMode) => string) {
  const out: { value: string; label: string; group: string }[] = [];
  for (const mode of artModes)
    for (const s of styles) if (s.artMode === mode) out.push({ value: s.id, label: s.name, group: groupLabel(mode) });
  return out;
}

/** Adds stored reference paths: covers go in front of the list, pages at its end. */
export function addReferences(brief: Pick<Brief, 'references' | 'coverReferences'>, paths: readonly string[], asCovers: boolean) {
  return asCovers
    ? { references: [...paths, ...brief.references], coverReferences: brief.coverReferences + paths.length }
    : { references: [...brief.references, ...paths], coverReferences: brief.coverReferences };
}

/** Removes the reference at `index`, keeping the cover count right. */
export function removeReference(brief: Pick<Brief, 'references' | 'coverReferences'>, index: number) {
  return {
    references: brief.references.filter((_, i) => i !== index),
    coverReferences: index < brief.coverReferences ? brief.coverReferences - 1 : brief.coverReferences,
  };
}

/** What research hands the new-book dialog to start a book from. */
export interface BookSeed {
  topic: string;
  audience: string;
  designCount: number;
  market: string;
  references: string[];
  coverReferences: number;
}

export interface SeedIdea {
  topic?: string;
  title?: string;
  audience?: string;
  designCount?: number;
}

export function makeBookSeed(idea: SeedIdea, market: string, references: readonly { path: string; kind: string }[] = []): BookSeed {
  const covers = references.filter((r) => r.kind === 'cover').map((r) => r.path);
  const others = references.filter((r) => r.kind !== 'cover').map((r) => r.path);
  return {
    topic: idea.topic || idea.title || '',
    audience: idea.audience ?? '',
    designCount: (idea.designCount ?? 0) > 0 ? idea.designCount! : 24,
    market,
    references: [...covers, ...others],
    coverReferences: covers.length,
  };
}
