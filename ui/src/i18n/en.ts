// English catalogue: every key the interface shows. The Arabic catalogue has the same keys.
import { enBackend } from './en.backend';
import { enSettings } from './en.settings';
import { enResearch } from './en.research';
import type { Catalogue } from './types';
import { enBook } from './en.book';
import { enAssistant } from './en.assistant';
import { enPlanning } from './en.planning';
import { enGeneration } from './en.generation';
import { enArt } from './en.art';
import { enCover } from './en.cover';
import { enCoverDraw } from './en.coverDraw';
import { enLightboxHistory } from './en.lightboxHistory';
import { enBookTools } from './en.bookTools';
import { enAssistantTools } from './en.assistantTools';
import { enStops } from './en.stops';
import { enTabs } from './en.tabs';
import { enPublishing } from './en.publishing';
import { enPreflight } from './en.preflight';
import { enFeedback } from './en.feedback';
import { enSkills } from './en.skills';
import { enResearchLibrary } from './en.researchLibrary';

export const en = {
  'common.cancel': 'Cancel',
  'common.close': 'Close',
  'common.closeNamed': 'Close {title}',
  'common.copy': 'Copy',
  'common.copied': 'Copied',
  'common.couldNotCopy': 'Could not copy',
  'common.copyTheText': 'Copy the text',
  'common.paste': 'Paste',
  'common.pasteFromClipboard': 'Paste from the clipboard',
  'common.clipboardNoText': 'The clipboard has no text',
  'common.delete': 'Delete',
  'common.done': 'Done',
  'common.undo': 'Undo',
  'common.back': 'Back',
  'common.noTextKey': 'no API key for the selected provider — add one in Settings',
  'common.noImageKey': 'no API key for the selected image provider — add one in Settings',
  'common.noVisionKey': 'no API key for the selected vision provider — add one in Settings',
  'common.loading': 'Loading…',
  'common.working': 'Working',
  'common.auto': 'Auto',
  'common.pickColour': 'Pick a colour',
  'common.colourCode': 'Colour code',
  'common.increaseStep': 'Increase one step',
  'common.decreaseStep': 'Decrease one step',

  'toast.copyError': 'Copy error',
  'toast.errorCopied': 'Error copied',
  'toast.couldNotCopyError': 'Could not copy the error',
  'toast.dismiss': 'Dismiss notification',

  'files.images': 'Images',
  'files.bookZip': 'Book ZIP',
  'files.browserExtension': 'Browser extension',
  'files.bookPlan': 'Book plan (JSON)',

  'jobs.queueError': 'Job queue: {error}',
  'jobs.dialog': 'Background jobs',
  'jobs.hint': 'Keep working anywhere in the app. ChatGPT pages through Cindral run up to two at a time.',
  'jobs.close': 'Close jobs',
  'jobs.readError': 'Cannot read jobs: {error}',
  'jobs.empty': 'Generation and export jobs appear here.',
  'jobs.status.queued': 'Queued',
  'jobs.status.running': 'Running',
  'jobs.status.cancelling': 'Cancelling',
  'jobs.status.completed': 'Completed',
  'jobs.status.failed': 'Failed',
  'jobs.status.cancelled': 'Cancelled',
  'jobs.status.interrupted': 'Interrupted',
  'jobs.ended': 'Job {status}',
  'jobs.waiting': 'Waiting for the preceding job to complete. Retry or cancel it if stopped.',
  'jobs.retryWarning': 'Retry may send another provider request. Check the book first.',
  'jobs.openBook': 'Open book',
  'jobs.openFile': 'Open file',
  'jobs.stop': 'Stop',
  'jobs.retry': 'Retry',
  'jobs.pill': 'Jobs',
  'jobs.pillLabel': { one: 'Jobs, {count} active', other: 'Jobs, {count} active' },

  'app.browseGoogleFonts': 'Browse Google Fonts',
  'app.googleFontsHint': 'Use its filters, then search the chosen font name in the app to add it.',

  'artMode.line-art': 'Line art',
  'artMode.monochrome': 'Monochrome',
  'artMode.grayscale': 'Greyscale',
  'artMode.color': 'Full colour',

  'paper.white': 'White (black ink)',
  'paper.cream': 'Cream (black ink)',
  'paper.standard-color': 'Standard colour',
  'paper.premium-color': 'Premium colour',

  'status.unreviewed': 'Not reviewed',
  'status.done': 'Done',
  'status.needs-refinement': 'Needs work',

  'colorBadge.title': 'Configured interior output; cover artwork can remain colored.',
  'colorBadge.edition': 'Grayscale edition',
  'colorBadge.color': 'Color',
  'colorBadge.grayscale': 'Grayscale',
  'colorBadge.line-art': 'Line art',
  'colorBadge.monochrome': 'Monochrome',

  'books.styles': 'Styles',
  'books.stylesTitle': 'The looks your books can share',
  'books.research': 'Research',
  'books.researchTitle': 'Research a niche on Amazon',
  'books.settings': 'Settings',
  'books.settingsTitle': 'API keys and models',
  'books.createFromJson': 'Create from JSON',
  'books.createFromJsonTitle': 'Create a book from the JSON on your clipboard',
  'books.importing': 'Importing…',
  'books.createManually': 'Create manually',
  'books.importZip': 'Import book ZIP',
  'books.moreOptions': 'More options',
  'books.jsonFile': 'JSON file',
  'books.jsonFileTitle': 'Create a book from a .json file, e.g. one ChatGPT gave you to download',
  'books.emptyBook': 'Empty book',
  'books.emptyBookTitle': 'A book from pictures you already have — no plan, no prompts',
  'books.backups': 'Backups',
  'books.loadError': 'Cannot read the library: {error}',
  'books.retry': 'Retry',
  'books.emptyTitle': 'No books yet',
  'books.emptyHint': 'Make your first book with one of the buttons above.',
  'books.grayscale': ' (grayscale)',
  'books.unassignedAuthor': 'Unassigned author',
  'books.trim': '{width} × {height} in',
  // By the number of designs (count = total); a book of only copyright or blank pages has none.
  'books.pageCounts': {
    '=0': 'No designs yet',
    one: '{generated} of {total} design drawn',
    other: '{generated} of {total} designs drawn',
  },
  'books.needWork': { one: '{count} needs work', other: '{count} need work' },
  'books.unreviewed': '{count} unreviewed',
  'books.allDone': 'All done',
  'books.coverBadge': 'cover',
  'books.deleteConfirm': 'Delete for good?',
  'books.deleteTitle': 'Delete book',
  'books.deleted': 'Book deleted',
  'books.prevPage': 'Previous page',
  'books.nextPage': 'Next page',
  'books.pageOf': 'Page {page} of {pages}',
  'books.importedOne': 'Imported {name} — {drawn} of {total} pages have artwork',
  'books.importedMany': { one: 'Imported {count} book', other: 'Imported {count} books' },
  'books.fileNoJson': 'That file has no JSON in it — pick the .json file ChatGPT gave you.',
  // A book ZIP whose book file is no book document. The back end's sentence adds the reader's
  // reason, which the window leaves out: it is in the reader's words, not the user's.
  'books.refusal.bookFileUnreadable': 'The book file {file} in this ZIP cannot be read.',
  'books.refusal.notAZip': 'The file {file} is not a ZIP archive, so it holds no book.',
  // {kept}: the room the import leaves free beside what it writes.
  'books.refusal.importNoSpace':
    'Not enough free disk space: the book needs {needed} MB, and {kept} MB are kept free beside it, but only {free} MB are free.',
  'books.aiLog': 'AI log',
  'books.aiLogTitle': 'AI activity and costs',
  'books.authors': 'Authors',

  'book.created': { one: 'Created "{name}" with {count} design', other: 'Created "{name}" with {count} designs' },
  'book.clipboardNoJson': "The clipboard has no JSON — copy ChatGPT's whole answer first, then press Create from JSON.",
  'book.loading': 'Loading book…',
  'book.backToBooks': 'Back to books',
  ...enBook,
  ...enAssistant,
  ...enCover,
  ...enCoverDraw,
  ...enLightboxHistory,
  ...enBookTools,
  ...enAssistantTools,
  ...enStops,
  ...enTabs,
  ...enPublishing,
  ...enPreflight,
  ...enFeedback,
  ...enBackend,

  'authors.bookCount': { one: '{count} book', other: '{count} books' },
  'authors.create': 'Create author',
  'authors.createNamed': 'Create “{name}”',
  'authors.description': 'Reuse an author across your books. Renaming updates their linked books.',
  'authors.empty': 'No authors yet. Create one here or when selecting a book’s author.',
  'authors.linkedBooks': { one: '{count} linked book', other: '{count} linked books' },
  'authors.loading': 'Loading authors…',
  'authors.name': 'Author name',
  'authors.nameFor': 'Name for {name}',
  'authors.new': 'New author',
  'authors.placeholder': 'Author or pen name',
  'authors.reassign': 'Reassign this author’s books before deleting.',
  'authors.retry': 'Retry',
  'authors.saveName': 'Save name',
  'authors.searchOrCreate': 'Search or create an author',
  'authors.unassigned': 'Unassigned',

  'newBook.author': 'Author',
  'newBook.trimSize': 'Trim size',
  'newBook.custom': 'Custom',
  'newBook.paper': 'Paper',
  'newBook.blankBetween': 'Blank page between designs',
  'newBook.blankBetweenHint': 'Single-sided colouring books, so marker bleed-through does not ruin the next page.',
  'newBook.designs': 'Designs',
  'newBook.interiorPages': 'Interior pages',
  'newBook.kdpMinimum': 'KDP minimum',
  'newBook.kdpShort': '{count} short',
  'newBook.kdpMet': 'met',

  'emptyBook.description':
    'No plan and no prompts — just the print setup and the pictures you already have. Anything here can be changed later in the book.',
  'emptyBook.needTitle': 'Give the book a title',
  'emptyBook.noneImported': 'None of the pictures could be imported: {error}',
  'emptyBook.someFailed': '{failed} of {total} pictures could not be imported: {error}',
  'emptyBook.createdWithPages': { one: 'Created "{name}" with {count} design', other: 'Created "{name}" with {count} designs' },
  'emptyBook.createdNoPages': 'Created "{name}" — add pictures on the Designs tab',
  'emptyBook.createWithPages': { one: 'Create the book with {count} design', other: 'Create the book with {count} designs' },
  'emptyBook.createNoPages': 'Create the book with no pages yet; import pictures on the Designs tab',
  'emptyBook.stepFailed': 'The book "{name}" was made, but {step} failed: {error}. Press Create book again to finish it.',
  'emptyBook.step.setup': 'saving its print setup',
  'emptyBook.step.pictures': 'adding its pictures',
  'emptyBook.create': 'Create book',
  'emptyBook.title': 'Title',
  'emptyBook.titlePlaceholder': 'e.g. Woodland Animals Coloring Book',
  'emptyBook.artMode': 'Art mode',
  'emptyBook.artModeHint': 'How the pictures are prepared for print.',
  'emptyBook.designsHint': 'The pictures become the pages, in this order. Optional — more can be imported later.',
  'emptyBook.choosePictures': 'Choose pictures',
  'emptyBook.addMore': 'Add more',
  'emptyBook.remove': 'Remove',
  'emptyBook.customTrim': 'Custom trim',
  'emptyBook.customTrimHint': 'Width and height in inches.',
  ...enSettings,
  ...enPlanning,
  ...enGeneration,
  ...enArt,
  ...enSkills,
  ...enResearchLibrary,
  ...enResearch,
} satisfies Catalogue;

/** Every message key; a key outside the English catalogue fails the build. */
export type MessageKey = keyof typeof en;
