import { describe, expect, it } from 'vitest';
import type { SettingsView } from '../../api/generated/records';
import { jobOf } from '../../api/testRecords';
import type { CategoryRecord } from '../../data/planData';
import { translateIn } from '../../i18n/translate';
import type { MessageKey } from '../../i18n/en';
import type { Params } from '../../i18n/types';
import {
  blockerLine,
  boldPieces,
  categoryProblem,
  categoryResults,
  disclosedRows,
  hasListing,
  listingText,
  normalCategory,
  pdfCurrent,
  publishingJob,
  relayAvailable,
  runBlockers,
  selectedCategories,
  textLength,
  unsupportedCategories,
  withCategory,
  withKeyword,
} from './publishingModel';

const record = (path: string, nodeId: string | null = null, navigationIds: (string | null)[] = []): CategoryRecord => ({
  path,
  nodeId,
  navigationIds,
});
const general = 'Crafts, Hobbies & Home > Coloring Books for Grown-Ups > General';
const animals = 'Crafts, Hobbies & Home > Coloring Books for Grown-Ups > Animals';
// As the catalogue lists them: only some placements carry the ids the hand-off needs.
const catalogue = [
  record(general, '14279722011', ['48', '11357541011']),
  record(animals, null, ['48', '11357541011']),
  record('Arts & Photography > Architecture > Criticism', '1002', ['1', null]),
  record("Children's Books > Animals > Cats", '77', [null, null]),
];

describe('listing text', () => {
  it('keeps an empty line for a missing subtitle and every stored keyword', () => {
    const keywords = Array.from({ length: 8 }, (_, i) => `k${i + 1}`);
    const text = listingText('Garden', '', { description: 'Blurb\nsecond', keywords, categories: ['A > B'] });
    expect(text.split('\n')).toEqual([
      'Title: Garden',
      '',
      '',
      'Description:',
      'Blurb',
      'second',
      '',
      'Keywords:',
      ...keywords.map((k, i) => `  ${i + 1}. ${k}`),
      '',
      'Categories:',
      '  A > B',
    ]);
    expect(listingText('G', 'Sub', { description: '', keywords: [], categories: [] }).split('\n')[1]).toBe('Subtitle: Sub');
  });

  it.each([
    [{ description: '', keywords: [], categories: ['A > B'] }, true],
    [{ description: 'x', keywords: [], categories: [] }, true],
    [{ description: '', keywords: ['k'], categories: [] }, true],
    [{ description: '', keywords: [], categories: [] }, false],
  ])('has listing content %#', (listing, expected) => expect(hasListing(listing)).toBe(expected));
});

