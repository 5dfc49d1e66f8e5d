import { describe, expect, it } from 'vitest';
import type { Page } from '../../preview/model';
import { candidateNumber, doneReferences, drawBlocker, printResolution } from './art';

describe('lightbox art rules', () => {
  it.each([
    [false, 'a fox', 'lightbox.addApiKey'],
    [true, '   ', 'lightbox.writePromptFirst'],
    [true, undefined, 'lightbox.writePromptFirst'],
    [true, 'a fox', null],
  ])('drawBlocker(%s, %j)', (ready, prompt, expected) => expect(drawBlocker(ready, prompt)).toBe(expected));

  it.each([
    ['b.png', ['a.png', 'b.png'], 2],
    ['c.png', ['a.png', 'b.png'], 1],
    [undefined, ['a.png'], 1],
  ])('candidateNumber(%s)', (file, list, n) => expect(candidateNumber(file, list)).toBe(n));

  it('takes at most six other done pages in book order', () => {
    const pages: Page[] = Array.from({ length: 9 }, (_, i) => ({ id: `p${i}`, name: `p${i}`, file: `${i}.png`, status: 'done' }));
    pages[2] = { ...pages[2], status: 'needs-refinement' };
    pages[3] = { ...pages[3], file: '' };
    expect(doneReferences(pages, 'p0')).toEqual(['p1', 'p4', 'p5', 'p6', 'p7', 'p8']);
    expect(doneReferences(pages, 'p5')).not.toContain('p5');
  });

  it.each([
    [2400, 3000, 8, 10, true, { dpi: 300, note: null }],
    [1500, 3000, 8, 10, true, { dpi: 188, note: 'low' }],
    [2000, 2000, 8, 8, true, { dpi: 250, note: 'upscaled' }],
    [2400, 1200, 8, 2, false, { dpi: 600, note: null }],
    [0, 100, 8, 10, true, null],
  ] as const)('printResolution(%d, %d, %d, %d, frame %s)', (w, h, W, H, frame, expected) =>
    expect(printResolution(w, h, W, H, frame)).toEqual(expected),
  );
});
