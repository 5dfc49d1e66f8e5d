import { describe, expect, it } from 'vitest';
import { defaults } from '../../api/generated/records';
import { bookOf, pageOf } from '../../api/testRecords';
import type { Project } from '../../api/types';
import type { Page } from '../../preview/model';
import {
  actionBusy,
  clampDpi,
  defaultPdfName,
  designsBadge,
  ebookAsksFirst,
  exportsLocked,
  interiorAsksFirst,
  readExportStatus,
  shownStamp,
  statusBadge,
  undrawnOf,
} from './exportModel';
import { doneLine, pageCounts, passesFilter } from '../pages';
import { translateIn } from '../../i18n/translate';
import { ebookIncluded, ebookSelection, matchingPages, mentionsContents } from './ebookModel';
import { overridesOf, withEnd, withStart } from './borderModel';
import {
  dotSizeShown,
  dotSizeStored,
  dotSpacingShown,
  dotSpacingStored,
  speckleShare,
  speckleShown,
  speckleStored,
  traceSets,
} from './monoModel';
import { clampPageCount, clampTrimSide, darknessStrip, marginWhenSet, strokeGrey, trimChoice, trimOfChoice } from './layoutModel';

const book = (pages: Partial<Page>[]): Project => bookOf({ pages: pages.map((p, i) => ({ id: `p${i}`, name: `Page ${i}`, ...p })) });

describe('export file names', () => {
  it.each([
    ['Ocean Friends: Volume 2!', 'interior', 'ocean-friends-volume-2-interior.pdf'],
    ['!!! ???', 'interior', 'untitled-interior.pdf'],
    ['--Zoo--', 'cover', 'zoo-cover.pdf'],
    ['Ünïcode Tales', 'cover', 'n-code-tales-cover.pdf'],
  ] as const)('%s → %s', (name, kind, expected) => expect(defaultPdfName(name, kind)).toBe(expected));
});

describe('undrawn designs', () => {
  it('counts designs only: copyright and blank pages are neither drawn nor undrawn designs, but print', () => {
    const u = undrawnOf(book([{ file: 'a.png' }, { file: '  ' }, { kind: 'blank' }, { kind: 'artwork' }, { kind: 'copyright' }]));
    expect(u).toEqual({ total: 3, undrawn: 2, drawn: 1, kept: 3, names: ['Page 1', 'Page 3'], more: 0 });
  });
  it('finds no design drawn in two prompts with a copyright page and a blank page: nothing to export', () => {
    const u = undrawnOf(book([{}, { kind: 'copyright' }, { kind: 'blank' }, {}]));
    expect(u).toMatchObject({ total: 2, undrawn: 2, drawn: 0, names: ['Page 0', 'Page 3'] });
  });
  it('names six and counts the rest', () => {
    const u = undrawnOf(book(Array.from({ length: 20 }, (_, i) => (i < 8 ? {} : { file: 'x.png' }))));
    expect([u.undrawn, u.drawn, u.names.length, u.more]).toEqual([8, 12, 6, 2]);
  });
});

describe('one meaning of a design in every count', () => {
  // Copyright and blank pages as the back end makes them: a picture of their own, marked done.
  const copyright: Partial<Page> = { kind: 'copyright', file: 'native-1.png', status: 'done' };
  const blank: Partial<Page> = { kind: 'blank', file: 'native-2.png', status: 'done' };
  const done: Partial<Page> = { file: 'a.png', status: 'done' };
  const prompt: Partial<Page> = {};
  it.each([
    // pages, Export tile and rail, drawn, badge, interior and ebook ask first, Designs tab: done of designs, not drawn, "Done" shows
    ['designs only', [done, prompt, done], 3, 2, 'unfinished', [true, false], [2, 3], 1, 2],
    ['a copyright page and a blank page only', [copyright, blank], 0, 0, 'none', [true, true], [0, 0], 0, 0],
    [
      'two prompts beside a copyright page and a blank page',
      [prompt, copyright, blank, prompt],
      2,
      0,
      'unfinished',
      [true, true],
      [0, 2],
      2,
      0,
    ],
    [
      'finished designs beside a copyright page and a blank page',
      [copyright, done, done, blank],
      2,
      2,
      'ready',
      [false, false],
      [2, 2],
      0,
      2,
    ],
  ] as const)('%s', (_, pages, designs, drawn, badge, asks, doneOf, undrawn, doneShown) => {
    const b = book([...pages]);
    const u = undrawnOf(b);
    const counts = pageCounts(b.pages);
    expect([u.total, counts.designs, u.drawn, counts.drawn]).toEqual([designs, designs, drawn, drawn]);
    expect([designsBadge(u, 0), interiorAsksFirst(u), ebookAsksFirst(u)]).toEqual([badge, ...asks]);
    const line = doneLine(counts);
    expect([[line.done, line.total], counts.undrawn, counts.all]).toEqual([doneOf, undrawn, pages.length]);
    expect(b.pages.filter((p) => passesFilter(p, 'done')).length).toBe(doneShown);
    expect(b.pages.filter((p) => passesFilter(p, 'undrawn')).length).toBe(undrawn);
  });
  it('reads the done line as the book card counts: six done of eleven designs is not all done', () => {
    const counts = pageCounts(book([...Array<Partial<Page>>(6).fill(done), ...Array<Partial<Page>>(5).fill(prompt)]).pages);
    const line = doneLine(counts);
    expect([translateIn('en', 'pages.doneOf', line), line.complete]).toEqual(['6 of 11 done', false]);
    expect(translateIn('en', 'books.pageCounts', { count: 11, generated: 6, total: 11 })).toBe('6 of 11 designs drawn');
  });
  it('says there is nothing to export, and no design on a book card, for a book without one', () => {
    for (const lang of ['en', 'ar']) {
      expect(translateIn(lang, 'export.nothingDrawn', { count: 0 })).not.toMatch(/0/);
      expect(translateIn(lang, 'books.pageCounts', { count: 0, generated: 0, total: 0 })).not.toMatch(/0/);
    }
    expect(translateIn('en', 'books.pageCounts', { count: 2, generated: 2, total: 2 })).toBe('2 of 2 designs drawn');
  });
});

