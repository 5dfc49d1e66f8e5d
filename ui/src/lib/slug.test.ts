import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { fileSlug } from './slug';

// The back end's slug tests read the same table.
const cases: { title: string; slug: string; why: string }[] = JSON.parse(
  readFileSync(new URL('../../../tests/support/data/slug_cases.json', import.meta.url), 'utf8'),
);

describe('fileSlug', () => {
  it.each(cases.map((c) => [c.why, c.title, c.slug]))('%s', (_, title, slug) => {
    expect(fileSlug(title)).toBe(slug);
  });
});
