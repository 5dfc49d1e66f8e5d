// Pictures imported into a monochrome book are traced straight away, as
// switching a book to monochrome traces the pages it has: otherwise they would
// stay in colour, and print so, until the Monochrome tab is opened. Then the
// print notes on the imported pictures are told.
import { api, enqueueJobs, waitForJob } from '../api/client';
import type { Project } from '../api/types';
import type { Job } from '../api/jobs';
import type { ToastService } from '../components/toast';
import type { Translate } from '../i18n/translate';
import { pagesOf, type Page } from '../preview/model';
import { isTraceable } from './pages';
import { pageNotes } from './tabs/preflightModel';

/**
 * Queues a trace of each of `pageIds` that `book` (the document the import
 * answered) has untraced; the results reach the book when the jobs complete
 * and the open book is loaded again. Answers the queued jobs.
 */
export async function traceImportedPages(book: Project, pageIds: readonly string[]): Promise<Job[]> {
  if (book.artMode !== 'monochrome') return [];
  const wanted = new Set(pageIds);
  const pages = pagesOf(book).filter((p) => wanted.has(p.id) && isTraceable(p) && !p.monoProcessed);
  if (pages.length === 0) return [];
  return enqueueJobs(pages.map((p) => ({ command: 'process_monochrome_page', args: { id: book.id, pageId: p.id } })));
}

/**
 * Toasts what the print report says of the imported `pages` (a trace that
 * prints empty, print resolution, colour that prints grey) in the interface's
 * words, the figures those of the design cards and the Export tab. Traced
 * pictures print as their traces, so it first waits for `traces`. A courtesy:
 * what cannot be read is left to the Export tab, which lists it.
 */
export async function tellImportNotes(
  toast: ToastService,
  t: Translate,
  book: Project,
  pages: readonly Page[],
  traces: readonly Job[],
): Promise<void> {
  try {
    await Promise.allSettled(traces.map((job) => waitForJob(job.id)));
    const report = await api.geometry(book.id);
    const names = new Map(pages.map((p) => [p.id, p.name]));
    for (const note of pageNotes(report, [...names.keys()], names, t)) toast.warn(note);
  } catch {
    // Listed on the Export tab.
  }
}
