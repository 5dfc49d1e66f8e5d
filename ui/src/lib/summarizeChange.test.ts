import { describe, expect, it } from 'vitest';
import { summarizeChange, summarizeSteps } from './summarizeChange';

const page = (id: string, name: string, extra: object = {}) => ({ id, name, prompt: '', ...extra });
const doc = (over: object = {}) => ({
  id: 'b',
  name: 'Book',
  paper: 'white',
  updatedAt: 't1',
  pages: [page('1', 'Cat'), page('2', 'Fox')],
  trash: [],
  ...over,
});

describe('summarizeChange', () => {
  it.each([
    ['identical', doc(), doc(), null],
    ['only updatedAt', doc(), doc({ updatedAt: 't2' }), null],
    ['only trash', doc(), doc({ trash: [{ page: page('9', 'Old') }] }), null],
    ['paper', doc(), doc({ paper: 'cream' }), 'paper: "white" → "cream"'],
    ['one removed', doc(), doc({ pages: [page('2', 'Fox')] }), 'removed "Cat"'],
    ['two removed', doc({ pages: [page('1', 'A'), page('2', 'B'), page('3', 'C')] }), doc({ pages: [page('3', 'C')] }), 'removed 2 pages'],
    [
      'two removed and the paper',
      doc({ pages: [page('1', 'A'), page('2', 'B'), page('3', 'C')] }),
      doc({ paper: 'cream', pages: [page('3', 'C')] }),
      'removed 2 pages (+1 more)',
    ],
    ['added', doc(), doc({ pages: [page('1', 'Cat'), page('2', 'Fox'), page('3', 'Owl')] }), 'added "Owl"'],
    ['swapped', doc(), doc({ pages: [page('2', 'Fox'), page('1', 'Cat', { prompt: 'changed' })] }), 'reordered pages'],
    ['ignored metrics', doc(), doc({ pages: [page('1', 'Cat', { metrics: { w: 1 } }), page('2', 'Fox')] }), null],
    ['list grows', doc({ keywords: ['a', 'b'] }), doc({ keywords: ['a', 'b', 'c'] }), 'keywords: 2 → 3 items'],
    ['nested', doc({ pdf: { blankPageBetween: true } }), doc({ pdf: { blankPageBetween: false } }), 'pdf.blankPageBetween: true → false'],
    ['new key', doc(), doc({ subtitle: 'x' }), 'subtitle: null → "x"'],
  ])('%s', (_name, before, after, line) => expect(summarizeChange(before, after)).toBe(line));

  it("counts the pages an action's steps removed or added together", () => {
    const [a, b, c] = [page('1', 'A'), page('2', 'B'), page('3', 'C')];
    const removals = [
      { before: doc({ pages: [a, b, c] }), after: doc({ pages: [b, c] }) },
      { before: doc({ pages: [b, c] }), after: doc({ pages: [c] }) },
      { before: doc({ pages: [c] }), after: doc({ pages: [] }) },
    ];
    expect(summarizeSteps(removals)).toBe('removed 3 pages');
    expect(summarizeSteps(removals.slice(0, 1))).toBe('removed "A"');
    expect(
      summarizeSteps([
        { before: doc({ pages: [a] }), after: doc({ pages: [a, b], paper: 'cream' }) },
        { before: doc({ pages: [a, b] }), after: doc({ pages: [a, b, c] }) },
      ]),
    ).toBe('added 2 pages (+1 more)');
    expect(summarizeSteps([])).toBeNull();
  });

  it('names the changed page and cuts long texts to 70 code points', () => {
    const long = '🦊'.repeat(80);
    const line = summarizeChange(doc(), doc({ pages: [page('1', 'Cat'), page('2', 'Fox', { prompt: long })] }));
    expect(line).toBe(`pages[2] Fox.prompt: "" → "${'🦊'.repeat(70)}"…`);
  });

  it('stops collecting at 40 lines', () => {
    const before: Record<string, unknown> = { id: 'b', pages: [] };
    const after: Record<string, unknown> = { id: 'b', pages: [] };
    for (let i = 0; i < 60; i++) {
      before[`k${i}`] = 0;
      after[`k${i}`] = 1;
    }
    expect(summarizeChange(before, after)).toBe('k0: 0 → 1 (+39 more)');
  });
});
