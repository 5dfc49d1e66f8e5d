import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { bookOf, type BookSketch } from '../api/testRecords';
import type { Project } from '../api/types';
import {
  artPlacement,
  effectiveBorder,
  luminance,
  numberAtPosition,
  numberBadge,
  pageDarkness,
  pagePlacement,
  pageSide,
  printedPageNumber,
  printedPosition,
} from './geometry';
import { borderOf, defaultBorder, pagesOf, trimOf, type BorderSpec, type LiveBox } from './model';
import { symmetricInkCrop } from '../lib/printResolution';

const pages = (n: number, skip: number[] = []) =>
  Array.from({ length: n }, (_, i) => ({ id: `p${i}`, name: `P${i}`, skipBlankAfter: skip.includes(i) }));
const sketch = (n: number, blanks: boolean, skip: number[] = [], border: Partial<BorderSpec> = {}): Project =>
  bookOf({ pages: pages(n, skip), pdf: { blankPageBetween: blanks }, border });

describe('printed position, side and number', () => {
  it.each([
    ['blanks between, none skipped', sketch(3, true), [1, 3, 5], ['right', 'right', 'right']],
    ['the first page skips its blank', sketch(3, true, [0]), [1, 2, 4], ['right', 'left', 'left']],
    ['no blanks', sketch(3, false), [1, 2, 3], ['right', 'left', 'right']],
  ])('%s', (_, book, positions, sides) => {
    expect([0, 1, 2].map((i) => printedPosition(book, i))).toEqual(positions);
    expect([0, 1, 2].map((i) => pageSide(book, i))).toEqual(sides);
  });

  const numbered = { ...defaultBorder, pageNumbers: true, numberStartPage: 3, numberEndPage: 10 };
  it.each([
    [3, 1],
    [10, 8],
    [11, null],
    [2, null],
  ])('start 3, end 10: position %i shows %s', (position, shown) => {
    expect(numberAtPosition(numbered, position)).toBe(shown);
  });

  it('treats a start of 0 as 1, and shows nothing with numbers off or a negative index', () => {
    expect(numberAtPosition({ ...numbered, numberStartPage: 0, numberEndPage: null }, 1)).toBe(1);
    expect(numberAtPosition({ ...numbered, pageNumbers: false }, 5)).toBeNull();
    expect(printedPageNumber(sketch(3, false, [], { pageNumbers: true }), -1)).toBeNull();
    expect(printedPageNumber(sketch(3, true, [], { pageNumbers: true }), 2)).toBe(5);
  });
});

describe('symmetricInkCrop and artPlacement', () => {
  it('crops the smallest margin off every side', () => {
    const crop = symmetricInkCrop({ x: 0.1, y: 0.2, width: 0.7, height: 0.7 });
    expect(crop.x).toBeCloseTo(0.1);
    expect(crop.width).toBeCloseTo(0.8);
  });

  it('is none without usable metrics', () => {
    expect(artPlacement(undefined, false, true, 5, 5, 1, 'contain')).toBeNull();
    expect(artPlacement({ width: 0, height: 10, ink: { x: 0, y: 0, width: 1, height: 1 } }, false, true, 5, 5, 1, 'contain')).toBeNull();
  });

  it('fills the width and centres the crop where no ink is cut, and centres under a title', () => {
    const metrics = { width: 1000, height: 1000, ink: { x: 0.1, y: 0.1, width: 0.8, height: 0.8 } };
    const filled = artPlacement(metrics, false, true, 4, 6, 1, 'width')!;
    expect(filled.widthIn).toBeCloseTo(5); // 4 in over 800 px of crop
    expect(filled.leftIn).toBeCloseTo(-0.5);
    expect(filled.topIn).toBeCloseTo(3 - 2.5); // crop centre on the window centre
    const wide = { width: 2000, height: 1000, ink: { x: 0.1, y: 0.1, width: 0.8, height: 0.8 } };
    const titled = artPlacement(wide, false, true, 4, 4, 1, 'contain')!;
    expect(titled.widthIn).toBeCloseTo(5); // contained: 4 in over 1600 px of ink
    expect(titled.topIn).toBeCloseTo(2 - 0.5 * 1000 * (4 / 1600)); // ink centred in the space below the title
  });

  it('contains tall art whole where filling the width would cut its ink', () => {
    // A giraffe: ink from 2 % to 98 % of a 1 x 2 picture, the window 4 x 6 in.
    const tall = { width: 1000, height: 2000, ink: { x: 0.3, y: 0.02, width: 0.4, height: 0.96 } };
    const whole = artPlacement(tall, false, true, 4, 6, 1, 'width')!;
    expect(whole.heightIn).toBeCloseTo(6 / 0.96); // the ink's height fills the window
    expect(whole.topIn + 0.02 * whole.heightIn).toBeCloseTo(0);
    // An eagle whose ink fills the top of its picture: contained and centred.
    const eagle = { width: 800, height: 1100, ink: { x: 0.25, y: 0, width: 0.4, height: 0.31 } };
    const centred = artPlacement(eagle, false, true, 4, 5, 1, 'width')!;
    const inkLeft = centred.leftIn + 0.25 * centred.widthIn;
    expect(inkLeft + (0.4 * centred.widthIn) / 2).toBeCloseTo(2);
    expect(centred.topIn + (0.31 / 2) * centred.heightIn).toBeCloseTo(2.5);
    // Without a frame or title, trimmed art is its ink box fitted whole, as below a title: the eagle
    // fills the window's width, centred down; untrimmed art keeps its picture's composition.
    const loose = artPlacement(eagle, false, true, 4, 5, 1, 'contain')!;
    expect(loose.leftIn + 0.25 * loose.widthIn).toBeCloseTo(0);
    expect(0.4 * loose.widthIn).toBeCloseTo(4);
    expect(loose.topIn + (0.31 / 2) * loose.heightIn).toBeCloseTo(2.5);
    const kept = artPlacement(eagle, false, false, 4, 5, 1, 'contain')!;
    expect(kept.heightIn).toBeCloseTo(5);
    expect(kept.topIn).toBeCloseTo(0);
    // Blank margins alone are cut as before.
    const margins = { width: 1000, height: 2000, ink: { x: 0.1, y: 0.3, width: 0.8, height: 0.4 } };
    expect(artPlacement(margins, false, false, 4, 6, 1, 'width')!.widthIn).toBeCloseTo(4);
  });

  it('uses the traced ink box for a traced picture', () => {
    const metrics = {
      width: 100,
      height: 100,
      ink: { x: 0, y: 0, width: 1, height: 1 },
      monoInk: { x: 0.25, y: 0.25, width: 0.5, height: 0.5 },
    };
    expect(artPlacement(metrics, true, true, 2, 2, 1, 'contain')!.widthIn).toBeCloseTo(4);
    expect(artPlacement(metrics, false, true, 2, 2, 1, 'contain')!.widthIn).toBeCloseTo(2);
  });
});

