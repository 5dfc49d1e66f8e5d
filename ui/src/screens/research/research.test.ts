import { describe, expect, it, vi } from 'vitest';
import type { IdeaReport, ProductReport, SearchReport } from '../../api/commands';
import type { Step } from '../../api/generated/records';
import { fallbackMarketNote, ideaSeed, matchingSearch, referencePictures, searchSeed, type SeedCalls } from './seeds';
import { groupSteps, mergeStep } from '../../lib/toolSteps';
import { runSeconds, shortTime, stepState } from './trail';

const search = (query: string) => ({ query }) as SearchReport;
const idea = {
  topic: 'Ocean animals',
  title: 'Under the Sea Coloring Book',
  audience: 'kids 4-8',
  designCount: 0,
  query: 'ocean coloring book',
  evidence: 'Median 38 reviews across 40 listings',
  risk: 'Two best sellers hold the top slots',
};
const ideas = { ideas: [idea] } as unknown as IdeaReport;
const details = [{ asin: 'B0TEST0001' }] as ProductReport[];

function calls(over: Partial<Record<keyof SeedCalls, () => Promise<unknown>>> = {}) {
  return {
    researchBrief: vi.fn(over.researchBrief ?? (async () => 'search brief')),
    ideaBrief: vi.fn(over.ideaBrief ?? (async () => 'idea brief')),
    ideaReferences: vi.fn(
      over.ideaReferences ??
        (async () => [
          { path: '/refs/p1.jpg', kind: 'page' },
          { path: '/refs/c1.jpg', kind: 'cover' },
          { path: '/refs/p2.jpg', kind: 'page' },
        ]),
    ),
  } as unknown as SeedCalls & Record<keyof SeedCalls, ReturnType<typeof vi.fn>>;
}

describe('the search behind an idea', () => {
  it.each([
    ['ocean coloring book', true],
    ['  Ocean Coloring BOOK ', true],
    ['ocean coloring books', false],
  ])('%j matches: %s', (query, matches) => {
    const report = search(query);
    expect(matchingSearch(report, idea)).toBe(matches ? report : null);
  });
  it('is none without a shown report', () => expect(matchingSearch(null, idea)).toBeNull());
});

describe('fallback market note', () => {
  it('carries the evidence and the risk', () => {
    expect(fallbackMarketNote(idea).split('\n')).toEqual([
      'Market note from an automated Amazon check of "ocean coloring book":',
      'Median 38 reviews across 40 listings',
      'Risk: Two best sellers hold the top slots',
      '',
      'Fit this market rather than copying it: match the length and price it expects, then pick a',
      'subject the existing titles do not already own.',
    ]);
  });
  it('leaves out the lines of an empty evidence and risk', () => {
    expect(fallbackMarketNote({ ...idea, evidence: '', risk: '' }).split('\n')).toEqual([
      'Market note from an automated Amazon check of "ocean coloring book":',
      '',
      'Fit this market rather than copying it: match the length and price it expects, then pick a',
      'subject the existing titles do not already own.',
    ]);
  });
});

