// English texts of the book screen's header actions, the tools of a design card
// (outside editing, the full prompt, earlier drawings, the not-drawn mark) and
// the cover's font retry.
import type { Catalogue } from './types';

export const enBookTools = {
  'book.aiLog': 'AI log',
  'book.assistantTitle': 'Assistant — it can read and change this book',
  'book.settingsTitle': 'API keys and models',

  'change.field': '{field} changed',
  'change.ofPage': '{field} of “{name}”',
  'change.removed': 'removed “{name}”',
  'change.added': 'added “{name}”',
  'change.removedPages': { one: 'removed {count} page', other: 'removed {count} pages' },
  'change.addedPages': { one: 'added {count} page', other: 'added {count} pages' },
  'change.reordered': 'pages reordered',
  'change.andMore': { one: '{change}, and {count} more change', other: '{change}, and {count} more changes' },
  'pages.badgeEmptyTrace': 'prints empty',
  'pages.badgeEmptyTraceTitle':
    'The trace kept nothing of this picture — its colours or greys are too light to become ink — so the page will print empty. The untraced picture is still there: trace a line-art source instead, or turn tracing off for this page to print the original art.',
  'pages.badgeThinTrace': 'little kept',
  'pages.badgeThinTraceTitle':
    'The trace kept much less of the drawing than the picture had — light colours can vanish. The untraced picture is still there: compare them on the Monochrome tab, trace again with other settings, or turn tracing off for this page.',
  'pages.badgeColourScreenedTitle':
    'The trace turned the colour areas of this colour picture into dot screens or flat shades — its colours are gone. The untraced picture is still there: for a colouring page pick a line-art source, choose another art mode, or turn tracing off for this page.',
  'pages.notDrawn': 'Not drawn yet',
  'pages.editingElsewhere': 'Editing elsewhere — save it and this updates',
  'pages.fullPromptHoverTitle':
    'The full prompt — subject, style, art-mode rules and print size, exactly as an image model would receive it',
  'pages.fullPromptTitle': 'The full prompt — copy it to paste into a chat or image model',
  'pages.earlierDrawings': {
    one: '{count} earlier drawing — nothing is ever written over; click to see them and switch the active one',
    other: '{count} earlier drawings — nothing is ever written over; click to see them and switch the active one',
  },
  'pages.noEarlier': 'No earlier drawings are still in the book folder.',
  'pages.versionCurrent': 'This is the drawing in the book now',
  'pages.versionRestore': "Click to make this the page's drawing",
  'pages.now': 'now',
  'pages.restored': 'Put an earlier drawing back on "{name}"',

  'cover.retry': 'Retry',
  'cover.retrying': 'Retrying…',
  'cover.fontsDownloaded': 'Fonts downloaded',
  'cover.fontsStillMissing': 'Still not downloaded: {list}',
  'cover.noFile': 'no file',
} satisfies Catalogue;
