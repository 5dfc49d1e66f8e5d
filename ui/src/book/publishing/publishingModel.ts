// What the listing panel, the publishing sheet and the helper sheet derive from
// the book: the listing's copy text, category paths in the catalogue's form, the
// checks that stop a publishing run, and the step texts' bold markup.
import type { Job } from '../../api/jobs';
import type { AiDisclosure } from '../../api/commands';
import type { Listing, Publishing, PublishingBlocker } from '../../api/generated/records';
import type { SettingsView } from '../../lib/settingsView';
import { searchCategories, type CategoryRecord } from '../../data/planData';
import type { MessageKey } from '../../i18n/en';
import type { Translate } from '../../i18n/translate';
import { sayCoded, type SaidLine } from '../../lib/coded';
import { readRefusal, refusalWords } from '../tabs/exportRefusals';
import languages from '../../../../extension/languages.json';

/** The book languages KDP offers, in the order offered: the helper's own list, which the hand-off also checks. */
export const kdpLanguages: readonly { value: string; text: string }[] = languages;

/** KDP's listing limits, as the back end's bundle also enforces them. */
export const listingLimits = { description: 4000, keywordSlots: 7, keywordChars: 50, categories: 3 } as const;

/** Results shown at most for one category search. */
export const shownResults = 60;

/** Length in characters as the back end counts them: Unicode scalar values, so an emoji is one. */
export const textLength = (text: string) => [...text].length;

export const hasListing = (listing: Listing) => listing.description !== '' || listing.keywords.length > 0 || listing.categories.length > 0;

/** The whole listing as one text, for "Copy all"; keywords beyond the slots are kept. */
export function listingText(name: string, subtitle: string, listing: Listing): string {
  return [
    `Title: ${name}`,
    subtitle ? `Subtitle: ${subtitle}` : '',
    '',
    'Description:',
    listing.description,
    '',
    'Keywords:',
    ...listing.keywords.map((k, i) => `  ${i + 1}. ${k}`),
    '',
    'Categories:',
    ...listing.categories.map((c) => `  ${c}`),
  ].join('\n');
}

/** The first `count` entries of a list, padded with empty slots. */
export const slots = (list: readonly string[], count: number): string[] => Array.from({ length: count }, (_, i) => list[i] ?? '');

const retiredAdultColouring = [
  'Crafts, Hobbies & Home > Crafts & Hobbies > Coloring Books for Grown-Ups',
  'Arts & Photography > Drawing > Coloring Books for Grown-Ups',
  'Crafts, Hobbies & Home > Coloring Books for Grown-Ups',
];
const currentAdultColouring = 'Crafts, Hobbies & Home > Coloring Books for Grown-Ups > General';

/** A stored category in the catalogue's form; the bundle reads stored paths the same way. */
export function normalCategory(stored: string): string {
  let path = stored.split(' / ').join(' > ').trim();
  if (path.startsWith('Books > ')) path = path.slice('Books > '.length);
  return retiredAdultColouring.includes(path) ? currentAdultColouring : path;
}

export const selectedCategories = (listing: Listing) => listing.categories.filter((c) => c.trim() !== '');

/**
 * Whether the hand-off takes a placement: it needs the store's node id and the
 * id of at least one level above it, the route the helper follows through KDP's
 * category chooser. The back end resolves saved categories by the same rule.
 */
export const handOffAccepts = (r: CategoryRecord) => r.nodeId !== null && r.navigationIds.some((id) => id !== null);

/** Why the hand-off would refuse a stored category: not in the catalogue, or in it without the ids; null when taken. */
export function categoryProblem(stored: string, catalogue: readonly CategoryRecord[]): 'unknown' | 'noNodeId' | null {
  const path = normalCategory(stored);
  const record = catalogue.find((r) => r.path === path);
  if (!record) return 'unknown';
  return handOffAccepts(record) ? null : 'noNodeId';
}

/** Selected categories the hand-off would refuse; none while the catalogue is not loaded. */
export function unsupportedCategories(selected: readonly string[], catalogue: readonly CategoryRecord[] | null): string[] {
  if (!catalogue) return [];
  return selected.filter((c) => categoryProblem(c, catalogue) !== null);
}

export interface CategoryResults {
  matches: number;
  shown: CategoryRecord[];
}

/** Placements holding every word of the query, the first 60 shown; null for an empty query. */
export function categoryResults(catalogue: readonly CategoryRecord[], query: string): CategoryResults | null {
  if (query.trim() === '') return null;
  const matches = searchCategories(catalogue, query);
  return { matches: matches.length, shown: matches.slice(0, shownResults) };
}

/** The selection after pressing a result: appended unless full or already there in any spelling. */
export function withCategory(selected: readonly string[], path: string): string[] {
  if (selected.length >= listingLimits.categories || selected.some((c) => normalCategory(c) === path)) return [...selected];
  return [...selected, path];
}

