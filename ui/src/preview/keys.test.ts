import { describe, expect, it } from 'vitest';
import { defaults } from '../api/generated/records';
import { bookOf, type BookSketch } from '../api/testRecords';
import type { Project } from '../api/types';
import { coverKey, monoPreviewKey, samplesKey } from './keys';
import type { Page } from './model';
import { artVersion, pagePicturesKey } from './support';

const book = (extra: BookSketch = {}): Project =>
  bookOf({
    mono: { threshold: 128, dotSize: 2 },
    pdf: { background: '#ffffff' },
    pages: [
      { id: 'a', name: 'A', file: 'a.png', prompt: 'cat' },
      { id: 'c', name: 'C', file: 'c.png', mono: { ...defaults.MonoOptions, threshold: 90 } },
    ],
    ...extra,
  });
const withPage = (doc: Project, id: string, fields: Partial<Page>): Project => ({
  ...doc,
  pages: doc.pages.map((p) => (p.id === id ? { ...p, ...fields } : p)),
});
const ink = { x: 0, y: 0, width: 1, height: 1 };

describe('change keys', () => {
  it('the pictures key ignores a prompt, and follows a new file and tracing', () => {
    const base = pagePicturesKey(book());
    expect(pagePicturesKey(withPage(book(), 'a', { prompt: 'dog' }))).toBe(base);
    expect(pagePicturesKey(withPage(book(), 'a', { file: 'a2.png' }))).not.toBe(base);
    expect(pagePicturesKey(withPage(book(), 'a', { monoProcessed: true }))).toBe(base.replace('a:a.png:0', 'a:a.png:1'));
    expect(pagePicturesKey(null)).toBe('none');
  });

  it('the pictures key follows a file rewritten under its name (its measured size or ink)', () => {
    const measured = withPage(book(), 'a', { metrics: { width: 100, height: 120, ink } });
    expect(pagePicturesKey(measured)).not.toBe(pagePicturesKey(book()));
    expect(pagePicturesKey(withPage(book(), 'a', { metrics: { width: 240, height: 300, ink } }))).not.toBe(pagePicturesKey(measured));
    expect(artVersion({ metrics: null })).toBe('');
  });

  it("the monochrome key follows the book's options for a page without its own, and no other page's", () => {
    const base = monoPreviewKey(book(), 'a');
    expect(base).toBe('a|a.png|#ffffff|128|auto|2.2|0.00002|#e4e4e7|true|dots|0.004|2|#444444');
    expect(monoPreviewKey(book({ mono: { threshold: 140, dotSize: 2 } }), 'a')).not.toBe(base);
    expect(monoPreviewKey(withPage(book(), 'c', { mono: { ...defaults.MonoOptions, threshold: 10 } }), 'a')).toBe(base);
    expect(monoPreviewKey(book(), 'gone').split('|')[1]).toBe('-');
    expect(monoPreviewKey(book(), null)).toBe('none');
  });

  it('the samples key leaves out pages that are gone, and the cover key carries it', () => {
    const cover: BookSketch['cover'] = {
      layout: 'full-wrap',
      samples: { ...defaults.CoverSpec.samples, enabled: true, pages: ['a', 'gone'], rows: 2 },
    };
    const key = samplesKey(book({ cover }));
    expect(key).toContain('a,a.png,false,false,-,-,-');
    expect(key).not.toContain('gone');
    expect(samplesKey(book({ cover: { samples: { ...defaults.CoverSpec.samples, pages: ['a'] } } }))).toBe('no-samples');
    expect(coverKey(book({ cover })).endsWith(key)).toBe(true);
    expect(coverKey(withPage(book({ cover }), 'c', { skipBlankAfter: true }))).not.toBe(coverKey(book({ cover })));
    expect(coverKey(null)).toBe('unsaved');
  });
});
