import { describe, expect, it } from 'vitest';
import { defaults, type Publishing, type SettingsView } from '../../api/generated/records';
import type { Project } from '../../api/types';
import { bookOf, jobOf } from '../../api/testRecords';
import type { CategoryRecord } from '../../data/planData';
import {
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
  unsupportedCategories,
  validPrice,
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
  const loaded = { catalogue, loadError: '' };
  it.each([
    ['9.99', true],
    ['12', true],
    ['1234.5', true],
    ['0', false],
    ['0.00', false],
    ['12345', false],
    ['9.999', false],
    ['9.', false],
    ['9,99', false],
    [' 9.99', false],
    ['', false],
  ])('price %s valid: %s', (price, ok) => expect(validPrice(price)).toBe(ok));

  const ready = (change: Partial<Project> = {}, publishing: Partial<Publishing> = {}) =>
    bookOf({
      name: 'Garden',
      authorId: 'a1',
      author: 'Ada',
      listing: { description: 'Flowers to colour.', keywords: ['garden coloring'], categories: [general] },
      ...change,
      publishing: { ...defaults.Project.publishing, ...publishing },
    });
  const state = { selected: [general], ...loaded };
  const direct = { completion: 'publish-directly', amazonComPrice: '9.99', worldwideRights: true };

  it('lists every blocker at once, in order, and none for a ready book', () => {
    const book = ready(
      {
        authorId: null,
        name: ' ',
        cover: { ...defaults.Project.cover, layout: 'front' },
        listing: { description: '', keywords: ['x'.repeat(51)], categories: [] },
      },
      { language: 'English', finish: 'satin', completion: 'publish-directly', amazonComPrice: '0' },
    );
    expect(runBlockers(book, { selected: [animals, 'a', 'b', 'c'], ...loaded }, true)).toEqual(
      [
        'selectAuthor',
        'chooseLanguage',
        'chooseFinish',
        'needFullWrap',
        'titleInvalid',
        'descriptionInvalid',
        'keywordsInvalid',
        'replaceUnsupported',
        'tooMany',
        'directInvalid',
      ].map((k) => ({ key: `kdpPublish.${k}` })),
    );
    expect(runBlockers(ready(), state, false)).toEqual([]);
    expect(runBlockers(ready({}, direct), state, true)).toEqual([]);
  });

  it.each([
    ['catalogue loading', ready(), { ...state, catalogue: null }, false, [{ key: 'kdpPublish.checkingCategories' }]],
    ['catalogue failed', ready(), { ...state, catalogue: null, loadError: 'failed' }, false, [{ text: 'failed' }]],
    ['no category', ready(), { ...state, selected: [] }, false, [{ key: 'kdpPublish.atLeastOne' }]],
    ['stop at pricing ignores a bad price', ready({}, { amazonComPrice: 'abc' }), state, false, []],
    ['direct without agreement', ready({}, direct), state, false, [{ key: 'kdpPublish.directInvalid' }]],
    ['direct without rights', ready({}, { ...direct, worldwideRights: false }), state, true, [{ key: 'kdpPublish.directInvalid' }]],
    // Characters as the back end counts them: 4000 astral letters are 8000 UTF-16 units.
    ['4000 astral letters', ready({ listing: { description: '𝒜'.repeat(4000), keywords: [], categories: [general] } }), state, false, []],
    [
      '4001 letters',
      ready({ listing: { description: 'a'.repeat(4001), keywords: [], categories: [general] } }),
      state,
      false,
      [{ key: 'kdpPublish.descriptionInvalid' }],
    ],
    [
      'eight keywords',
      ready({ listing: { description: 'd', keywords: Array(8).fill('k'), categories: [general] } }),
      state,
      false,
      [{ key: 'kdpPublish.keywordsInvalid' }],
    ],
  ] as const)('%s', (_, book, s, agreed, expected) => expect(runBlockers(book, s, agreed)).toEqual(expected));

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