describe('busy rules', () => {
  const zipQueued = [{ command: 'export_book_zip' }];
  it('a queued ZIP job locks every export but spins only the ZIP button', () => {
    expect(exportsLocked(null, zipQueued)).toBe(true);
    expect(['interior', 'cover', 'png', 'zip'].map((a) => actionBusy(a as never, null, zipQueued))).toEqual([false, false, false, true]);
  });
  it('ebook jobs lock the tab; jobs of other commands do not', () => {
    expect(exportsLocked(null, [{ command: 'export_ebook_cover' }])).toBe(true);
    expect(exportsLocked(null, [{ command: 'generate_page_image' }])).toBe(false);
    expect(exportsLocked('png', [])).toBe(true);
  });
});

describe('export status', () => {
  it.each([
    [{ stale: true, known: true }, 'outOfDate'],
    [{ stale: false, known: true }, 'upToDate'],
    [{ stale: false, known: false }, 'foundOnDisk'],
  ] as const)('%j → %s', (record, badge) => expect(statusBadge(record)).toBe(badge));
  it('reads an empty stamp and absent figures as none', () => {
    const row = { path: '/o/i.pdf', exists: true, bytes: 10, known: false, stale: false };
    const [interior, cover] = readExportStatus([
      { ...row, at: '2026-01-02T03:04:05Z', pageCount: 24 },
      { ...row, at: '', widthIn: null },
    ]);
    expect(interior).toMatchObject({ at: '2026-01-02T03:04:05Z', pageCount: 24, widthIn: null, heightIn: null });
    expect(cover).toMatchObject({ at: null, pageCount: null, widthIn: null });
    expect(shownStamp('2026-01-02T03:04:05Z')).toBe('2026-01-02 03:04:05');
  });
  it.each([
    [50, 72],
    [5000, 1200],
    [600, 600],
  ])('resolution cap %d → %d', (typed, stored) => expect(clampDpi(typed)).toBe(stored));
});

describe('ebook pages', () => {
  const pages = (
    [
      { id: 'c', name: 'Copyright', kind: 'copyright' },
      { id: 'd', name: 'Owl', file: 'o.png' },
      { id: 'e', name: 'Fox' },
      { id: 'f', name: 'Gap', kind: 'blank' },
      { id: 'g', name: 'Owl back', backOf: 'd', file: 'b.png' },
      { id: 'h', name: 'Gap kept', kind: 'blank', ebookExcluded: false },
    ] satisfies Partial<Page>[]
  ).map((p) => pageOf(p));
  it('defaults reading pages in, blanks and back artwork out; a stored choice wins', () => {
    expect(pages.map(ebookIncluded)).toEqual([true, true, true, false, false, true]);
    const s = ebookSelection(pages);
    expect([s.included.length, s.excluded, s.undrawn]).toEqual([4, 2, 1]);
  });
  it('matches names in lower case and finds the word contents alone', () => {
    expect(matchingPages(pages, 'OWL').map((p) => p.id)).toEqual(['d', 'g']);
    expect([mentionsContents('Table of Contents'), mentionsContents('Contentsville')]).toEqual([true, false]);
  });
});

