import { describe, expect, it } from 'vitest';
import { edited, plainCopy } from './draft';

type Page = { id: string; name: string; mono?: { threshold: number } | null; order?: number };
type Doc = { name: string; cover: { texts: { id: string; x: number }[] }; pages: Page[]; export?: Record<string, unknown> };

const doc = (): Doc => ({
  name: 'Book',
  cover: { texts: [{ id: 'title', x: 50 }] },
  pages: [
    { id: 'p1', name: 'Owl', mono: { threshold: 10 } },
    { id: 'p2', name: 'Fox', mono: null },
    { id: 'p3', name: 'Hare' },
  ],
});

describe('edited', () => {
  it('copies only the path to a written value and never writes the base', () => {
    const base = doc();
    const before = structuredClone(base);
    const next = edited(base, (d) => void (d.pages[0].mono!.threshold = 20));
    expect(base).toEqual(before);
    expect(next.pages[0].mono).toEqual({ threshold: 20 });
    expect([next === base, next.pages === base.pages, next.pages[0] === base.pages[0]]).toEqual([false, false, false]);
    expect([next.cover === base.cover, next.pages[1] === base.pages[1], next.pages[2] === base.pages[2]]).toEqual([true, true, true]);
  });

  it.each([
    ['reads only', (d: Doc) => void d.pages.find((p) => p.id === 'p2')],
    ['writes values back unchanged', (d: Doc) => void Object.assign(d, { name: 'Book', cover: d.cover })],
    ['copies with a spread it does not keep', (d: Doc) => void { ...d.cover, more: d.pages.map((p) => ({ ...p })) }],
  ])('answers the base itself when the change %s', (_, change) => {
    const base = doc();
    expect(edited(base, change)).toBe(base);
  });

  // Each case is a form the tabs write their changes in.
  it.each([
    ['push', (d: Doc) => void d.cover.texts.push({ id: 'tag', x: 10 }), (n: Doc) => n.cover.texts.map((t) => t.id), ['title', 'tag']],
    [
      'splice and sort',
      (d: Doc) => void d.pages.splice(0, 1).concat(d.pages.sort((a, b) => b.name.localeCompare(a.name))),
      (n: Doc) => n.pages.map((p) => p.id),
      ['p3', 'p2'],
    ],
    ['length', (d: Doc) => void (d.pages.length = 1), (n: Doc) => n.pages.map((p) => p.id), ['p1']],
    ['delete', (d: Doc) => void delete d.pages[2].mono, (n: Doc) => 'mono' in n.pages[2], false],
    [
      'filter, then write the kept drafts and put the new list in',
      (d: Doc) => {
        const rest = d.pages.filter((p) => p.id !== 'p2');
        rest.forEach((p, i) => (p.order = i));
        d.pages = rest;
      },
      (n: Doc) => n.pages.map((p) => [p.id, p.order]),
      [
        ['p1', 0],
        ['p3', 1],
      ],
    ],
    [
      'a mapped list with spread copies of drafts',
      (d: Doc) => void (d.pages = d.pages.map((p) => (p.id === 'p2' ? { ...p, mono: { threshold: 5 } } : p))),
      (n: Doc) => n.pages.map((p) => p.mono ?? null),
      [{ threshold: 10 }, { threshold: 5 }, null],
    ],
    [
      'a new object holding a draft',
      (d: Doc) => void (d.export = { first: d.pages[0], lettering: d.cover }),
      (n: Doc) => n.export,
      { first: { id: 'p1', name: 'Owl', mono: { threshold: 10 } }, lettering: { texts: [{ id: 'title', x: 50 }] } },
    ],
  ])('takes %s', (_, change, read, expected) => {
    const base = doc();
    const before = structuredClone(base);
    const next = edited(base, change);
    expect(read(next)).toEqual(expected);
    expect(base).toEqual(before);
    // A draft left in the result would refuse to be cloned.
    expect(() => structuredClone(next)).not.toThrow();
  });

  it('keeps the shared parts of a reordered list', () => {
    const base = doc();
    const next = edited(base, (d) => void (d.pages = [d.pages[2], d.pages[0], d.pages[1]]));
    expect(next.pages.map((p) => p.id)).toEqual(['p3', 'p1', 'p2']);
    expect(next.pages[0]).toBe(base.pages[2]);
  });

  it('reads a draft as plain data, and refuses a write to a draft kept after the change', () => {
    let kept: Page | null = null;
    const next = edited(doc(), (d) => {
      expect(plainCopy(d.pages[0])).toEqual({ id: 'p1', name: 'Owl', mono: { threshold: 10 } });
      expect(Object.keys(d.cover)).toEqual(['texts']);
      expect(Array.isArray(d.pages)).toBe(true);
      kept = d.pages[1];
      kept.name = 'Wolf';
    });
    expect(kept!.name).toBe('Wolf');
    expect(next.pages[1].name).toBe('Wolf');
    expect(() => void (kept!.name = 'Late')).toThrow(/after its change had ended/);
  });

  it('leaves the base whole when the change throws', () => {
    const base = doc();
    expect(() =>
      edited(base, (d) => {
        d.name = 'Half';
        throw new Error('refused');
      }),
    ).toThrow('refused');
    expect(base.name).toBe('Book');
  });
});
