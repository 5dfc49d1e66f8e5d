import { describe, expect, it } from 'vitest';
import { defaults } from '../api/generated/records';
import { bookOf, type BookSketch } from '../api/testRecords';
import type { Project } from '../api/types';
import {
  arrowMove,
  coverExtent,
  dragStep,
  hexColour,
  layerOffset,
  layerWords,
  roundTo,
  sampleCardRects,
  sampleGridInches,
  shortTitle,
  snapPercent,
  summaryAuthor,
  summaryFace,
  type CoverSpec,
  type DragStart,
  type TypesetLayer,
  type TypesetLine,
} from './coverModel';

const pages = (n: number) => Array.from({ length: n }, (_, i) => ({ id: `p${i}`, name: `Page ${i}` }));
const book = (samples: object, n = 8, extra: BookSketch = {}): Project =>
  bookOf({
    name: 'Ocean Friends: A Colouring Book',
    trim: { width: 8.5, height: 11 },
    pages: pages(n),
    cover: { layout: 'full-wrap', samples: { ...defaults.CoverSpec.samples, enabled: true, rows: 1, gapIn: 0.2, ...samples } },
    ...extra,
  });
const backTrim = { left: 38, top: 38, width: 2550, height: 3300 };

describe('sampleCardRects', () => {
  it.each([
    ['seven picked pages give six cards', { pages: pages(7).map((p) => p.id) }, 6, 6, 1],
    ['five pages in two rows give three columns', { pages: pages(5).map((p) => p.id), rows: 2 }, 5, 3, 2],
    ['one page in two rows gives one row', { pages: ['p0'], rows: 2 }, 1, 1, 1],
    ['deleted and repeated ids are left out', { pages: ['gone', 'p1', 'p1', 'p2'] }, 2, 2, 1],
  ])('%s', (_, samples, cards, cols, rows) => {
    const grid = sampleCardRects(book(samples), backTrim)!;
    expect([grid.cards.length, grid.cols, grid.rows]).toEqual([cards, cols, rows]);
  });

  it('draws nothing when off, front-only or with no picked pages', () => {
    expect(sampleCardRects(book({ enabled: false, pages: ['p0'] }), backTrim)).toBeNull();
    expect(sampleCardRects(book({ pages: [] }), backTrim)).toBeNull();
    const front = book({ pages: ['p0'] });
    front.cover.layout = 'front';
    expect(sampleCardRects(front, backTrim)).toBeNull();
  });

  it('centres the grid in the back trim and steps cards by width and gap', () => {
    const grid = sampleCardRects(book({ pages: ['p0', 'p1', 'p2', 'p3'] }), backTrim)!;
    const gap = 60;
    const w = grid.cards[0].width;
    expect(w).toBe(Math.floor((0.8 * 2550 - 3 * gap) / 4));
    expect(grid.cards[1].left - grid.cards[0].left).toBe(w + gap);
    expect(grid.bounds.left - backTrim.left).toBe(Math.round((2550 - grid.bounds.width) / 2));
    const placed = sampleCardRects(book({ pages: ['p0'], xIn: 0.5, yIn: 1, cardWidthIn: 2 }), backTrim)!;
    expect(placed.cards[0]).toEqual({ left: 38 + 150, top: 38 + 300, width: 600, height: Math.round(600 / (8.5 / 11)) });
  });
});

describe('sampleGridInches', () => {
  it('gives 1.55 in cards and a 6.8 in grid for four pages in one row at 0.2 in on 8.5 × 11', () => {
    const g = sampleGridInches(book({ pages: ['p0', 'p1', 'p2', 'p3'] }), 4);
    expect(g.cardWidth).toBeCloseTo(1.55, 6);
    expect(roundTo(g.cardWidth, 0.05)).toBeCloseTo(1.55, 6);
    expect(g.gridWidth).toBeCloseTo(6.8, 6);
    expect(Math.max(0, roundTo((8.5 - g.gridWidth) / 2, 0.05))).toBeCloseTo(0.85, 6);
  });
});

describe('snapping and dragging', () => {
  it.each([
    [49, 50, true],
    [47.9, 47.9, false],
    [1.5, 0, true],
    [98, 100, true],
    [3, 3, false],
    [120, 100, false],
    [-8, 0, false],
  ])('%d becomes %d (guide %s)', (value, out, snapped) => {
    expect(snapPercent(value)).toEqual({ value: out, snapped });
  });

  const start: DragStart = {
    id: 'title',
    pointer: { x: 100, y: 100 },
    start: { x: 30, y: 20 },
    scale: 10,
    spine: false,
    safe: { left: 0, top: 0, width: 2000, height: 3000 },
  };

  it('ignores a jiggle under 4 screen pixels until the drag has begun', () => {
    expect(dragStep(start, 103, 100, false).moving).toBe(false);
    expect(dragStep(start, 103, 100, true)).toMatchObject({ moving: true, x: 31.5 });
  });

  it('moves by travel times scale over the safe size, snapping near the centre line', () => {
    // 40 screen px × 10 = 400 cover px = 20 % of 2000: 30 → 50 exactly.
    expect(dragStep(start, 140, 100, false)).toEqual({ moving: true, x: 50, y: 20, guideX: true, guideY: false });
    const near = dragStep(start, 135.8, 100, false);
    expect(near.x).toBeCloseTo(47.9, 9);
    expect(near.guideX).toBe(false);
  });

  it('keeps x on the spine and shows no across guide', () => {
    expect(dragStep({ ...start, spine: true }, 200, 190, false)).toEqual({ moving: true, x: 30, y: 50, guideX: false, guideY: true });
  });

  it.each([
    ['ArrowUp', false, false, { x: 10, y: 9 }],
    ['ArrowRight', true, false, { x: 15, y: 10 }],
    ['ArrowLeft', false, true, null],
    ['ArrowDown', true, true, { x: 10, y: 15 }],
    ['Enter', false, false, null],
  ])('%s (shift %s, spine %s)', (key, shift, spine, out) => {
    expect(arrowMove(key, shift, { x: 10, y: 10 }, spine)).toEqual(out);
  });

  it('clamps arrow moves without snapping', () => {
    expect(arrowMove('ArrowLeft', true, { x: 2, y: 51 }, false)).toEqual({ x: 0, y: 51 });
  });
});