describe('categories', () => {
  it.each([
    ['Books > Crafts, Hobbies & Home / Coloring Books for Grown-Ups', general],
    ['  Arts & Photography > Drawing > Coloring Books for Grown-Ups ', general],
    ['Crafts, Hobbies & Home > Crafts & Hobbies > Coloring Books for Grown-Ups', general],
    ['Arts & Photography / Architecture / Criticism', 'Arts & Photography > Architecture > Criticism'],
    ['Books', 'Books'],
    ['Comics > Books > Manga', 'Comics > Books > Manga'],
  ])('%s reads as %s', (stored, normal) => expect(normalCategory(stored)).toBe(normal));

  it('takes what the hand-off takes: a node id and at least one id above it', () => {
    expect(
      [
        'Books > Crafts, Hobbies & Home / Coloring Books for Grown-Ups',
        'Arts & Photography > Architecture > Criticism',
        animals,
        "Children's Books > Animals > Cats",
        'Pets > Unicorns',
      ].map((c) => categoryProblem(c, catalogue)),
    ).toEqual([null, null, 'noNodeId', 'noNodeId', 'unknown']);
    const selected = ['Books > Crafts, Hobbies & Home / Coloring Books for Grown-Ups', animals, 'Pets > Unicorns'];
    expect(unsupportedCategories(selected, catalogue)).toEqual([animals, 'Pets > Unicorns']);
    expect(unsupportedCategories(selected, null)).toEqual([]);
  });

  it('drops blank entries from the selection', () => {
    expect(selectedCategories({ description: '', keywords: [], categories: ['a', '  ', '', 'b'] })).toEqual(['a', 'b']);
  });

  it('matches every word in any case and order, showing the first 60', () => {
    const many = Array.from({ length: 75 }, (_, i) => record(`Pets > Cat Coloring ${i}`));
    const found = categoryResults([...many, record('Pets > Dogs')], ' color  CAT ');
    expect(found?.matches).toBe(75);
    expect(found?.shown.map((r) => r.path)).toEqual(many.slice(0, 60).map((r) => r.path));
    expect(categoryResults(catalogue, '   ')).toBeNull();
    expect(categoryResults(catalogue, 'zebra')?.matches).toBe(0);
  });

  it.each([
    [[], 0, 'a', ['a']],
    [['a'], 3, 'd', ['a', '', '', 'd']],
    [['a', '', 'c'], 2, '', ['a']],
    [['1', '2', '3', '4', '5', '6', '7', '8'], 6, '', ['1', '2', '3', '4', '5', '6', '', '8']],
  ])('keyword slot edit %#', (keywords, slot, text, expected) => expect(withKeyword(keywords, slot, text)).toEqual(expected));

  it('adds a placement only while fewer than three are chosen and none reads as it', () => {
    expect(withCategory(['Crafts, Hobbies & Home / Coloring Books for Grown-Ups'], general)).toHaveLength(1);
    expect(withCategory(['a', 'b'], 'c')).toEqual(['a', 'b', 'c']);
    expect(withCategory(['a', 'b', 'c'], 'd')).toEqual(['a', 'b', 'c']);
  });
});

