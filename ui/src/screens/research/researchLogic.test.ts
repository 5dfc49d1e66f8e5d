import { describe, expect, it } from 'vitest';
import type { BrowserStatus, ResearchSort, SearchReport } from '../../api/commands';
import { clampPages, grouped, marketVerdict, signInUrl, stripLocation } from './researchLogic';

type Summary = SearchReport['summary'];
const summary = (over: Partial<Summary>): Summary => ({
  organic: 20,
  sponsored: 4,
  medianPrice: 7.99,
  medianReviews: 900,
  medianRating: 4.5,
  fewestReviews: 3,
  weakRivals: 0,
  ...over,
});

describe('market verdict', () => {
  it.each<[string, Partial<Summary>, ResearchSort, string | null]>([
    ['three soft targets outweigh a deep median', { weakRivals: 3, medianReviews: 900 }, 'relevance', 'open'],
    ['a thin median is open', { weakRivals: 0, medianReviews: 49 }, 'relevance', 'open'],
    ['a median of 50 is not thin', { weakRivals: 0, medianReviews: 50 }, 'relevance', 'mixed'],
    ['399 is still contestable', { weakRivals: 2, medianReviews: 399 }, 'relevance', 'mixed'],
    ['400 is crowded', { weakRivals: 2, medianReviews: 400 }, 'relevance', 'hard'],
    ['no organic listing gives none', { organic: 0, medianReviews: 0 }, 'relevance', null],
    ['another ordering gives none', { weakRivals: 5, medianReviews: 10 }, 'best-selling', null],
    ['newest gives none', { medianReviews: 900 }, 'newest-arrivals', null],
  ])('%s', (_, over, sort, verdict) => {
    expect(marketVerdict({ summary: summary(over), sort })).toBe(verdict);
  });
});

describe('result pages', () => {
  it.each<[number | null, number, number]>([
    [5, 2, 5],
    [0, 2, 1],
    [-3, 2, 1],
    [11, 2, 10],
    [3.6, 2, 4],
    [null, 7, 7],
    [Number.NaN, 7, 7],
  ])('%s (was %s) → %s', (value, old, pages) => {
    expect(clampPages(value, old)).toBe(pages);
  });
});

describe('browser strip and sign-in', () => {
  const status = (over: Partial<BrowserStatus>): BrowserStatus => ({
    running: true,
    version: 'Chromium 140',
    binary: '/usr/bin/chromium',
    port: 9222,
    profile: '/data/browser-profile',
    tabs: [],
    domain: 'www.amazon.co.uk',
    ...over,
  });
  const tab = { id: 't', title: 'Store', url: 'https://www.amazon.co.uk/s?k=cats', type: 'page', webSocketDebuggerUrl: '' };

  it('signs in on the browser status store, else the United States store', () => {
    expect(signInUrl(status({}))).toBe('https://www.amazon.co.uk/ap/signin');
    expect(signInUrl(null)).toBe('https://www.amazon.com/ap/signin');
    expect(signInUrl(status({ domain: '' }))).toBe('https://www.amazon.com/ap/signin');
  });

  it.each<[string, Partial<BrowserStatus>, string]>([
    ['a running browser shows its first tab', { tabs: [tab] }, tab.url],
    ['a running browser without tabs shows the profile', { tabs: [] }, '/data/browser-profile'],
    ['a stopped browser shows the profile, not a stale tab', { running: false, tabs: [tab] }, '/data/browser-profile'],
  ])('%s', (_, over, line) => {
    expect(stripLocation(status(over))).toBe(line);
  });
});

it('groups counts the English way in either language', () => {
  expect([0, 999, 1234, 1234567, 12.4].map(grouped)).toEqual(['0', '999', '1,234', '1,234,567', '12']);
});
