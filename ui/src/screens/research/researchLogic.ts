// The research screen's rules that need no drawing: the market verdict, the
// sign-in address, the department and ordering lists and the figures' format.
import type { BrowserStatus, ResearchScope, ResearchSort, SearchReport } from '../../api/commands';

export const scopes: readonly ResearchScope[] = ['books', 'kindle', 'all'];
export const sorts: readonly ResearchSort[] = ['relevance', 'best-selling', 'newest-arrivals', 'price-low', 'price-high', 'rating'];

/** The one operation the screen runs at a time. */
export type Operation = 'search' | 'agent' | 'browser' | 'peek';

export const minPages = 1;
export const maxPages = 10;
export const defaultPages = 2;

/** A committed page count within 1..10; an emptied field keeps the old value. */
export function clampPages(value: number | null, old: number): number {
  if (value === null || !Number.isFinite(value)) return old;
  return Math.min(maxPages, Math.max(minPages, Math.round(value)));
}

export type Verdict = 'open' | 'mixed' | 'hard';

/**
 * How crowded the niche looks. Only a relevance ordering says who ranks for the
 * words, so any other ordering, or a page of nothing but sponsored slots, gives no verdict.
 */
export function marketVerdict(report: Pick<SearchReport, 'summary' | 'sort'>): Verdict | null {
  const s = report.summary;
  if (s.organic === 0 || report.sort !== 'relevance') return null;
  if (s.weakRivals >= 3 || s.medianReviews < 50) return 'open';
  return s.medianReviews < 400 ? 'mixed' : 'hard';
}

/** The store the research browser signs in to when no status is known yet. */
export const usStoreHost = 'www.amazon.com';

export function signInUrl(status: Pick<BrowserStatus, 'domain'> | null): string {
  return `https://${status?.domain || usStoreHost}/ap/signin`;
}

/** Review counts and ranks read with the English thousands separator in either language. */
export function grouped(n: number): string {
  return Math.round(n).toLocaleString('en-US');
}

/** The strip's second line: the first tab's address while the browser runs, else the profile folder. */
export function stripLocation(status: BrowserStatus): string {
  const url = status.running ? (status.tabs[0]?.url ?? '') : '';
  return url !== '' ? url : status.profile;
}
