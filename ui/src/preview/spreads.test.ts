import { describe, expect, it } from 'vitest';
import type { PdfOptions } from '../api/generated/records';
import { bookOf } from '../api/testRecords';
import type { Project } from '../api/types';
import { clampPosition, interiorSlots, lastSpread, spreadNumbers, spreadOfPage, swipeOf, zoomAbout, type Slot } from './spreads';

const sketch = (n: number, pdf: Partial<PdfOptions>): Project =>
  bookOf({ pages: Array.from({ length: n }, (_, i) => ({ id: `p${i}`, name: `P${i}` })), pdf });
const short = (slots: Slot[]) => slots.map((s) => (s.kind === 'page' ? `p${s.index + 1}` : s.sharedArt ? 'shared' : 'pad'));

describe('interior slots and spreads', () => {
  it.each([
    ['three pages with blanks', 3, { blankPageBetween: true, padToEven: false }, ['p1', 'shared', 'p2', 'shared', 'p3']],
    ['four pages, no blanks', 4, { padToEven: true }, ['p1', 'p2', 'p3', 'p4']],
    ['blank after last, padded', 2, { blankPageBetween: true, blankAfterLast: true, padToEven: true }, ['p1', 'shared', 'p2', 'shared']],
    ['padding after a shared blank stays white', 1, { blankAfterLast: true, padToEven: true }, ['p1', 'shared']],
    ['padding of an odd count', 3, { padToEven: true }, ['p1', 'p2', 'p3', 'pad']],
    ['no pages', 0, { blankAfterLast: true, padToEven: true }, []],
  ])('%s', (_, n, pdf, expected) => {
    expect(short(interiorSlots(sketch(n, pdf)))).toEqual(expected);
  });

  it('pairs printed pages 2s and 2s+1, with the covers as empty positions', () => {
    expect([0, 1, 2].map((s) => spreadNumbers(s, 5))).toEqual([
      [null, 1],
      [2, 3],
      [4, 5],
    ]);
    expect(lastSpread(5)).toBe(2);
    expect(spreadNumbers(lastSpread(4), 4)).toEqual([4, null]);
    expect(spreadOfPage(3)).toBe(1);
  });
});

describe('zoom pane arithmetic', () => {
  it('keeps the point under the pointer and stays between 1 and 8', () => {
    const t = zoomAbout({ z: 1, x: 0, y: 0 }, 2, 100, 50, 400, 200);
    expect(t).toEqual({ z: 2, x: -100, y: -50 });
    expect(zoomAbout(t, 100, 0, 0, 400, 200).z).toBe(8);
    expect(zoomAbout(t, 0.01, 0, 0, 400, 200)).toEqual({ z: 1, x: 0, y: 0 });
  });

  it('clamps the position so the content covers the frame', () => {
    expect(clampPosition({ z: 2, x: 50, y: -500 }, 400, 200)).toEqual({ z: 2, x: 0, y: -200 });
  });

  it.each([
    [-49, 0, null],
    [-50, 33, 'next'],
    [60, 10, 'previous'],
    [60, 40, null],
  ])('a move of %i by %i is %s', (dx, dy, expected) => {
    expect(swipeOf(dx, dy)).toBe(expected);
  });
});
