import { describe, expect, it } from 'vitest';
import { defaults } from '../api/generated/records';
import { edited } from '../book/draft';
import type { CoverText } from './coverModel';
import {
  deleteLayer,
  dragBegun,
  duplicateLayer,
  keyMoveTarget,
  pickHorizontal,
  pickVertical,
  reorderInPanel,
  sliderPlace,
  stepOrder,
  weightChoices,
  weightNeedsReset,
} from './textLayers';

const layer = (id: string, slot: CoverText['slot'], order: number, extra: Partial<CoverText> = {}): CoverText => ({
  ...defaults.CoverText,
  id,
  slot,
  role: 'custom',
  x: 50,
  y: 10,
  order,
  ...extra,
});
const orders = (texts: CoverText[]) => Object.fromEntries(texts.map((t) => [t.id, t.order]));

describe('paint order', () => {
  it('dragging the top-most of three front layers to the bottom keeps the set of orders and other panels', () => {
    const texts = [layer('a', 'front', 1), layer('back', 'back', 2), layer('b', 'front', 4), layer('c', 'front', 7)];
    expect(reorderInPanel(texts, 'c', 0, 2)).toBe(true);
    expect(orders(texts)).toEqual({ a: 4, b: 7, c: 1, back: 2 });
    expect(reorderInPanel(texts, 'c', 0, 1)).toBe(false); // no longer at its starting index
    expect(reorderInPanel(texts, 'b', 0, 0)).toBe(false);
  });

  it('forward swaps with the next layer of the same panel past another panel, and the top-most cannot go forward', () => {
    const texts = [layer('a', 'front', 0), layer('spine', 'spine', 5), layer('b', 'front', 9)];
    expect(stepOrder(texts, 'a', 1)).toBe(true);
    expect(orders(texts)).toEqual({ a: 2, spine: 1, b: 0 });
    expect(stepOrder(texts, 'a', 1)).toBe(false);
    expect(stepOrder(texts, 'b', -1)).toBe(false);
  });
});

describe('duplicate and delete', () => {
  it('duplicating title-2 gives title-3, on top and 6 lower', () => {
    const texts = [layer('title', 'front', 0), layer('title-2', 'front', 3, { y: 97, stackAfter: 'title' })];
    const copy = duplicateLayer(texts, 'title-2')!;
    expect(copy).toMatchObject({ id: 'title-3', order: 4, y: 100, stackAfter: null });
    expect(texts).toHaveLength(3);
  });

  it('duplicates within an edit of the book, whose layers are drafts', () => {
    const book = { texts: [layer('title', 'front', 0)] };
    const next = edited(book, (d) => void duplicateLayer(d.texts, 'title'));
    expect(next.texts.map((t) => t.id)).toEqual(['title', 'title-2']);
    expect(book.texts).toHaveLength(1);
  });

  it('deleting a layer frees those that sat under it', () => {
    const rest = deleteLayer([layer('t', 'front', 0), layer('s', 'front', 1, { stackAfter: 't' })], 't');
    expect(rest).toEqual([layer('s', 'front', 1, { stackAfter: null })]);
  });
});

describe('place controls', () => {
  it.each([
    [49, 50],
    [3, 3],
    [98, 100],
    [1, 0],
  ])('the slider at %d stores %d', (value, out) => expect(sliderPlace(value)).toBe(out));

  it.each([
    ['top-left', 'h', 'right', 'top-right', { x: 100 }],
    ['top-right', 'v', 'center', 'right', { y: 50 }],
    ['center', 'v', 'bottom', 'bottom', { y: 100 }],
    ['bottom', 'h', 'left', 'bottom-left', { x: 0 }],
    ['left', 'h', 'center', 'center', { x: 50 }],
  ] as const)('%s picking %s %s gives %s', (anchor, axis, part, out, place) => {
    const t = layer('t', 'front', 0, { anchor, x: 20, y: 20 });
    if (axis === 'h') pickHorizontal(t, part as 'left' | 'center' | 'right');
    else pickVertical(t, part as 'top' | 'center' | 'bottom');
    expect(t).toMatchObject({ anchor: out, ...place });
  });
});

describe('row moves', () => {
  it.each([
    [{ x: 3, y: 4 }, false],
    [{ x: 0, y: 5.9 }, false],
    [{ x: 0, y: -6 }, true],
    [{ x: 4, y: 5 }, true],
  ])('a pointer at %o from its start has begun a drag: %s', (delta, begun) =>
    expect(dragBegun({ x: 10, y: 10 }, { x: 10 + delta.x, y: 10 + delta.y })).toBe(begun),
  );

  it.each([
    ['ArrowUp', 1, 0],
    ['ArrowUp', 0, null],
    ['ArrowDown', 1, 2],
    ['ArrowDown', 2, null],
    ['Home', 2, 0],
    ['End', 0, 2],
    ['End', 2, null],
    ['ArrowLeft', 1, null],
  ] as const)('%s on row %d of three moves it to %s', (key, index, to) => expect(keyMoveTarget(key, index, 3)).toBe(to));

  it('a key move in a panel hands its orders on like a drop', () => {
    const texts = [layer('a', 'front', 2), layer('spine', 'spine', 3), layer('b', 'front', 5)];
    expect(reorderInPanel(texts, 'a', 1, keyMoveTarget('ArrowUp', 1, 2)!)).toBe(true);
    expect(orders(texts)).toEqual({ a: 5, b: 2, spine: 3 });
  });
});

describe('weights', () => {
  it.each([
    [true, 400, null, [null, 300, 400, 500, 600, 700, 800, 900]],
    [true, null, 350, [null, 300, 400, 500, 600, 700, 800, 900, 350]],
    [false, 700, null, [null, 700]],
    [false, null, 800, [null, 800]],
  ])('custom %s with the face at %s and the layer at %s offers %j', (custom, face, current, list) =>
    expect(weightChoices(custom, face, current)).toEqual(list),
  );

  it.each([
    [{ customFont: false, weight: 800 }, 400, true],
    [{ customFont: false, weight: 400 }, 400, false],
    [{ customFont: false, weight: null }, 400, false],
    [{ customFont: true, weight: 800 }, 400, false],
    [{ customFont: false, weight: 800 }, null, false],
  ])('%o on a face of weight %s resets: %s', (l, face, reset) => expect(weightNeedsReset(l, face)).toBe(reset));
});
