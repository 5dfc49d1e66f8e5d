// The exports' refusals by the program's own rules (a page still waiting for
// artwork or whose picture file is away, a cover picture that is away, a
// blank-page picture switched on but not chosen, a cover without its front
// picture...) in the interface's words. The back end makes each
// refusal's English sentence from a form of the generated records; the code
// and figures are read back from the sentence by that form. Any other failure
// is the system's own sentence and shows as it comes.
import { rawErrorText, errorText } from '../../api/client';
import { refusalForms } from '../../api/generated/records';
import type { MessageKey } from '../../i18n/en';
import { isolated, joinNames, type Translate } from '../../i18n/translate';

export type RefusalCode = keyof typeof refusalForms;

/** A refusal read back from its sentence: its code and the figures its form names. */
export interface Refusal {
  code: RefusalCode;
  figures: Record<string, string>;
}

/** What each refusal says; every code the back end has must have its words. */
const refusalKeys: Readonly<Record<RefusalCode, MessageKey>> = {
  'no-pages': 'export.refusal.noPages',
  'pages-undrawn': 'export.refusal.pagesUndrawn',
  'nothing-drawn': 'export.refusal.nothingDrawn',
  'blank-art-missing': 'export.refusal.blankArtMissing',
  'page-picture-missing': 'export.refusal.pagePictureMissing',
  'pages-picture-missing': 'export.refusal.pagesPictureMissing',
  'archive-picture-missing': 'export.refusal.archivePictureMissing',
  'archive-pictures-missing': 'export.refusal.archivePicturesMissing',
  'cover-picture-missing': 'export.refusal.coverPictureMissing',
  'archive-cover-missing': 'export.refusal.archiveCoverMissing',
  'copy-picture-missing': 'export.refusal.copyPictureMissing',
  'copy-cover-missing': 'export.refusal.copyCoverMissing',
  'library-book-failed': 'backup.refusal.libraryBook',
  'backup-failed': 'backup.refusal.failed',
  'backup-failed-more': 'backup.refusal.failedMore',
  'not-a-zip': 'books.refusal.notAZip',
  'no-front-cover': 'export.refusal.noFrontCover',
  'ebook-no-pages': 'export.refusal.ebookNoPages',
  'ebook-cover-font': 'export.refusal.ebookCoverFont',
  'ebook-cover-side': 'export.refusal.ebookCoverSide',
  'ebook-cover-bytes': 'export.refusal.ebookCoverBytes',
  'trim-not-positive': 'export.refusal.trimNotPositive',
  'trim-too-large': 'export.refusal.trimTooLarge',
  'book-file-unreadable': 'books.refusal.bookFileUnreadable',
  'import-no-space': 'books.refusal.importNoSpace',
};

/** A form as a pattern of the whole sentence, a group for each "{name}" place in turn. */
function pattern(form: string): { whole: RegExp; names: string[] } {
  const names: string[] = [];
  const pieces = form.split(/\{([A-Za-z0-9_]+)\}/).map((piece, i) => {
    if (i % 2 === 0) return piece.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
    names.push(piece);
    return '([\\s\\S]+?)';
  });
  return { whole: new RegExp(`^${pieces.join('')}$`), names };
}

const patterns = (Object.entries(refusalForms) as [RefusalCode, string][]).map(([code, form]) => ({ code, ...pattern(form) }));

/** The refusal whose form made `sentence`, or null for a sentence no form makes. */
export function readRefusal(sentence: string): Refusal | null {
  for (const { code, whole, names } of patterns) {
    const found = whole.exec(sentence);
    if (found) return { code, figures: Object.fromEntries(names.map((name, i) => [name, found[i + 1]])) };
  }
  return null;
}

/**
 * The names of a list the back end joined with ", ": where a name of the book's pages (`known`, the
 * longest first) stands, it is taken whole, so that a name holding ", " stays one; a name the tab does
 * not know yet (a page added since the book was read) ends at the next ", ".
 */
export function listedNames(list: string, known: readonly string[]): string[] {
  const byLength = [...new Set(known)].sort((a, b) => b.length - a.length);
  const names: string[] = [];
  let rest = list;
  while (rest !== '') {
    const name = byLength.find((n) => n !== '' && (rest === n || rest.startsWith(`${n}, `))) ?? rest.split(', ')[0];
    names.push(name);
    rest = rest.slice(Math.min(rest.length, name.length + 2));
  }
  return names;
}

/** A long list of pages names this many and counts the rest. */
export const namedPages = 8;

/**
 * One book a backup could not archive, "<book>: <reason>", in the interface's words: the book in a
 * run of its own, the reason in the interface's words where it is a refusal. The book's name may
 * hold ": " itself, so the first split whose rest is a refusal is taken, else the first split.
 */
export function bookFailureWords(failure: string, t: Translate): string {
  const splits = [...failure.matchAll(/: /g)].map((m) => m.index);
  const at = splits.find((i) => readRefusal(failure.slice(i + 2)) !== null) ?? splits[0];
  if (at === undefined) return failure;
  const reason = failure.slice(at + 2);
  const refusal = readRefusal(reason);
  return t('backup.bookFailure', { book: isolated(failure.slice(0, at)), reason: refusal ? refusalWords(refusal, t) : reason });
}

/** What a refusal says in the interface's words, each page or book named in a run of its own direction. */
export function refusalWords(refusal: Refusal, t: Translate, pageNames: readonly string[] = []): string {
  const params: Record<string, string | number> = { ...refusal.figures };
  if (refusal.code === 'pages-undrawn') {
    const pages = listedNames(refusal.figures.pages ?? '', pageNames).map(isolated);
    params.pages = joinNames(pages, t);
  }
  if (refusal.code === 'pages-picture-missing' || refusal.code === 'archive-pictures-missing') {
    const pages = listedNames(refusal.figures.pages ?? '', pageNames);
    const named = joinNames(pages.slice(0, namedPages).map(isolated), t);
    params.pages = pages.length > namedPages ? named + t('export.andMore', { count: pages.length - namedPages }) : named;
    params.count = Number(refusal.figures.count);
  }
  if (refusal.code === 'page-picture-missing' || refusal.code === 'archive-picture-missing' || refusal.code === 'copy-picture-missing')
    params.page = isolated(refusal.figures.page ?? '');
  if (refusal.code === 'cover-picture-missing' || refusal.code === 'archive-cover-missing' || refusal.code === 'copy-cover-missing')
    params.side = t(`cover.slotLower.${refusal.figures.side === 'back' ? 'back' : 'front'}`);
  if (refusal.code === 'backup-failed' || refusal.code === 'backup-failed-more') {
    params.failure = bookFailureWords(`${refusal.figures.book ?? ''}: ${refusal.figures.reason ?? ''}`, t);
    params.count = Number(refusal.figures.more);
  }
  if (refusal.code === 'library-book-failed') {
    const reason = refusal.figures.reason ?? '';
    const inner = readRefusal(reason);
    params.book = isolated(refusal.figures.book ?? '');
    params.reason = inner ? refusalWords(inner, t, pageNames) : reason;
  }
  if (refusal.code === 'not-a-zip') params.file = isolated(refusal.figures.file ?? '');
  return t(refusalKeys[refusal.code], params);
}

/**
 * What a failed export shows: a refusal by the program's rules in the interface's words (the book's
 * `pageNames` tell apart the pages it lists), any other failure as the back end's sentence.
 */
export function exportErrorText(error: unknown, t: Translate, pageNames: readonly string[] = []): string {
  const refusal = readRefusal(rawErrorText(error));
  return refusal ? refusalWords(refusal, t, pageNames) : errorText(error);
}
