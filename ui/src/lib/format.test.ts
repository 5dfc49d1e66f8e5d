import { describe, expect, it } from 'vitest';
import { commitNumber, formatBytes, formatUsd, parseHexColour, snap } from './format';
import { interiorPageEstimate, trimLabel } from './bookSetup';
import { chatGptAddress } from './files';

describe('formatBytes', () => {
  it.each([
    [0, '0 B'],
    [1023, '1023 B'],
    [1024, '1 KB'],
    [1536, '2 KB'],
    [1048575, '1024 KB'],
    [1048576, '1.0 MB'],
    [1572864, '1.5 MB'],
  ])('%d → %s', (n, text) => expect(formatBytes(n)).toBe(text));
});

describe('formatUsd', () => {
  it.each([
    [0, '$0.00'],
    [0.0042, '$0.0042'],
    [0.009, '$0.0090'],
    [0.01, '$0.01'],
    [1.5, '$1.50'],
    [12.345, '$12.35'],
  ])('%d → %s', (x, text) => expect(formatUsd(x)).toBe(text));
});

describe('snap', () => {
  it.each([
    [0.3 + 10 * 0.05, 0, 1, 0.05, 0.8],
    [0.30000000000000004, 0, 1, 0.1, 0.3],
    [1.2, 0, 1, 0.05, 1],
    [-3, 0, 1, 0.05, 0],
    [0.55, 0, 1, 0.05, 0.55],
    [7.4, 1, 200, 1, 7],
  ])('snap(%d) in [%d, %d] step %d → %d', (v, min, max, step, out) => expect(snap(v, min, max, step)).toBe(out));
});

describe('commitNumber', () => {
  const range = { min: 1, max: 200 };
  it.each([
    ['500', range, 200],
    ['0', range, 1],
    [' 42 ', range, 42],
    ['abc', range, undefined],
    ['', range, undefined],
    ['', { ...range, nullable: true }, null],
    ['Infinity', range, undefined],
    ['2.5', range, 2.5],
    ['450.5', { min: 100, max: 900, integer: true }, 451],
    ['450.4', { min: 100, max: 900, integer: true }, 450],
    ['199.6', { ...range, integer: true }, 200],
    ['200.7', { ...range, integer: true }, 200],
    ['0.4', { ...range, integer: true, nullable: true }, 1],
  ] as const)('%j → %s', (text, options, out) => expect(commitNumber(text, options)).toBe(out));
});

describe('parseHexColour', () => {
  it.each([
    ['ABCDEF', '#abcdef'],
    [' #12ab3C ', '#12ab3c'],
    ['#abc', null],
    ['ghijkl', null],
  ])('%s → %s', (text, out) => expect(parseHexColour(text)).toBe(out));
});

describe('book setup', () => {
  it.each([
    [10, true, 20],
    [12, true, 24],
    [11, true, 22],
    [13, false, 14],
    [3, true, 6],
    [0, true, 0],
  ])('%d designs, blanks %s → %d pages', (designs, blanks, pages) => expect(interiorPageEstimate(designs, blanks)).toBe(pages));
  it('labels listed trims and calls the rest custom', () => {
    expect(trimLabel({ width: 8.27, height: 11.69 })).toBe('8.27 x 11.69" (A4)');
    expect(trimLabel({ width: 8.5, height: 9 })).toBe('custom');
  });
});

describe('chatGptAddress', () => {
  it('URL-encodes the prompt as the value of q, after the temporary-chat flag', () => {
    expect(chatGptAddress('a b&c\nd', true)).toBe('https://chatgpt.com/?temporary-chat=true&q=a%20b%26c%0Ad');
    expect(chatGptAddress('x', false)).toBe('https://chatgpt.com/?q=x');
  });
});