describe('pagePlacement', () => {
  const trim = { width: 8, height: 10 };
  const framed: BorderSpec = { ...defaultBorder, enabled: true, thicknessPt: 36, radiusPt: 72, insetIn: 0.5, paddingIn: 0.1 };

  it('lets the artwork reach under a thick stroke, but not under a title band', () => {
    // t = 0.5, pad = 0.1: overhang 0.15 on every side.
    const plain = pagePlacement(trim, framed, null, undefined, false, true, 0);
    expect(plain.box.left).toBeCloseTo(((0.5 + 0.6 - 0.15) / 8) * 100);
    expect(plain.frame).toMatchObject({ x: 0.75, y: 0.75, thickness: 0.5 });
    expect(plain.frame!.radius).toBeCloseTo(0.75);
    const titled = pagePlacement(trim, framed, null, undefined, false, true, 1);
    expect(titled.box.left).toBeCloseTo(((0.5 + 0.6) / 8) * 100);
    expect(titled.box.top).toBeCloseTo(((0.5 + 0.6 + 1) / 10) * 100);
    expect(titled.radius.startsWith('0 0 ')).toBe(true);
    expect(titled.clip).toBe(true);
  });

  it('moves the frame inwards on the gutter side only; top and bottom stay equal', () => {
    const live: [number, number, number, number] = [1, 0.25, 6.75, 9.5]; // 1 in gutter on the left
    const { frame } = pagePlacement(trim, { ...framed, thicknessPt: 0, paddingIn: 0 }, live, undefined, false, true, 0);
    expect(frame!.x).toBeCloseTo(1);
    expect(8 - frame!.x - frame!.width).toBeCloseTo(0.5);
    expect(frame!.y).toBeCloseTo(0.5);
    expect(10 - frame!.y - frame!.height).toBeCloseTo(0.5);
  });

  it('without a frame the window is the live box, clipped as the PDF is, and a page without metrics has no placed picture', () => {
    const result = pagePlacement(trim, defaultBorder, [0.5, 0.5, 7, 9], undefined, false, true, 0);
    expect(result).toMatchObject({ clip: true, frame: null, img: null, radius: '0' });
    expect(result.box).toEqual({ left: 6.25, top: 5, width: 87.5, height: 90 });
  });
});

describe('effectiveBorder and pageDarkness', () => {
  it('takes the page overrides that are set', () => {
    expect(effectiveBorder(defaultBorder, { borderEnabled: true, borderZoom: null, borderColor: '#ff0000' })).toMatchObject({
      enabled: true,
      zoom: 1,
      color: '#ff0000',
    });
    expect(effectiveBorder({ ...defaultBorder, enabled: true }, { borderEnabled: null })).toMatchObject({ enabled: true });
  });

  it.each([
    ['line-art', false, 80, 80],
    ['line-art', true, 80, 100],
    ['color', false, 80, 100],
  ] as const)('%s, skip %s, darkness %i: %i', (artMode, skip, darkness, expected) => {
    expect(pageDarkness(bookOf({ artMode, inkDarkness: darkness }), { inkDarknessSkip: skip })).toBe(expected);
  });
});

