import { describe, expect, it } from 'vitest';
import { defaults } from '../api/generated/records';
import { bookOf, pageOf } from '../api/testRecords';
import type { Page, PageStatus } from '../preview/model';
import {
  initialCopyrightText,
  inEbook,
  isStaleOutline,
  lightboxKey,
  moveShownGroup,
  pageCounts,
  passesFilter,
  readViewSettings,
  traceKeptLittle,
  wrapStep,
} from './pages';
import { pageBadges } from './PageCard';
import { grayscaleReadiness } from './GrayscaleCopy';

describe('readViewSettings', () => {
  it.each([
    ['{"layout":"table","density":"m","limit":2.7}', { layout: 'grid', density: 'm', scope: 'undrawn', limit: 2 }],
    ['{"layout":"book","density":"xl","scope":"all","limit":0.5}', { layout: 'book', density: 'xl', scope: 'all', limit: null }],
    ['{"limit":"7","density":3}', { layout: 'grid', density: 'm', scope: 'undrawn', limit: null }],
    ['not json', { layout: 'grid', density: 'm', scope: 'undrawn', limit: null }],
    [null, { layout: 'grid', density: 'm', scope: 'undrawn', limit: null }],
  ])('%s', (text, expected) => {
    expect(readViewSettings(text)).toEqual(expected);
  });
});

describe('moveShownGroup', () => {
  const p = (id: string, status: PageStatus, backOf?: string): Page => pageOf({ id, name: id, file: `${id}.png`, status, backOf });
  const pages = [p('a', 'done'), p('a-back', 'unreviewed', 'a'), p('b', 'unreviewed'), p('c', 'done'), p('d', 'done')];
  const ids = (list: Page[] | null) => list?.map((x) => x.id);

  it('swaps two done designs only, keeps hidden ones in place, and moves back pages along', () => {
    expect(ids(moveShownGroup(pages, 'done', 1, 0))).toEqual(['c', 'b', 'a', 'a-back', 'd']);
  });

  it('moves a design one step with its back page in the unfiltered list', () => {
    expect(ids(moveShownGroup(pages, 'all', 0, 1))).toEqual(['b', 'a', 'a-back', 'c', 'd']);
    expect(ids(moveShownGroup(pages, 'all', 3, 0))).toEqual(['d', 'a', 'a-back', 'b', 'c']);
  });

  it.each([
    [0, 0],
    [0, 4],
    [-1, 0],
  ])('does nothing for a move from %i to %i', (from, to) => {
    expect(moveShownGroup(pages, 'all', from, to)).toBeNull();
  });

  it('counts done, needing work and not reviewed among drawn pages', () => {
    expect(pageCounts([...pages, pageOf({ id: 'e', name: 'e' })])).toMatchObject({ drawn: 5, done: 3, unreviewed: 2, undrawn: 1 });
  });

  // As the book card counts them: a design whose picture is not in the book's folder is not drawn.
  it.each([
    ['no picture away', [], { drawn: 5, done: 3, unreviewed: 2, undrawn: 0 }, ['a', 'a-back', 'b', 'c', 'd'], []],
    [
      'a done and an unreviewed picture away',
      ['c', 'b'],
      { drawn: 3, done: 2, unreviewed: 1, undrawn: 2 },
      ['a', 'a-back', 'd'],
      ['b', 'c'],
    ],
    [
      'every picture away',
      ['a', 'a-back', 'b', 'c', 'd'],
      { drawn: 0, done: 0, unreviewed: 0, undrawn: 5 },
      [],
      ['a', 'a-back', 'b', 'c', 'd'],
    ],
  ])('counts and filters with %s', (_, away, counts, drawn, undrawn) => {
    const set = new Set(away);
    expect(pageCounts(pages, set)).toMatchObject(counts);
    const passing = (filter: 'all' | 'undrawn') => pages.filter((page) => passesFilter(page, filter, set)).map((page) => page.id);
    expect(pages.filter((page) => !passing('undrawn').includes(page.id)).map((page) => page.id)).toEqual(drawn);
    expect(passing('undrawn')).toEqual(undrawn);
    expect(passing('all')).toHaveLength(pages.length);
  });

  it('moves among the shown groups as the filter shows them with a picture away', () => {
    // "c" is away: under "done" only "a" and "d" show, and moving the second before the first swaps them.
    expect(ids(moveShownGroup(pages, 'done', 1, 0, new Set(['c'])))).toEqual(['d', 'b', 'c', 'a', 'a-back']);
  });

  it('does not offer the grayscale copy while a drawn design has its picture away', () => {
    const book = bookOf({ pages });
    expect(grayscaleReadiness(book)).toEqual({ ready: true, remaining: 0, missing: 0 });
    expect(grayscaleReadiness(book, new Set(['b', 'c']))).toEqual({ ready: false, remaining: 0, missing: 2 });
  });
});

