// Pictures imported into a monochrome book are traced straight away, as
// switching a book to monochrome traces the pages it has: otherwise they would
// stay in colour, and print so, until the Monochrome tab is opened.
import { enqueueJobs } from '../api/client';
import type { Project } from '../api/types';
import type { Job } from '../api/jobs';
import { pagesOf } from '../preview/model';
import { isTraceable } from './pages';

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
