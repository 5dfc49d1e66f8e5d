// Starting a book from research: the market text and reference pictures that
// go with a search report or with one of the agent's ideas, handed over as a
// BookSeed for the new-book dialog.
import type { IdeaReport, JsonValue, ProductReport, SearchReport } from '../../api/commands';
import { makeBookSeed, type BookSeed } from '../../planning/brief';

export interface SeedableIdea {
  topic: string;
  title: string;
  audience: string;
  designCount: number;
  query: string;
  evidence: string;
  risk: string;
}

export interface ReferencePicture {
  path: string;
  kind: string;
}

/** The back-end calls a seed is made with (the API client in the screen). */
export interface SeedCalls {
  researchBrief: (report: SearchReport, details: ProductReport[]) => Promise<string>;
  ideaBrief: (report: IdeaReport, query: string) => Promise<string>;
  ideaReferences: (report: IdeaReport) => Promise<readonly JsonValue[]>;
}

/** What the research screen shows when "Make this book" is pressed on an idea. */
export interface ShownResearch {
  report: SearchReport | null;
  details: readonly ProductReport[];
  ideas: IdeaReport | null;
}

const sameQuery = (a: string, b: string) => a.trim().toLowerCase() === b.trim().toLowerCase();

/** The shown search report when it is the search behind the idea, else null. */
export function matchingSearch(report: SearchReport | null, idea: Pick<SeedableIdea, 'query'>): SearchReport | null {
  return report && sameQuery(report.query, idea.query) ? report : null;
}

/**
 * The note a new book carries when the back end had no brief for the idea:
 * the idea's own evidence and risk, with the advice that goes with any niche.
 */
export function fallbackMarketNote(idea: Pick<SeedableIdea, 'query' | 'evidence' | 'risk'>): string {
  const lines = [`Market note from an automated Amazon check of "${idea.query}":`];
  if (idea.evidence) lines.push(idea.evidence);
  if (idea.risk) lines.push(`Risk: ${idea.risk}`);
  lines.push(
    '',
    'Fit this market rather than copying it: match the length and price it expects, then pick a',
    'subject the existing titles do not already own.',
  );
  return lines.join('\n');
}

/** The picture entries of an `idea_references` reply; anything else is skipped. */
export function referencePictures(reply: readonly JsonValue[]): ReferencePicture[] {
  const pictures: ReferencePicture[] = [];
  for (const entry of reply) {
    if (!entry || typeof entry !== 'object' || Array.isArray(entry)) continue;
    const { path, kind } = entry as Record<string, JsonValue>;
    if (typeof path === 'string' && path !== '') pictures.push({ path, kind: typeof kind === 'string' ? kind : 'page' });
  }
  return pictures;
}

/**
 * The seed of a search report: its words and the brief. Its design count of 0
 * leaves the dialog's own count alone. A failed brief rejects (no seed).
 */
export async function searchSeed(report: SearchReport, details: readonly ProductReport[], calls: SeedCalls): Promise<BookSeed> {
  const market = await calls.researchBrief(report, [...details]);
  return { topic: report.query, audience: '', designCount: 0, market, references: [], coverReferences: 0 };
}

/**
 * The seed of an idea. It never rejects: a failed brief or failed pictures
 * leave what was had before them, and an empty brief becomes the fallback note.
 */
export async function ideaSeed(idea: SeedableIdea, shown: ShownResearch, calls: SeedCalls): Promise<BookSeed> {
  let market = '';
  let pictures: ReferencePicture[] = [];
  try {
    const search = matchingSearch(shown.report, idea);
    if (search) market = await calls.researchBrief(search, [...shown.details]);
    else if (shown.ideas) market = await calls.ideaBrief(shown.ideas, idea.query);
    if (shown.ideas) pictures = referencePictures(await calls.ideaReferences(shown.ideas));
  } catch {
    // The dialog still opens with what there is; the note below stands in for
    // a missing brief.
  }
  return makeBookSeed(idea, market.trim() === '' ? fallbackMarketNote(idea) : market, pictures);
}
