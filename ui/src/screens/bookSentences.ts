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