/** The keyword list with one slot changed; trailing empty slots are not stored. */
export function withKeyword(keywords: readonly string[], slot: number, text: string): string[] {
  const next = [...keywords];
  while (next.length <= slot) next.push('');
  next[slot] = text;
  while (next.length > 0 && next[next.length - 1] === '') next.pop();
  return next;
}

/**
 * A line of the sheet's "Before the run can start": one of the sheet's own (by
 * key, or a sentence it already worded), or a refusal of the back end's.
 */
export type Blocker = { key: MessageKey } | { said: string } | PublishingBlocker;

/** The back end's refusals that the sheet words itself, by their code; their figures fill the text. */
const refusalKeys: Readonly<Record<string, MessageKey>> = {
  browser: 'kdpPublish.refusal.browser',
  helper: 'kdpPublish.refusal.helper',
  author: 'kdpPublish.refusal.author',
  language: 'kdpPublish.refusal.language',
  finish: 'kdpPublish.refusal.finish',
  completion: 'kdpPublish.refusal.completion',
  price: 'kdpPublish.refusal.price',
  authorize: 'kdpPublish.refusal.authorize',
  categories: 'kdpPublish.refusal.categories',
  'cover-layout': 'kdpPublish.refusal.coverLayout',
  'cover-front': 'kdpPublish.refusal.coverFront',
  title: 'kdpPublish.refusal.title',
  description: 'kdpPublish.refusal.description',
  keywords: 'kdpPublish.refusal.keywords',
  'category-count': 'kdpPublish.refusal.categoryCount',
  'page-range': 'kdpPublish.refusal.pageRange',
};

/**
 * What a blocker line says, and whether it is the back end's own English
 * sentence (a refusal whose code the sheet does not know), which is set in its
 * own direction. A refusal the exports give (a picture that is away) is said
 * as the exports say it, the pages named as the book names them (`pageNames`).
 */
export function blockerLine(b: Blocker, t: Translate, pageNames: readonly string[] = []): SaidLine {
  if ('key' in b) return { text: t(b.key), english: false };
  if ('said' in b) return { text: b.said, english: false };
  const refusal = readRefusal(b.text);
  if (refusal) return { text: refusalWords(refusal, t, pageNames), english: false };
  return sayCoded(b.text, b.code, b.figures, refusalKeys, t);
}

export const directPublication = (publishing: Publishing) => publishing.completion === 'publish-directly';

/**
 * Everything that stops a publishing run, all at once: a category catalogue
 * that could not load (the sheet's own), then every refusal the back end's
 * hand-off would give now, as it answers them (`refusals`: null while it has
 * not answered, its error sentence when the check failed). Empty when the run
 * may start; the back end checks again when it does.
 */
export function runBlockers(loadError: string, refusals: readonly PublishingBlocker[] | string | null): Blocker[] {
  const out: Blocker[] = loadError ? [{ said: loadError }] : [];
  if (refusals === null) out.push({ key: 'kdpPublish.checkingRun' });
  else if (typeof refusals === 'string') out.push({ text: refusals, fix: '', code: '', figures: [] });
  else out.push(...refusals);
  return out;
}

/** Whether the relay can repair categories: a relay route is set up with a provider. */
export function relayAvailable(view: SettingsView | null): boolean {
  if (!view) return false;
  const used = view.imageSource === 'cindral' || view.textSource === 'cindral' || view.cindralUrl.trim() !== '';
  return used && view.cindralProvider.trim() !== '';
}

/** A row of `export_status`: current when it exists, is known, is not stale and is not empty. */
export const pdfCurrent = (r: { exists: boolean; known: boolean; stale: boolean; bytes: number }) =>
  r.exists && r.known && !r.stale && r.bytes >= 5;

/** Commands whose active jobs keep the publishing sheet busy. */
export const publishingJobCommands: ReadonlySet<string> = new Set(['export_interior', 'export_cover', 'fix_kdp_categories']);

export const publishingJob = (active: readonly Job[]) => active.find((j) => publishingJobCommands.has(j.command)) ?? null;

/** The disclosure's rows that claim AI work, in the store's order; empty when none does. */
export function disclosedRows(disclosure: AiDisclosure): { row: 'text' | 'images' | 'translations'; extent: string; tools: string }[] {
  if (!disclosure.aiGenerated) return [];
  return (['text', 'images', 'translations'] as const).map((row) => ({ row, ...disclosure[row] })).filter((r) => r.extent !== 'None');
}

/** A step text split at "**": pieces at odd positions are bold. */
export const boldPieces = (text: string) => text.split('**').map((piece, i) => ({ piece, bold: i % 2 === 1 }));

/** The browsers' own extensions pages. */
export const extensionsPages = { edge: 'edge://extensions', chrome: 'chrome://extensions' } as const;

export const kdpTermsAddress = 'https://kdp.amazon.com/terms-and-conditions';