describe('page rules', () => {
  it('marks an outline traced with other settings as stale', () => {
    const book = bookOf({ mono: { threshold: 140 } });
    const traced = pageOf({ monoProcessed: true, monoTracedWith: { ...defaults.MonoOptions, threshold: 128 } });
    expect(isStaleOutline(book, traced)).toBe(true);
    expect(isStaleOutline({ ...book, mono: { ...book.mono, threshold: 128 } }, traced)).toBe(false);
    expect(isStaleOutline(book, { ...traced, monoTracedWith: null })).toBe(true);
  });

  it.each([
    [{}, true],
    [{ kind: 'blank' }, false],
    [{ backOf: 'a' }, false],
    [{ backOf: 'a', ebookExcluded: false }, true],
    [{ ebookExcluded: true }, false],
  ] as const)('page %j is in the ebook: %s', (fields, expected) => {
    expect(inEbook(pageOf(fields))).toBe(expected);
  });

  it('wraps lightbox steps and swaps the arrows right to left', () => {
    expect([wrapStep(4, 1, 5), wrapStep(0, -1, 5), wrapStep(2, 1, 5)]).toEqual([0, 4, 3]);
    expect([lightboxKey('ArrowLeft', false), lightboxKey('ArrowLeft', true), lightboxKey('End', true), lightboxKey('a', false)]).toEqual([
      'previous',
      'next',
      'last',
      null,
    ]);
  });
});

describe('initialCopyrightText', () => {
  const book = bookOf({ name: 'Sea Life' });
  it('fills the placeholders of a stored text', () => {
    const page = pageOf({ kind: 'copyright', copyrightText: '{title} by {author}' });
    expect(initialCopyrightText({ ...book, author: 'Ann' }, page, 2026)).toBe('Sea Life by Ann');
  });
  it('starts a book without an author with the year and a space', () => {
    expect(initialCopyrightText(book, null, 2026)).toBe('Copyright © 2026 \n\nAll rights reserved.\n\nSea Life');
    expect(initialCopyrightText(bookOf({ name: 'Sea Life', cover: { author: 'Cov' } }), null, 2026).split('\n')[0]).toBe(
      'Copyright © 2026 Cov',
    );
  });
});

describe('traceKeptLittle', () => {
  const box = (width: number, height: number) => ({ x: 0, y: 0, width, height });
  it.each([
    ['a stem left of a flower', { width: 10, height: 10, ink: box(0.8, 0.8), monoInk: box(0.05, 0.6) }, true],
    ['an outline as wide as the picture', { width: 10, height: 10, ink: box(0.8, 0.8), monoInk: box(0.78, 0.8) }, false],
    ['no trace measured', { width: 10, height: 10, ink: box(0.8, 0.8) }, false],
    ['no metrics', undefined, false],
  ])('%s', (_name, metrics, little) => expect(traceKeptLittle(metrics)).toBe(little));
});

describe('the little-kept mark of a traced page', () => {
  const box = (width: number, height: number) => ({ x: 0, y: 0, width, height });
  const thin = { width: 10, height: 10, ink: box(0.8, 0.8), monoInk: box(0.05, 0.6) };
  const whole = { width: 10, height: 10, ink: box(0.8, 0.8), monoInk: box(0.8, 0.8) };
  it.each([
    ['a trace that lost most of the drawing', { metrics: thin }, 'pages.badgeThinTraceTitle'],
    [
      'a colour picture under dot screens',
      { metrics: { ...whole, hasColor: true }, monoColourScreened: true },
      'pages.badgeColourScreenedTitle',
    ],
    [
      'a picture without colour that lost its drawing',
      { metrics: { ...whole, hasColor: false }, monoColourScreened: true },
      'pages.badgeThinTraceTitle',
    ],
    ['both: the lost drawing is told first', { metrics: thin, monoColourScreened: true }, 'pages.badgeThinTraceTitle'],
    [
      'a colour picture that lost its drawing, as the back end measured it',
      { metrics: { ...whole, hasColor: true, monoKept: 0.41 }, monoColourScreened: true },
      'pages.badgeThinTraceTitle',
    ],
    [
      'a colour picture under dot screens that kept its drawing',
      { metrics: { ...whole, hasColor: true, monoKept: 0.97 }, monoColourScreened: true },
      'pages.badgeColourScreenedTitle',
    ],
    [
      'a trace that kept nothing prints empty',
      { metrics: { ...whole, hasColor: true, monoKept: 0 }, monoColourScreened: true },
      'pages.badgeEmptyTraceTitle',
    ],
    ['a trace that kept a few specks', { metrics: { ...whole, monoKept: 0.03 }, monoColourScreened: true }, 'pages.badgeEmptyTraceTitle'],
    ['a sound trace', { metrics: whole }, null],
    ['a trace that kept most of the drawing but not its outlying specks', { metrics: { ...thin, monoKept: 0.9 } }, null],
  ])('%s', (_name, fields, title) => {
    const page = pageOf({ id: 'p', name: 'Rose', file: 'rose.png', monoProcessed: true, ...fields });
    const marks = pageBadges(bookOf({ pages: [page] }), page, 0).filter((b) => b.key === 'ThinTrace' || b.key === 'EmptyTrace');
    const label = title === 'pages.badgeEmptyTraceTitle' ? 'pages.badgeEmptyTrace' : 'pages.badgeThinTrace';
    expect(marks.map((b) => [b.label, b.title])).toEqual(title ? [[label, title]] : []);
  });
});
