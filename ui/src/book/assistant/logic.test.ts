import { describe, expect, it } from 'vitest';
import type { AgentStep } from '../../api/generated/records';
import { contextRatio, contextUsed, dollars, emptyAgentMessage, exchanges, gaugeBar, gaugePercent, miniMarkdown, shownArgs } from './logic';
import { groupSteps, mergeStep } from '../../lib/toolSteps';

const step = (round: number, tool: string, args: string, outcome = '', thinking = ''): AgentStep => ({
  round,
  thinking,
  tool,
  args,
  outcome,
  ok: outcome !== '',
  effect: 'read',
  changed: [],
  quotedUsd: 0,
});

describe('live steps', () => {
  it('replaces a running call with its outcome and appends anything else', () => {
    const running = [step(1, 'book_overview', '{}')];
    expect(mergeStep(running, step(1, 'book_overview', '{}', '3 pages'))).toEqual([step(1, 'book_overview', '{}', '3 pages')]);
    for (const other of [step(2, 'book_overview', '{}'), step(1, 'page_prompt', '{}'), step(1, 'book_overview', '{"a":1}')])
      expect(mergeStep(running, other)).toEqual([running[0], other]);
    expect(mergeStep([], running[0])).toEqual(running);
  });

  it('groups consecutive steps of a round under the thinking of the first', () => {
    const groups = groupSteps([step(1, 'a', '', 'x', 'look first'), step(1, 'b', '', 'x', 'ignored'), step(2, 'c', ''), step(1, 'd', '')]);
    expect(groups.map((g) => [g.round, g.thinking, g.steps.map((s) => s.tool).join('')])).toEqual([
      [1, 'look first', 'ab'],
      [2, '', 'c'],
      [1, '', 'd'],
    ]);
  });

  it('cuts arguments past 160 characters', () => {
    expect(shownArgs('a'.repeat(160))).toBe('a'.repeat(160));
    expect(shownArgs('b'.repeat(200))).toBe(`${'b'.repeat(160)}…`);
  });
});

describe('context use', () => {
  const message = (contextTokens: number) => ({ ...emptyAgentMessage, contextTokens });
  it('takes the last message that counted tokens', () => {
    expect(contextUsed([message(500), message(900), message(0)])).toBe(900);
    expect(contextUsed([])).toBe(0);
  });

  it.each([
    // used, window, ratio, bar width, red, percent
    [60_000, 100_000, 0.6, 60, false, '60'],
    [80_000, 100_000, 0.8, 80, true, '80'],
    [150_000, 100_000, 1.5, 100, true, '100'],
    [500, 100_000, 0.005, 1.5, false, '<1'],
    [0, 100_000, 0, 0, false, '0'],
    [1000, 0, 0, 0, false, '<1'],
  ])('%i of %i', (used, window, ratio, width, red, percent) => {
    expect(contextRatio(used, window)).toBeCloseTo(ratio);
    expect(gaugeBar(used, window)).toEqual({ width, red });
    expect(gaugePercent(used, window)).toBe(percent);
  });

  it('counts exchanges as pairs of messages', () => {
    expect([0, 1, 2, 5].map(exchanges)).toEqual([0, 0, 1, 2]);
  });
});

describe('reply markup', () => {
  it.each([
    ['## Plan', 'heading', [{ kind: 'text', text: 'Plan' }]],
    ['##### Five', 'paragraph', [{ kind: 'text', text: '##### Five' }]],
    ['  - one', 'item', [{ kind: 'text', text: 'one' }]],
    ['• dot', 'item', [{ kind: 'text', text: 'dot' }]],
    ['2) second', 'item', [{ kind: 'text', text: 'second' }]],
    ['10. tenth', 'item', [{ kind: 'text', text: 'tenth' }]],
    ['-no space', 'paragraph', [{ kind: 'text', text: '-no space' }]],
    [
      'Set **inkDarkness** to `80` now',
      'paragraph',
      [
        { kind: 'text', text: 'Set ' },
        { kind: 'bold', text: 'inkDarkness' },
        { kind: 'text', text: ' to ' },
        { kind: 'code', text: '80' },
        { kind: 'text', text: ' now' },
      ],
    ],
    ['a **b*c** d', 'paragraph', [{ kind: 'text', text: 'a **b*c** d' }]],
  ])('%s', (line, kind, spans) => {
    expect(miniMarkdown(line)).toEqual([{ kind, spans }]);
  });

  it('skips blank lines', () => {
    expect(miniMarkdown('one\n\n   \ntwo  ').map((b) => b.spans[0].text)).toEqual(['one', 'two']);
  });
});

it('writes costs in cents without rounding a small one to nothing', () => {
  expect([0, 0.004, 0.039, 0.12, 1.5].map(dollars)).toEqual(['$0.00', '<$0.01', '$0.04', '$0.12', '$1.50']);
});
