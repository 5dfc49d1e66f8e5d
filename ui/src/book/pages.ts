// The Designs tab's rules: its stored view settings, page groups and filters,
// reordering, tracing state, and the texts it starts dialogs with.
import type { MonoOptions } from '../api/generated/records';
import type { Project } from '../api/types';
import { isDesign, isDrawn, pagesOf, type Page } from '../preview/model';

export const viewStorageKey = 'quelb.pages.view.2';

export const layouts = ['grid', 'stack', 'book'] as const;
export const densities = ['s', 'm', 'l', 'xl'] as const;
export const scopes = ['undrawn', 'needs-work', 'selected', 'all'] as const;
export const filters = ['all', 'undrawn', 'unreviewed', 'needs-work', 'done'] as const;

export type Layout = (typeof layouts)[number];
export type Density = (typeof densities)[number];
export type Scope = (typeof scopes)[number];
export type Filter = (typeof filters)[number];

export interface ViewSettings {
  layout: Layout;
  density: Density;
  scope: Scope;
  limit: number | null;
}

export const defaultView: ViewSettings = { layout: 'grid', density: 'm', scope: 'undrawn', limit: null };

/** Grid: the smallest column width; stack: the largest card width (pixels). */
export const densitySizes: Record<Density, { grid: number; stack: number }> = {
  s: { grid: 130, stack: 340 },
  m: { grid: 190, stack: 460 },
  l: { grid: 260, stack: 620 },
  xl: { grid: 360, stack: 820 },
};

const oneOf = <T extends string>(list: readonly T[], value: unknown, fallback: T): T =>
  list.includes(value as T) ? (value as T) : fallback;

export function readViewSettings(text: string | null): ViewSettings {
  let raw: Record<string, unknown> = {};
  try {
    const parsed: unknown = text ? JSON.parse(text) : {};
    if (parsed && typeof parsed === 'object' && !Array.isArray(parsed)) raw = parsed as Record<string, unknown>;
  } catch {
    // Unreadable settings give the defaults.
  }
  const limit = typeof raw.limit === 'number' && Number.isFinite(raw.limit) && raw.limit > 0 ? Math.floor(raw.limit) : null;
  return {
    layout: oneOf(layouts, raw.layout, defaultView.layout),
    density: oneOf(densities, raw.density, defaultView.density),
    scope: oneOf(scopes, raw.scope, defaultView.scope),
    limit: limit && limit > 0 ? limit : null,
  };
}

/** Every page that is not a back page, each followed by its back pages, in document order. */
export function pageGroups(pages: readonly Page[]): Page[][] {
  return pages.filter((p) => !p.backOf).map((front) => [front, ...pages.filter((p) => p.backOf === front.id)]);
}

const noneAway: ReadonlySet<string> = new Set();

/**
 * Whether a design counts as drawn, as the book card counts it: it names a picture, and that picture
 * is in the book's folder (its id is not among the pages the print report names `away`).
 */
const drawnHere = (page: Page, away: ReadonlySet<string> = noneAway): boolean => isDrawn(page) && !away.has(page.id);

/**
 * Whether the page shows under the filter: every page for "all", else only designs, as the filters
 * count. A design whose picture is `away` shows as not drawn yet.
 */
export function passesFilter(page: Page, filter: Filter, away: ReadonlySet<string> = noneAway): boolean {
  if (filter !== 'all' && !isDesign(page)) return false;
  const drawn = drawnHere(page, away);
  const status = page.status ?? 'unreviewed';
  switch (filter) {
    case 'all':
      return true;
    case 'undrawn':
      return !drawn;
    case 'unreviewed':
      return drawn && status === 'unreviewed';
    case 'needs-work':
      return drawn && status === 'needs-refinement';
    case 'done':
      return drawn && status === 'done';
  }
}

export type PageCounts = ReturnType<typeof pageCounts>;

/** The Designs tab's done line: the designs marked done of every design, as the book card counts them. */
export const doneLine = (counts: Pick<PageCounts, 'done' | 'designs'>) => ({
  done: counts.done,
  total: counts.designs,
  complete: counts.done === counts.designs,
});

/**
 * The Designs tab's figures: `all` counts every page; the others count designs only, since a
 * copyright or blank page is made, not drawn, and never waits for review. A design whose picture is
 * `away` is not drawn, as on the book card.
 */
export function pageCounts(pages: readonly Page[], away: ReadonlySet<string> = noneAway) {
  const designs = pages.filter(isDesign);
  const drawn = designs.filter((p) => drawnHere(p, away));
  const done = drawn.filter((p) => p.status === 'done').length;
  const needsWork = drawn.filter((p) => p.status === 'needs-refinement').length;
  return {
    all: pages.length,
    designs: designs.length,
    drawn: drawn.length,
    done,
    needsWork,
    unreviewed: drawn.length - done - needsWork,
    undrawn: designs.length - drawn.length,
  };
}

/**
 * The pages after moving the shown group at `from` to `to` (positions among the
 * shown groups). Shown groups take the new order in turn; hidden groups keep
 * their places; a design moves with its back pages. Null when nothing moves.
 */
