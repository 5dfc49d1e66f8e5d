// The sentences of the home screen that hold a book's name: each name in a run
// of its own direction, so that an Arabic name, or a Latin one in Arabic words, never moves a figure.
import type { Project } from '../api/types';
import { isolated, type Translate } from '../i18n/translate';
import { isDrawn, pagesOf } from '../preview/model';

/** The toast of a book ZIP imported as one book. */
export function importedBookText(book: Project, t: Translate): string {
  const pages = pagesOf(book);
  return t('books.importedOne', {
    count: pages.length,
    name: isolated(book.name),
    drawn: pages.filter(isDrawn).length,
    total: pages.length,
  });
}

/** Empty book's toast once the book is made, with the number of pictures it took in. */
export function emptyBookCreatedText(book: Pick<Project, 'name' | 'pages'>, t: Translate): string {
  const pages = book.pages?.length ?? 0;
  return pages > 0
    ? t('emptyBook.createdWithPages', { name: isolated(book.name), count: pages })
    : t('emptyBook.createdNoPages', { name: isolated(book.name) });
}

/**
 * When a book was made, as its row shows it: the day, and, where another book of the list has the
 * same name (an imported copy beside its original), the minute too, in the window's time, so that
 * the two can be told apart.
 */
export function createdShown(createdAt: string, withTime: boolean): string {
  const at = new Date(createdAt);
  if (!withTime || Number.isNaN(at.getTime())) return createdAt.slice(0, 10);
  const two = (n: number) => String(n).padStart(2, '0');
  return `${at.getFullYear()}-${two(at.getMonth() + 1)}-${two(at.getDate())} ${two(at.getHours())}:${two(at.getMinutes())}`;
}

/** The names that more than one of `books` has. */
export function sharedNames(books: readonly { name: string }[]): ReadonlySet<string> {
  const seen = new Set<string>();
  const shared = new Set<string>();
  for (const { name } of books) (seen.has(name) ? shared : seen).add(name);
  return shared;
}
