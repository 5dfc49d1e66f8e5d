import { describe, expect, it } from 'vitest';
import type { CostEstimate } from '../../api/commands';
import { pageOf } from '../../api/testRecords';
import type { Page } from '../../preview/model';
import { batchState, costFigures, providerInForce, runPages, runRequests } from './run';

const page = (id: string, over: Partial<Page> = {}): Page => pageOf({ id, name: id, prompt: `draw ${id}`, ...over });
const book: Page[] = [
  page('a'),
  page('b', { file: 'b.png', status: 'needs-refinement' }),
  page('c', { prompt: '   ' }),
  page('d', { file: 'd.png', status: 'needs-refinement' }),
  page('e', { file: 'e.png', status: 'done' }),
  page('f', { file: 'f.png', status: 'needs-refinement' }),
  page('g', { prompt: '', file: 'g.png', status: 'needs-refinement' }),
  page('h'),
];

describe('runPages', () => {
  it.each([
    ['undrawn', null, [], ['a', 'h']],
    ['needs-work', 2, [], ['b', 'd']],
    ['needs-work', null, [], ['b', 'd', 'f']],
    ['selected', null, ['c', 'e', 'h'], ['e', 'h']],
    ['all', null, [], ['a', 'b', 'd', 'e', 'f', 'h']],
    ['all', 1, [], ['a']],
  ] as const)('%s limit %s selected %j', (scope, limit, selected, ids) => {
    expect(runPages(book, scope, limit, selected).map((p) => p.id)).toEqual(ids);
  });
});

describe('runRequests and the provider', () => {
  it.each([
    ['provider', { command: 'generate_page_image', args: { id: 'bk', pageId: 'a' } }],
    ['chat-app', { command: 'generate_page_via_chat', args: { id: 'bk', pageId: 'a' } }],
    ['cindral', { command: 'generate_page_image', args: { id: 'bk', pageId: 'a', cindralProvider: 'gemini' } }],
  ] as const)('%s', (source, request) => {
    expect(runRequests('bk', [page('a')], source, 'gemini')).toEqual([request]);
  });

  it.each([
    [[{ cindralProvider: 'gemini' as const }], 'chatgpt', 'chatgpt', 'gemini'],
    [[], 'gemini', 'chatgpt', 'gemini'],
    [[], null, 'gemini', 'gemini'],
    [[], null, null, 'chatgpt'],
  ])('jobs %j, run %s, setting %s → %s', (jobs, run, setting, expected) => {
    expect(providerInForce(jobs, run, setting)).toBe(expected);
  });
});

describe('batchState', () => {
  const batch = { total: 5, done: 5, active: 0, completed: 2, failed: 2, cancelled: 0, interrupted: 1 };
  it('names a finished batch with its problems', () => {
    expect(batchState(batch, false)).toEqual({
      state: 'pages.batchFinished',
      problems: [
        ['pages.failedCount', 2],
        ['pages.interruptedCount', 1],
      ],
    });
  });
  it.each([
    [{ ...batch, failed: 0, interrupted: 0 }, false, 'pages.batchCompleted'],
    [{ ...batch, active: 1, done: 4 }, false, 'pages.batchDrawing'],
    [{ ...batch, active: 1 }, true, 'pages.stopping'],
  ])('%j stopping %s → %s', (b, stopping, state) => expect(batchState(b, stopping).state).toBe(state));
});

describe('costFigures', () => {
  const estimate: CostEstimate = {
    model: 'm',
    provider: 'open-ai',
    quality: 'high',
    width: 1024,
    height: 1536,
    perImageUsd: 0.2,
    count: 10,
    totalUsd: 2,
    remaining: 8,
    spentUsd: 0.5,
    imagesDrawn: 2,
    sizePriced: true,
    clamped: true,
  };
  it('adds spent and left, and warns only for priced high quality', () => {
    const f = costFigures(estimate, 3)!;
    for (const [value, expected] of [
      [f.thisRun, 0.6],
      [f.left, 1.6],
      [f.bookTotal, 2.1],
      [f.mediumTotal, 0.4],
    ])
      expect(value).toBeCloseTo(expected, 9);
    expect([f.highQualityWarning, f.clampedNote]).toEqual([true, true]);
    expect(costFigures({ ...estimate, quality: 'medium' }, 3)!.highQualityWarning).toBe(false);
    expect(costFigures({ ...estimate, sizePriced: false }, 3)!.clampedNote).toBe(false);
  });
  it('gives no figures when a price came back as null', () => {
    expect(costFigures({ ...estimate, perImageUsd: null }, 3)).toBeNull();
    expect(costFigures({ ...estimate, spentUsd: null }, 3)).toBeNull();
  });
});
