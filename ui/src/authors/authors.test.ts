import { describe, expect, it } from 'vitest';
import { clipAuthorName, pickerOptions } from './authors';

describe('author picker options', () => {
  const authors = [
    { id: '1', name: 'Anna', bookCount: 2 },
    { id: '2', name: 'Bob', bookCount: 0 },
  ];
  it.each([
    ['', ['Anna', 'Bob'], false],
    ['ANNA', ['Anna'], false],
    ['  anna ', ['Anna'], false],
    ['Ann', ['Anna'], true],
    ['Zed', [], true],
  ])('%j', (query, names, offerCreate) => {
    const options = pickerOptions(authors, query);
    expect(options.matches.map((a) => a.name)).toEqual(names);
    expect(options.offerCreate).toBe(offerCreate);
  });
});

describe('author name limit', () => {
  it('counts characters, not UTF-16 units', () => {
    const emoji = '😀'.repeat(100);
    expect(clipAuthorName(emoji)).toBe(emoji);
    expect(clipAuthorName(emoji + '😀')).toBe(emoji);
    expect(clipAuthorName('a'.repeat(101))).toBe('a'.repeat(100));
    expect(clipAuthorName('Mira')).toBe('Mira');
  });

  it('drops a typed or pasted direction control and keeps the marks', () => {
    expect(clipAuthorName('Ada \u202EInkwell 12')).toBe('Ada Inkwell 12');
    expect(clipAuthorName('\u2066قطط\u2069 2\u200F')).toBe('قطط 2\u200F');
  });
});