describe('layout choices', () => {
  it.each([
    [{ width: 8.5, height: 11 }, '8.5 x 11"'],
    [{ width: 8.5, height: 10.99 }, 'custom'],
    [{ width: 11, height: 8.5 }, 'custom'],
  ])('trim %j shows %s', (trim, choice) => expect(trimChoice(trim)).toBe(choice));
  it('a preset writes its sides; custom writes nothing', () => {
    expect(trimOfChoice('6 x 9"')).toEqual({ width: 6, height: 9 });
    expect(trimOfChoice('custom')).toBeNull();
  });
  it.each([
    [clampTrimSide, 20, 14],
    [clampTrimSide, 2, 3],
    [clampPageCount, 10, 24],
    [clampPageCount, 900, 828],
  ] as const)('%o(%d) = %d', (clamp, typed, stored) => expect(clamp(typed)).toBe(stored));
  it('Set stores the reported binding margin, else 0.375', () => {
    expect([marginWhenSet(undefined), marginWhenSet(null), marginWhenSet(0.5)]).toEqual([0.375, 0.375, 0.5]);
  });
  it('the strip is black at full darkness and light grey at 10', () => {
    expect([strokeGrey(100), strokeGrey(10)]).toEqual([0, 230]);
    expect(darknessStrip(10)).toContain('rgb(230, 230, 230) 0px');
  });
});

describe('tracing', () => {
  const traced = { ...defaults.MonoOptions, threshold: 128 };
  const sample = bookOf({
    mono: { threshold: 140 },
    pages: [
      { id: 'a', name: 'A', file: 'a.png', monoProcessed: true, monoTracedWith: traced },
      { id: 'c', name: 'C', file: 'c.png', monoProcessed: true, monoTracedWith: traced, mono: traced },
      { id: 'd', name: 'D', file: 'd.png' },
      { id: 'e', name: 'E', kind: 'blank' },
      { id: 'f', name: 'F', file: ' ' },
      { id: 'g', name: 'G', file: 'g.png', monoSkip: true },
    ],
  });
  it('finds traceable, stale and to-trace pages; a page with its own settings stays current', () => {
    const sets = traceSets(sample);
    expect(sets.traceable.map((p) => p.id)).toEqual(['a', 'c', 'd']);
    expect([sets.traced, sets.stale.map((p) => p.id), sets.toTrace.map((p) => p.id)]).toEqual([2, ['a'], ['a', 'd']]);
  });
  it('counts a traced page that prints empty as traced but not as sound', () => {
    const metrics = (monoKept: number) => ({ width: 10, height: 10, ink: { x: 0, y: 0, width: 1, height: 1 }, monoKept });
    const kept = (monoKept: number) => ({
      file: 'x.png',
      monoProcessed: true,
      monoTracedWith: defaults.MonoOptions,
      metrics: metrics(monoKept),
    });
    const pages = [
      { id: 'empty', name: 'Empty', ...kept(0) },
      { id: 'specks', name: 'Specks', ...kept(0.03) },
      { id: 'skipped', name: 'Skipped', ...kept(0), monoSkip: true },
      { id: 'sound', name: 'Sound', ...kept(0.9) },
      { id: 'untraced', name: 'Untraced', file: 'u.png', metrics: metrics(0) },
    ];
    const sets = traceSets(bookOf({ artMode: 'monochrome', pages }));
    expect(sets.empty.map((p) => p.id)).toEqual(['empty', 'specks']);
    expect(sets.toTrace.map((p) => p.id)).toEqual(['untraced']);
    // Another art mode prints the pictures themselves.
    expect(traceSets(bookOf({ artMode: 'line-art', pages })).empty).toEqual([]);
  });
  it.each([
    [speckleStored, 12.5, 0.000125],
    [dotSpacingStored, 20, 0.005],
    [dotSizeStored, 40, 0.4],
  ] as const)('%o(%d) = %d', (store, shown, stored) => expect(store(shown)).toBeCloseTo(stored, 12));
  it('shows the defaults through the sliders', () => {
    expect([speckleShown(0.00002), dotSpacingShown(0.004), dotSizeShown(0.4)]).toEqual([2, 25, 40]);
  });
  it('shows the speckle size as a share of the page, not in exponent form', () => {
    expect([0, 0.5, 2, 12.5, 50].map(speckleShare)).toEqual(['0 %', '0.0005 %', '0.002 %', '0.0125 %', '0.05 %']);
  });
});

describe('border numbering and overrides', () => {
  it('keeps start and end consistent', () => {
    let range = { start: 5, end: 8 as number | null };
    range = withStart(range, 10);
    expect(range).toEqual({ start: 10, end: 10 });
    expect(withEnd(range, 3)).toEqual({ start: 10, end: 10 });
    expect(withEnd(range, null)).toEqual({ start: 10, end: null });
    expect(withStart(range, null)).toEqual(range);
    expect(withStart({ start: 1, end: null }, 2.7)).toEqual({ start: 2, end: null });
  });
  it('lists the overrides of a page in order', () => {
    const page = pageOf({ borderZoom: 1.25, borderColor: '#ff0000', borderEnabled: null });
    expect(overridesOf(page)).toEqual([
      { key: 'border.overrideZoom', params: { zoom: '1.25' } },
      { key: 'border.overrideColour', params: { colour: '#ff0000' } },
    ]);
    expect(overridesOf(pageOf({ borderEnabled: false })).map((o) => o.key)).toEqual(['border.overrideOff']);
  });
});