describe('seed of an idea', () => {
  const shown = { report: null, details: [], ideas };

  it('takes the brief of a matching search report and the run pictures, covers first', async () => {
    const c = calls();
    const seed = await ideaSeed(idea, { report: search(' OCEAN coloring book'), details, ideas }, c);
    expect(c.researchBrief).toHaveBeenCalledWith(expect.objectContaining({ query: ' OCEAN coloring book' }), details);
    expect(c.ideaBrief).not.toHaveBeenCalled();
    expect(c.ideaReferences).toHaveBeenCalledWith(ideas);
    expect(seed).toEqual({
      topic: 'Ocean animals',
      audience: 'kids 4-8',
      designCount: 24,
      market: 'search brief',
      references: ['/refs/c1.jpg', '/refs/p1.jpg', '/refs/p2.jpg'],
      coverReferences: 1,
    });
  });

  it.each([
    ['an idea brief when the shown search is another one', { report: search('dinosaurs') }, {}, 'idea brief', 3],
    ['the fallback for an empty brief', {}, { ideaBrief: () => Promise.resolve('  ') }, 'fallback', 3],
    ['the brief without pictures when the pictures fail', {}, { ideaReferences: () => Promise.reject(new Error('x')) }, 'idea brief', 0],
    ['the fallback and no pictures when the brief fails', {}, { ideaBrief: () => Promise.reject(new Error('x')) }, 'fallback', 0],
    ['the fallback with no ideas shown', { ideas: null }, {}, 'fallback', 0],
  ] as const)('gives %s', async (_, overShown, overCalls, market, pictures) => {
    const seed = await ideaSeed(idea, { ...shown, ...overShown }, calls(overCalls));
    expect(seed.market).toBe(market === 'fallback' ? fallbackMarketNote(idea) : market);
    expect(seed.references).toHaveLength(pictures);
  });

  it('keeps a design count above 0 and the topic, else the title', async () => {
    const seed = await ideaSeed({ ...idea, topic: '', designCount: 30 }, { ...shown, ideas: null }, calls());
    expect([seed.topic, seed.designCount]).toEqual(['Under the Sea Coloring Book', 30]);
  });

  it('reads only picture entries of the references reply', () => {
    expect(referencePictures([{ path: '/a.jpg', kind: 'cover' }, { path: '' }, 'x', null, { path: '/b.jpg' }])).toEqual([
      { path: '/a.jpg', kind: 'cover' },
      { path: '/b.jpg', kind: 'page' },
    ]);
  });
});

describe('seed of a search report', () => {
  it('carries the words and the brief with a design count of 0', async () => {
    expect(await searchSeed(search('ocean coloring book'), details, calls())).toEqual({
      topic: 'ocean coloring book',
      audience: '',
      designCount: 0,
      market: 'search brief',
      references: [],
      coverReferences: 0,
    });
  });
  it('gives no seed when the brief fails', async () => {
    await expect(searchSeed(search('x'), [], calls({ researchBrief: () => Promise.reject(new Error('no brief')) }))).rejects.toThrow(
      'no brief',
    );
  });
});

describe('agent trail', () => {
  const step = (round: number, tool: string, args: string, outcome = '', ok = false, thinking = ''): Step => ({
    round,
    thinking,
    tool,
    args,
    outcome,
    ok,
  });

  it('turns a running call into its outcome, and appends any other call', () => {
    let steps = mergeStep([], step(1, 'amazon_search', '{"query":"owls"}', '', false, 'Start broad'));
    steps = mergeStep(steps, step(1, 'amazon_search', '{"query":"owls"}', '20 hits', true));
    expect(steps).toHaveLength(1);
    expect(stepState(steps[0])).toBe('ok');
    steps = mergeStep(steps, step(1, 'amazon_search', '{"query":"bats"}'));
    expect(stepState(steps[1])).toBe('running');
    steps = mergeStep(steps, step(1, 'amazon_search', '{"query":"bats"}', 'blocked', false));
    expect(steps.map(stepState)).toEqual(['ok', 'failed']);
    steps = mergeStep(steps, step(2, 'amazon_search', '{"query":"bats"}'));
    expect(steps).toHaveLength(3);
  });

  it('groups consecutive steps of a round; a round seen again starts a new group', () => {
    const groups = groupSteps([step(1, 'a', '1', 'x', true, 'Think'), step(1, 'a', '2'), step(2, 'b', ''), step(1, 'c', '')]);
    expect(groups.map((g) => [g.round, g.thinking, g.steps.length])).toEqual([
      [1, 'Think', 2],
      [2, '', 1],
      [1, '', 1],
    ]);
  });

  it.each([
    [65400, 65],
    [500, 1],
    [0, 0],
  ])('%d ms shows %d seconds', (ms, seconds) => expect(runSeconds(ms)).toBe(seconds));

  it('shows a stored time to the minute with a blank for the "T"', () =>
    expect(shortTime('2026-12-15T04:12:09Z')).toBe('2026-12-15 04:12'));
});