export function moveShownGroup(
  pages: readonly Page[],
  filter: Filter,
  from: number,
  to: number,
  away: ReadonlySet<string> = noneAway,
): Page[] | null {
  const groups = pageGroups(pages);
  const shownAt = groups.flatMap((g, i) => (g.some((p) => passesFilter(p, filter, away)) ? [i] : []));
  if (from === to || from < 0 || to < 0 || from >= shownAt.length || to >= shownAt.length) return null;
  const order = shownAt.map((i) => groups[i]);
  const [moved] = order.splice(from, 1);
  order.splice(to, 0, moved);
  const next = [...groups];
  shownAt.forEach((groupIndex, k) => (next[groupIndex] = order[k]));
  return next.flat();
}

// Tracing rules, shared with the monochrome tab.
const monoKeys = [
  'threshold',
  'strokePx',
  'thinFactor',
  'minAreaFrac',
  'fill',
  'tint',
  'pattern',
  'dotPitch',
  'dotSize',
  'dotColor',
] as const;

/** The settings a page is traced with: its own, else the book's. */
export function tracingOptionsOf(book: Project, page: Page): MonoOptions {
  return page.mono ?? book.mono;
}

export function sameMonoOptions(a: MonoOptions | null | undefined, b: MonoOptions | null | undefined): boolean {
  if (!a || !b) return !a && !b;
  return monoKeys.every((k) => JSON.stringify(a[k] ?? null) === JSON.stringify(b[k] ?? null));
}

export function isStaleOutline(book: Project, page: Page): boolean {
  return page.monoProcessed && !sameMonoOptions(page.monoTracedWith, tracingOptionsOf(book, page));
}

export function isTraceable(page: Page): boolean {
  return isDesign(page) && isDrawn(page) && !page.monoSkip;
}

/** Whether the page goes into the ebook: its own choice, else all but blanks and back pages. */
export function inEbook(page: Page): boolean {
  if (page.ebookExcluded !== null && page.ebookExcluded !== undefined) return !page.ebookExcluded;
  return page.kind !== 'blank' && !page.backOf;
}

/** The index one step away, wrapping at both ends. */
export function wrapStep(index: number, delta: number, count: number): number {
  if (count <= 0) return 0;
  return (((index + delta) % count) + count) % count;
}

export type LightboxKey = 'close' | 'next' | 'previous' | 'first' | 'last';

/** What a key does in the lightbox; the two arrows swap in a right-to-left language. */
export function lightboxKey(key: string, rtl: boolean): LightboxKey | null {
  switch (key) {
    case 'Escape':
      return 'close';
    case 'PageDown':
      return 'next';
    case 'PageUp':
      return 'previous';
    case 'ArrowRight':
      return rtl ? 'previous' : 'next';
    case 'ArrowLeft':
      return rtl ? 'next' : 'previous';
    case 'Home':
      return 'first';
    case 'End':
      return 'last';
    default:
      return null;
  }
}

export function bookAuthor(book: Project): string {
  if (book.author) return book.author;
  const cover = (book.cover ?? {}) as { author?: string };
  return cover.author ?? '';
}

/** The copyright text the insert dialog starts with. */
export function initialCopyrightText(book: Project, editing: Page | null, year: number): string {
  const author = bookAuthor(book);
  if (editing?.copyrightText) return editing.copyrightText.split('{author}').join(author).split('{title}').join(book.name);
  return `Copyright © ${year} ${author}\n\nAll rights reserved.\n\n${book.name}`;
}

export const pagesOfBook = pagesOf;

/** Below this share of the picture's inked extent, a trace has lost most of the drawing. */
const thinTraceShare = 0.35;

/**
 * Below these shares of the picture's drawn points the trace kept (`monoKept`), it lost most of
 * the drawing, or kept (almost) nothing and prints empty: the back end's "little kept" mark and
 * its `kept_nothing_share`, which the print report names.
 */
const keptLittleShare = 0.5;
const keptNothingShare = 0.05;

/**
 * Whether the trace kept much less of the drawing than the picture had: a yellow flower can trace
 * to its stem alone. Told by the share of the drawing the back end found kept, or, for a trace
 * measured before it recorded that, by the inked extents it records for both.
 */
export function traceKeptLittle(metrics: Page['metrics'] | undefined): boolean {
  const kept = metrics?.monoKept;
  if (typeof kept === 'number') return kept < keptLittleShare;
  const ink = metrics?.ink;
  const mono = metrics?.monoInk;
  if (!ink || !mono) return false;
  const before = ink.width * ink.height;
  return before > 0 && mono.width * mono.height < thinTraceShare * before;
}

/** Whether the trace kept (almost) nothing of the picture, so the page prints empty. */
export function traceKeptNothing(metrics: Page['metrics'] | undefined): boolean {
  const kept = metrics?.monoKept;
  return typeof kept === 'number' && kept < keptNothingShare;
}

/** Whether the page prints its trace: a monochrome book, the page traced and not kept as its own art. */
export function printsTrace(book: Project, page: Page): boolean {
  return book.artMode === 'monochrome' && Boolean(page.monoProcessed) && !page.monoSkip;
}

/** Whether the page prints empty: what it prints is a trace that kept (almost) nothing of the picture. */
export function printsEmpty(book: Project, page: Page): boolean {
  return printsTrace(book, page) && traceKeptNothing(page.metrics);
}
