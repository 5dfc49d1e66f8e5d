import { describe, expect, it } from 'vitest';
import type { FontFile } from '../api/commands';
import { FontPreviewCache, categoryKey, rowWeight } from './fontPreview';

function deferredFetches() {
  const calls: { family: string; weight: number; settle: (font: FontFile) => void }[] = [];
  const cache = new FontPreviewCache({
    fetch: (_id, family, weight) => new Promise((resolve) => calls.push({ family, weight, settle: resolve })),
    register: async () => undefined,
  });
  return { calls, cache };
}
const ok = (family: string): FontFile => ({ family, weight: 400, file: `/fonts/${family}.ttf`, error: null });
const tick = () => new Promise((r) => setTimeout(r, 0));

describe('FontPreviewCache', () => {
  it('runs at most two fetches, the rest in the order asked', async () => {
    const { calls, cache } = deferredFetches();
    const families = ['A', 'B', 'C', 'D', 'E'];
    const done = families.map((f) => cache.load('book', f, 400));
    expect(calls.map((c) => c.family)).toEqual(['A', 'B']);
    calls[1].settle(ok('B'));
    await tick();
    expect(calls.map((c) => c.family)).toEqual(['A', 'B', 'C']);
    expect(cache.running).toBe(2);
    calls[0].settle(ok('A'));
    calls[2].settle(ok('C'));
    await tick();
    expect(calls.map((c) => c.family)).toEqual(['A', 'B', 'C', 'D', 'E']);
    calls[3].settle(ok('D'));
    calls[4].settle(ok('E'));
    await Promise.all(done);
    expect(cache.running).toBe(0);
  });

  it('fetches a face once per book, and again after a failure', async () => {
    const { calls, cache } = deferredFetches();
    const first = cache.load('book', 'A', 700);
    expect(cache.load('book', 'A', 700)).toBe(first);
    cache.load('other', 'A', 700);
    expect(calls).toHaveLength(2);
    calls[0].settle({ family: 'A', weight: 700, file: '', error: null });
    await expect(first).rejects.toThrow('Font unavailable');
    await tick();
    cache.load('book', 'A', 700);
    expect(calls).toHaveLength(3);
  });
});

describe('row weight and category', () => {
  it.each([
    [['700'], 700],
    [[], 400],
    [undefined, 400],
    [['300', '400', '700'], 400],
  ])('weights %j preview at %d', (weights, out) => expect(rowWeight(weights)).toBe(out));

  it.each([
    ['SANS_SERIF', 'font.category.sans-serif', 'sans-serif'],
    ['Handwriting', 'font.category.handwriting', 'handwriting'],
    ['Blackletter  Gothic', null, 'blackletter-gothic'],
  ])('%s', (category, key, text) => expect(categoryKey(category)).toEqual({ key, text }));
});