describe('numberBadge', () => {
  const trim = { width: 8, height: 10 };
  const border: BorderSpec = {
    ...defaultBorder,
    enabled: true,
    pageNumbers: true,
    radiusPt: 0,
    thicknessPt: 0,
    paddingIn: 0,
    insetIn: 0.5,
  };
  const frameOf = (b: BorderSpec) => pagePlacement(trim, b, null, undefined, false, true, 0).frame;

  it('is slightly wider for two digits, never smaller than the frame radius for a corner badge', () => {
    const one = numberBadge(trim, border, frameOf(border), 7, 'right')!;
    const two = numberBadge(trim, border, frameOf(border), 12, 'right')!;
    expect(two.size).toBeGreaterThan(one.size);
    const round = { ...border, radiusPt: 72 };
    expect(numberBadge(trim, round, frameOf(round), 7, 'right')!.size).toBeGreaterThanOrEqual(1);
    expect(numberBadge(trim, { ...round, numberStyle: 'circle' }, frameOf(round), 7, 'right')!.size).toBeLessThan(1);
  });

  it('sits in the outer bottom corner on the page side', () => {
    const left = numberBadge(trim, border, frameOf(border), 2, 'left')!;
    const right = numberBadge(trim, border, frameOf(border), 3, 'right')!;
    expect(left.x).toBeCloseTo(0.5);
    expect(right.x + right.size).toBeCloseTo(7.5);
    expect(right.y + right.size).toBeCloseTo(9.5);
  });

  it.each([
    ['#ffffff', '#000000'],
    ['#000000', '#ffffff'],
  ])('a %s frame gives a %s number', (color, text) => {
    const b = { ...border, color };
    expect(numberBadge(trim, b, frameOf(b), 1, 'right')!.textColor).toBe(text);
    expect(luminance(color)).not.toBeNull();
  });

  it('is not drawn without a frame or without a number', () => {
    expect(numberBadge(trim, { ...border, enabled: false }, frameOf(border), 1, 'right')).toBeNull();
    expect(numberBadge(trim, border, frameOf(border), null, 'right')).toBeNull();
  });
});

// The back end's page tests read the same table and check it against the frame and
// the number badge the printed page draws.
interface InchBox {
  left: number;
  top: number;
  width: number;
  height: number;
}
interface GeometryCase {
  name: string;
  book: BookSketch;
  pages: {
    position: number;
    side: 'left' | 'right';
    number: number | null;
    liveBox: LiveBox;
    frame: InchBox | null;
    window: InchBox;
    badge: { left: number; top: number; size: number } | null;
  }[];
}
const table: { books: GeometryCase[] } = JSON.parse(
  readFileSync(new URL('../../../tests/support/data/page_geometry_cases.json', import.meta.url), 'utf8'),
);

describe('the page geometry shared with the back end', () => {
  const expectBox = (actual: InchBox, expected: InchBox) => {
    for (const key of ['left', 'top', 'width', 'height'] as const) expect(actual[key]).toBeCloseTo(expected[key], 5);
  };
  it.each(table.books.map((c) => [c.name, c] as const))('%s', (_, c) => {
    const book = bookOf(c.book);
    const trim = trimOf(book);
    pagesOf(book).forEach((page, i) => {
      const expected = c.pages[i];
      expect([printedPosition(book, i), pageSide(book, i), printedPageNumber(book, i)]).toEqual([
        expected.position,
        expected.side,
        expected.number,
      ]);
      const border = effectiveBorder(borderOf(book), page);
      const placed = pagePlacement(trim, border, expected.liveBox, undefined, false, true, 0);
      const frame = placed.frame;
      expect(frame !== null).toBe(expected.frame !== null);
      if (frame && expected.frame) {
        // The stroke runs along the frame's middle; its outer edge is half a stroke further out.
        const half = frame.thickness / 2;
        expectBox(
          { left: frame.x - half, top: frame.y - half, width: frame.width + frame.thickness, height: frame.height + frame.thickness },
          expected.frame,
        );
      }
      // The drawn window reaches under a stroke thicker than twice the padding.
      const under = border.enabled ? Math.max(0, border.thicknessPt / 72 / 2 - border.paddingIn) : 0;
      const box = placed.box;
      expectBox(
        {
          left: (box.left / 100) * trim.width + under,
          top: (box.top / 100) * trim.height + under,
          width: (box.width / 100) * trim.width - 2 * under,
          height: (box.height / 100) * trim.height - 2 * under,
        },
        expected.window,
      );
      const badge = numberBadge(trim, border, frame, expected.number, expected.side);
      expect(badge && { left: badge.x, top: badge.y, size: badge.size }).toEqual(
        expected.badge && {
          left: expect.closeTo(expected.badge.left, 5),
          top: expect.closeTo(expected.badge.top, 5),
          size: expect.closeTo(expected.badge.size, 5),
        },
      );
    });
  });
});
