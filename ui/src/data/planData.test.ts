import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { categoryList, isPlacement, loadCatalogueText, loadSchemaText, searchCategories } from './planData';

const asset = (name: string) => readFileSync(new URL(`../../../assets/${name}`, import.meta.url), 'utf8');

describe('plan data', () => {
  it('carries the back end files byte for byte', async () => {
    expect(await loadSchemaText()).toBe(asset('planning/book-plan.schema.json'));
    expect(await loadCatalogueText()).toBe(asset('kdp/kdp-categories-paperback.json'));
  });

  const catalogue = {
    navigation: [
      { path: 'Arts', nodeId: '1' },
      { path: 'Arts > Crafts', nodeId: '2' },
    ],
    placements: [
      { path: 'Arts > Crafts > Knitting', nodeId: '7' },
      { path: 'Arts > Drawing', nodeId: '7' },
    ],
  };
  const records = categoryList(catalogue);

  it('derives the ancestors of every placement from the navigation', () => {
    expect(records).toEqual([
      { path: 'Arts > Crafts > Knitting', nodeId: '7', navigationIds: ['1', '2'] },
      { path: 'Arts > Drawing', nodeId: '7', navigationIds: ['1'] },
    ]);
  });

  it.each([
    ['  crafts   KNIT ', ['Arts > Crafts > Knitting']],
    ['arts', ['Arts > Crafts > Knitting', 'Arts > Drawing']],
    ['arts painting', []],
  ])('search %j', (query, paths) => expect(searchCategories(records, query).map((r) => r.path)).toEqual(paths));

  it.each([
    ['Arts > Drawing', true],
    ['arts > drawing', false],
    ['Arts > Crafts', false],
  ])('isPlacement(%j)', (path, expected) => expect(isPlacement(records, path)).toBe(expected));

  it('every ancestor of a real placement is a navigation entry', async () => {
    const real = JSON.parse(await loadCatalogueText());
    const list = categoryList(real);
    expect(list.length).toBe(real.placements.length);
    const navigation = new Set(real.navigation.map((n: { path: string }) => n.path));
    for (const r of list) {
      const names = r.path.split(' > ');
      for (let k = 1; k < names.length; k++) expect(navigation.has(names.slice(0, k).join(' > '))).toBe(true);
      expect(navigation.has(r.path)).toBe(false);
    }
  });
});