describe('layerOffset', () => {
  const layer = (id: string, host: string | null, slot: 'front' | 'spine' = 'front'): TypesetLayer =>
    ({
      id,
      host,
      slot,
      echo: { x: 50, y: 10 },
      safe: { left: 0, top: 0, width: 1000, height: 2000 },
    }) as TypesetLayer;
  const title = layer('title', null);
  const subtitle = layer('subtitle', 'title');
  const doc = bookOf({ cover: { texts: [{ ...defaults.CoverText, id: 'title', x: 60, y: 20 }] } });

  it('moves a layer by its document position against the echo, and a hosted one with its host', () => {
    expect(layerOffset(doc, [title, subtitle], title, null)).toEqual({ dx: 100, dy: 200 });
    expect(layerOffset(doc, [title, subtitle], subtitle, null)).toEqual({ dx: 100, dy: 200 });
    expect(layerOffset(doc, [title, subtitle], subtitle, { id: 'title', x: 50, y: 15 })).toEqual({ dx: 0, dy: 100 });
  });

  it('moves a spine layer only along the spine, and a layer the document lacks not at all', () => {
    const spine = layer('title', null, 'spine');
    expect(layerOffset(doc, [spine], spine, null)).toEqual({ dx: 0, dy: 200 });
    const orphan = layer('old', null);
    expect(layerOffset(doc, [orphan], orphan, null)).toEqual({ dx: 0, dy: 0 });
  });
});

describe('document helpers', () => {
  it.each([
    ['fa0', '#fa0'],
    ['#A1B2C3', '#A1B2C3'],
    ['red', null],
    ['#12345', null],
    ['', null],
  ])('hexColour(%s)', (value, out) => expect(hexColour(value)).toBe(out));

  it.each([
    [{}, 'safe'],
    [{ fullBleedPanels: true }, 'bleed'],
    [{ extent: 'trim', fullBleedPanels: true }, 'trim'],
  ])('extent of %o is %s', (cover, out) => expect(coverExtent(cover as CoverSpec)).toBe(out));

  it('cuts the short title at the first separator and picks layer words', () => {
    expect(shortTitle('  Ocean Friends - Vol 2: Reef ')).toBe('Ocean Friends');
    const b = book({}, 0, { subtitle: 'Sea life', author: 'Ann', authorId: 'a1' });
    expect(layerWords(b, { role: 'title', text: '' })).toBe('Ocean Friends');
    expect(layerWords(b, { role: 'subtitle', text: '' })).toBe('');
    expect(layerWords(b, { role: 'author', text: 'Someone' })).toBe('Ann');
    expect(layerWords(b, { role: 'tagline', text: ' Fun ' })).toBe('Fun');
  });
});

describe('folded prompt summary', () => {
  const line = (family: string) => ({ family }) as TypesetLine;
  const layer = (over: Partial<TypesetLayer>) =>
    ({ slot: 'front', role: 'title', host: null, lines: [line('Report Face')], ...over }) as TypesetLayer;
  it.each([
    ['the typeset front title line', { texts: [{ id: 't', slot: 'front', role: 'title', font: 'Chosen' }] }, [layer({})], 'Report Face'],
    [
      'a stacked or back title is not the front title',
      { lettering: { font: 'Lettering Face' } },
      [layer({ host: 'x' }), layer({ slot: 'back' })],
      'Lettering Face',
    ],
    ['the chosen title face before the report', { texts: [{ id: 't', slot: 'front', role: 'title', font: 'Chosen' }] }, [], 'Chosen'],
    [
      'with layers, the lettering face no longer counts',
      { texts: [{ id: 's', slot: 'front', role: 'subtitle', font: 'Sub' }], lettering: { font: 'Old' } },
      [],
      '',
    ],
    ['nothing chosen', {}, [], ''],
  ])('face: %s', (_name, cover, layers, face) => {
    expect(summaryFace(cover as CoverSpec, { coverTexts: { layers, warnings: [], fallback: false } })).toBe(face);
  });

  it.each([
    ['a library author wins over the cover own', { author: ' Ana ', authorId: 'a1' }, { author: 'Cover Name' }, 'Ana'],
    ['without a library author, the cover own', { author: 'Book', authorId: null }, { author: ' Cover Name ' }, 'Cover Name'],
    ['then the book author', { author: ' Book ', authorId: null }, { author: '  ' }, 'Book'],
    ['none', { author: '', authorId: null }, {}, ''],
  ])('author: %s', (_name, book, cover, author) => {
    expect(summaryAuthor(book, cover as CoverSpec)).toBe(author);
  });
});
