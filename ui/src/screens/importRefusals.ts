// What a failed Import book ZIP shows: a refusal by the program's rules in the
// interface's words (a book file that is no book document, its file name in a
// run of its own direction), any other failure as the back end's sentence.
import { rawErrorText } from '../api/client';
import { exportErrorText, readRefusal } from '../book/tabs/exportRefusals';
import { isolated, type Translate } from '../i18n/translate';

export function importErrorText(error: unknown, t: Translate): string {
  const refusal = readRefusal(rawErrorText(error));
  if (refusal?.code === 'book-file-unreadable') {
    return t('books.refusal.bookFileUnreadable', { file: isolated(refusal.figures.file ?? '') });
  }
  return exportErrorText(error, t);
}
