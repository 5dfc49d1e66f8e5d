// English texts of a few error and notice sentences shared by the book screens.
import type { Catalogue } from './types';

export const enFeedback = {
  'book.saveRefused':
    'This change could not be saved: the book holds a value the app does not accept. Undo the last change, or correct the field you changed last.',
  'coverText.lastDeleted':
    'No text layers left: the cover is set with the book’s title, subtitle and author. Turn off “Render the title” for a cover without words.',
} satisfies Catalogue;
