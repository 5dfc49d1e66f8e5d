// What the Export tab derives from the book, the job list and the export status:
// file names, the designs still without artwork, the busy rules and the lines
// of a status card.
import type { Job } from '../../api/jobs';
import type { ExportStatus } from '../../api/commands';
import type { Project } from '../../api/types';
import { bounds } from '../../api/generated/records';
import { bookFileSlug } from '../../lib/slug';
import { isDesign, isDrawn, pagesOf } from '../../preview/model';

export type ExportAction = 'interior' | 'cover' | 'png' | 'zip';

export const actionCommands: Readonly<Record<ExportAction, string>> = {
  interior: 'export_interior',
  cover: 'export_cover',
  png: 'export_cover_png',
  zip: 'export_book_zip',
};

/** Commands whose active jobs keep every export button of the tab disabled. */
export const exportCommands: ReadonlySet<string> = new Set([...Object.values(actionCommands), 'export_ebook_pdf', 'export_ebook_cover']);

/** A row of `export_status` with every figure it may lack as null. */
export type ExportStatusRecord = ExportStatus & {
  at: string | null;
  pageCount: number | null;
  widthIn: number | null;
  heightIn: number | null;
};

export const defaultPdfName = (name: string, id: string, kind: 'interior' | 'cover') => `${bookFileSlug(name, id)}-${kind}.pdf`;
export const defaultZipName = (name: string, id: string) => `${bookFileSlug(name, id)}-book.zip`;

/** The book's designs, drawn and not; copyright and blank pages are no designs. */
export interface Undrawn {
  /** Every design. */
  total: number;
  undrawn: number;
  drawn: number;
  /** The pages an interior without the undrawn designs holds: every other page. */
  kept: number;
  /** The first six undrawn names. */
  names: string[];
  /** Undrawn designs beyond the six named. */
  more: number;
}

export function undrawnOf(book: Project | null): Undrawn {
  const pages = pagesOf(book);
  const designs = pages.filter(isDesign);
  const missing = designs.filter((p) => !isDrawn(p));
  return {
    total: designs.length,
    undrawn: missing.length,
    drawn: designs.length - missing.length,
    kept: pages.length - missing.length,
    names: missing.slice(0, 6).map((p) => p.name),
    more: Math.max(0, missing.length - 6),
  };
}

/** Whether Generate interior asks first: a design still waits for artwork, or none is drawn and there is nothing to export. */
export const interiorAsksFirst = (u: Pick<Undrawn, 'undrawn' | 'drawn'>): boolean => u.undrawn > 0 || u.drawn === 0;

/**
 * Whether Export ebook PDF asks first: no design is drawn, so the ebook would hold only copyright or
 * blank pages. (An undrawn design in the ebook keeps its buttons out of use.)
 */
export const ebookAsksFirst = (u: Pick<Undrawn, 'drawn'>): boolean => u.drawn === 0;

/**
 * The designs' badge: some unfinished, some whose picture is not in the book's folder (`away`), some
 * below the print resolution, all ready, or no design at all.
 */
export type DesignsBadge = 'unfinished' | 'away' | 'weak' | 'ready' | 'none';

export function designsBadge(u: Pick<Undrawn, 'undrawn' | 'total'>, weak: number, away = 0): DesignsBadge {
  if (u.undrawn > 0) return 'unfinished';
  if (u.total === 0) return 'none';
  if (away > 0) return 'away';
  return weak > 0 ? 'weak' : 'ready';
}

/** Whether `action` counts as busy: it runs here, or a job of its command is active for the book. */
export function actionBusy(action: ExportAction, local: ExportAction | null, active: readonly Pick<Job, 'command'>[]): boolean {
  return local === action || active.some((j) => j.command === actionCommands[action]);
}

/** Whether every export button is disabled: a local action runs or any export job of the book is active. */
export function exportsLocked(local: string | null, active: readonly Pick<Job, 'command'>[]): boolean {
  return local !== null || active.some((j) => exportCommands.has(j.command));
}

/** A status stamp as shown: "T" as a space and no "Z". */
export const shownStamp = (at: string) => at.replace('T', ' ').replace('Z', '');

export type StatusBadge = 'outOfDate' | 'upToDate' | 'foundOnDisk';

export function statusBadge(record: Pick<ExportStatusRecord, 'stale' | 'known'>): StatusBadge {
  if (record.stale) return 'outOfDate';
  return record.known ? 'upToDate' : 'foundOnDisk';
}

/** The interior's and the cover's rows of `export_status`, an empty stamp as none. */
export function readExportStatus(answer: [ExportStatus, ExportStatus]): [ExportStatusRecord, ExportStatusRecord] {
  const read = (r: ExportStatus): ExportStatusRecord => ({
    ...r,
    at: r.at || null,
    pageCount: r.pageCount ?? null,
    widthIn: r.widthIn ?? null,
    heightIn: r.heightIn ?? null,
  });
  return [read(answer[0]), read(answer[1])];
}

/** Holds a resolution cap within the range the back end clamps it to. */
export const clampDpi = (value: number) => Math.min(bounds.ExportOptions.maxDpi.max, Math.max(bounds.ExportOptions.maxDpi.min, value));