describe('checks before publishing', () => {
  it('lists a catalogue that failed, then the back end’s refusals as it answered them, or that it is still checking', () => {
    const refusals = [
      { text: 'Set up the browser helper first', fix: 'helper', code: 'helper', figures: [] },
      { text: 'Choose a front cover picture on the Cover tab before preparing for KDP', fix: 'cover', code: 'cover-front', figures: [] },
    ];
    expect(runBlockers('', refusals)).toEqual(refusals);
    expect(runBlockers('failed', [])).toEqual([{ said: 'failed' }]);
    expect(runBlockers('', null)).toEqual([{ key: 'kdpPublish.checkingRun' }]);
    expect(runBlockers('', 'no such book')).toEqual([{ text: 'no such book', fix: '', code: '', figures: [] }]);
  });

  it('words a coded refusal in the interface’s language with its figures, and keeps an uncoded one as the English it is', () => {
    const ar = (key: MessageKey, params?: Params) => translateIn('ar', key, params);
    const en = (key: MessageKey, params?: Params) => translateIn('en', key, params);
    const sentence =
      'The page count is unsupported for the selected ink and paper: this book has 20 interior pages, and this trim and paper take 24 to 590.';
    const range = {
      text: sentence,
      fix: '',
      code: 'page-range',
      figures: [
        { name: 'pages', value: '20' },
        { name: 'min', value: '24' },
        { name: 'max', value: '590' },
      ],
    };
    expect(blockerLine(range, en)).toEqual({ text: sentence, english: false });
    const arabic = blockerLine(range, ar);
    expect(arabic.english).toBe(false);
    expect(arabic.text).not.toMatch(/[A-Za-z]/);
    expect(arabic.text).toMatch(/20.*24.*590/);
    const unknown = { text: 'Could not read the book', fix: '', code: 'something-new', figures: [] };
    expect(blockerLine(unknown, ar)).toEqual({ text: 'Could not read the book', english: true });
    expect(blockerLine({ text: 'no such book', fix: '', code: '', figures: [] }, ar).english).toBe(true);
    expect(blockerLine({ said: 'لم تُحمّل الفئات' }, ar)).toEqual({ text: 'لم تُحمّل الفئات', english: false });
    // A picture that is away: the refusal the export would give, the page named as the book names it.
    const away = {
      text: "The pictures of 2 pages are not in the book's folder: Cats, big, Owl. Put them back, or draw or import the pages again, then export.",
      fix: '',
      code: 'pages-picture-missing',
      figures: [
        { name: 'count', value: '2' },
        { name: 'pages', value: 'Cats, big, Owl' },
      ],
    };
    expect(blockerLine(away, ar, ['Owl', 'Cats, big'])).toEqual({
      text: 'صورتا صفحتين ليستا في مجلد الكتاب: \u2068Cats, big\u2069، \u2068Owl\u2069. أعدهما إليه، أو ارسم الصفحتين أو استورد صورتيهما من جديد، ثم صدّر.',
      english: false,
    });
  });

  it('has an Arabic wording for every refusal it words in English', () => {
    for (const code of [
      'browser',
      'helper',
      'author',
      'language',
      'finish',
      'completion',
      'price',
      'authorize',
      'categories',
      'cover-layout',
      'cover-front',
      'title',
      'description',
      'keywords',
      'category-count',
      'page-range',
    ]) {
      const b = { text: 'x', fix: '', code, figures: [{ name: 'list', value: 'A > B' }] };
      const en = blockerLine(b, (key, params) => translateIn('en', key, params));
      const ar = blockerLine(b, (key, params) => translateIn('ar', key, params));
      expect(en.english, code).toBe(false);
      expect(ar.text, code).not.toBe(en.text);
    }
  });

  // Characters as the back end counts them (Unicode scalar values), not UTF-16 units.
  it.each([
    ['garden', 6],
    ['😀'.repeat(26), 26],
    ['𝒜'.repeat(4000), 4000],
    ['é', 1],
    ['e\u0301', 2],
    ['', 0],
  ])('%s counts %i characters', (text, count) => expect(textLength(text)).toBe(count));

  it.each([
    [{ exists: true, known: true, stale: false, bytes: 5 }, true],
    [{ exists: true, known: true, stale: true, bytes: 900 }, false],
    [{ exists: true, known: false, stale: false, bytes: 900 }, false],
    [{ exists: false, known: true, stale: false, bytes: 900 }, false],
    [{ exists: true, known: true, stale: false, bytes: 4 }, false],
  ])('PDF current %#', (row, expected) => expect(pdfCurrent(row)).toBe(expected));

  it('is busy for exports and category repairs of the book only', () => {
    expect(publishingJob([jobOf({ command: 'generate_page_image' })])).toBeNull();
    expect(publishingJob([jobOf({ command: 'generate_page_image' }), jobOf({ id: 'x', command: 'export_cover' })])?.id).toBe('x');
  });
});

describe('relay availability', () => {
  const view = (change: object) =>
    ({ imageSource: 'provider', textSource: 'provider', cindralUrl: '', cindralProvider: '', ...change }) as SettingsView;
  it.each([
    [{ imageSource: 'cindral', cindralProvider: 'chatgpt' }, true],
    [{ textSource: 'cindral', cindralProvider: ' ' }, false],
    [{ cindralUrl: ' http://relay ', cindralProvider: 'gemini' }, true],
    [{ cindralUrl: '  ', cindralProvider: 'gemini' }, false],
  ])('%o → %s', (change, expected) => expect(relayAvailable(view(change))).toBe(expected));
  it('is not available without the settings', () => expect(relayAvailable(null)).toBe(false));
});

describe('shown text', () => {
  it('lists only the disclosure rows that claim AI work', () => {
    const none = { extent: 'None', tools: '' };
    const images = { extent: 'One or a few AI-generated images, with minimal or no editing', tools: 'ChatGPT' };
    expect(disclosedRows({ aiGenerated: true, text: none, images, translations: none })).toEqual([{ row: 'images', ...images }]);
    expect(disclosedRows({ aiGenerated: false, text: none, images: none, translations: none })).toEqual([]);
  });

  it('bolds the pieces between double stars', () => {
    expect(boldPieces('a **b** c **d**')).toEqual([
      { piece: 'a ', bold: false },
      { piece: 'b', bold: true },
      { piece: ' c ', bold: false },
      { piece: 'd', bold: true },
      { piece: '', bold: false },
    ]);
  });
});
