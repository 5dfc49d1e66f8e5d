// What an export says beside its file (the interior, cover and ebook PDFs and
// the ebook cover): each of its English sentences in the interface's words,
// by the code and figures that come beside it.
import type { Check, PreflightWarning } from '../../api/generated/records';
import type { MessageKey } from '../../i18n/en';
import { isolated, joinNames, type Translate } from '../../i18n/translate';
import { codedWords, type SaidLine } from '../../lib/coded';
import { figuresByName, letteringWords } from './letteringWords';
import { preflightWords } from './preflightModel';

/** An export's answer: its sentences, and what comes beside them. */
export interface ExportAnswer {
  warnings: readonly string[];
  checks?: readonly Check[];
  preflight?: readonly PreflightWarning[];
}

/** The export's own sentences said by their code alone, their figures filled in. */
const checkKeys: Readonly<Record<string, MessageKey>> = {
  'blank-art-gone': 'export.blankArtGone',
  'text-font-fallback': 'export.textFontFallback',
  'missing-glyphs': 'export.missingGlyphs',
  'no-text-style': 'export.noTextStyle',
  'ebook-text-in-images': 'ebook.textInImages',
};

/** A coded sentence of an export in the interface's words; null for a code it does not know. */
export function exportCheckWords(check: Check, t: Translate): string | null {
  if (check.code === 'pages-left-out') {
    const { count, proof } = figuresByName(check.figures);
    const pages = check.figures.filter((f) => f.name === 'page').map((f) => isolated(f.value));
    if (count === undefined || proof === undefined) return null;
    return `${t('export.pagesLeftOut', { count, pages: joinNames(pages, t) })} ${t('export.leftOutProof', { count: proof })}`;
  }
  return codedWords(check.code, check.figures, checkKeys, t) ?? letteringWords(check.code, check.figures, t);
}

/**
 * Every sentence of an export's answer, in order: in the interface's words when it comes again
 * beside as a check or a preflight warning the interface can word (the pages named by `names`, by
 * id, each in a run of its own direction), else the back end's English sentence as it is.
 */
export function exportWarningLines(answer: ExportAnswer, names: ReadonlyMap<string, string>, t: Translate): SaidLine[] {
  return answer.warnings.map((sentence) => {
    const preflight = answer.preflight?.find((w) => w.text === sentence);
    const check = answer.checks?.find((c) => c.text === sentence);
    const worded = preflight ? preflightWords(preflight, names, t) : check ? exportCheckWords(check, t) : null;
    return worded === null ? { text: sentence, english: true } : { text: worded, english: false };
  });
}
