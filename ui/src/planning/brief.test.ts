import { describe, expect, it } from 'vitest';
import type { Style } from '../api/commands';
import type { ArtMode } from '../api/generated/records';
import { addReferences, designCountOf, jsonOrNull, makeBookSeed, pasteStyle, removeReference } from './brief';

const style = (id: string, name: string, artMode: ArtMode = 'line-art'): Style => ({
  id,
  name,
  artMode,
  prompt: `${name} look`,
  builtin: true,
});
const library = [style('a', 'Bold & easy'), style('b', 'Mandala', 'monochrome')];

describe('pasteStyle', () => {
  it.each([
    ['bold & easy', { kind: 'library', id: 'a' }],
    ['  BOLD & EASY\nmore text', { kind: 'library', id: 'a' }],
    ['my favourite mandala set', { kind: 'library', id: 'b' }],
    ['Custom style (greyscale): zig-zag moon tiles', { kind: 'custom', look: 'zig-zag moon tiles', artMode: 'grayscale' }],
    ['custom style (Line art)\n  thick outlines ', { kind: 'custom', look: 'thick outlines', artMode: 'line-art' }],
    ['CUSTOM STYLE (monochrome) solid shapes', { kind: 'custom', look: 'solid shapes', artMode: 'monochrome' }],
    ['soft watercolour washes', { kind: 'custom', look: 'soft watercolour washes', artMode: 'color' }],
    ['Custom style (grayscale):   ', { kind: 'empty' }],
    ['   ', { kind: 'empty' }],
  ])('%j', (text, expected) => {
    const found = pasteStyle(text, library, 'color');
    if (found.kind === 'library') expect({ kind: found.kind, id: found.style.id }).toEqual(expected);
    else expect(found).toEqual(expected);
  });
});

describe('brief helpers', () => {
  it.each([
    ['  {"title": 1} ', '{"title": 1}'],
    ['plain prose answer', null],
    ['', null],
  ])('jsonOrNull(%j)', (text, expected) => expect(jsonOrNull(text)).toBe(expected));

  it.each([
    [0, 1],
    [12.5, 13],
    [12.49, 12],
    [500, 200],
  ])('designCountOf(%d) = %d', (value, expected) => expect(designCountOf(value)).toBe(expected));

  it('puts covers in front and keeps the cover count when removing', () => {
    let refs = addReferences({ references: ['p1', 'p2', 'p3'], coverReferences: 0 }, ['c1', 'c2'], true);
    expect(refs).toEqual({ references: ['c1', 'c2', 'p1', 'p2', 'p3'], coverReferences: 2 });
    refs = addReferences(refs, ['p4'], false);
    expect(refs.references.at(-1)).toBe('p4');
    expect(removeReference(refs, 1)).toEqual({ references: ['c1', 'p1', 'p2', 'p3', 'p4'], coverReferences: 1 });
    expect(removeReference(refs, 3).coverReferences).toBe(2);
  });
});

describe('makeBookSeed', () => {
  it('puts cover references first and fills the defaults', () => {
    const seed = makeBookSeed({ title: 'Owls', audience: 'kids', designCount: 0 }, 'market', [
      { path: '/p1', kind: 'page' },
      { path: '/c1', kind: 'cover' },
      { path: '/p2', kind: 'page' },
      { path: '/c2', kind: 'cover' },
    ]);
    expect(seed).toEqual({
      topic: 'Owls',
      audience: 'kids',
      designCount: 24,
      market: 'market',
      references: ['/c1', '/c2', '/p1', '/p2'],
      coverReferences: 2,
    });
  });
});
