// What the print report's preflight gives the screens: the structured
// warnings, the plain sentences not already said by them, and the print
// resolution of each weak page and of each cover picture.
import type { CoverSide, GeometryReport, PreflightWarning } from '../../api/generated/records';
import type { MessageKey } from '../../i18n/en';
import { isolated, joinNames, type Translate } from '../../i18n/translate';
import { sayCoded, type SaidLine } from '../../lib/coded';
import { shownFileName } from '../../lib/files';
import { figuresByName, letteringWords, roleWord } from './letteringWords';

type Report =
  (Pick<GeometryReport, 'warnings' | 'preflight' | 'coverResolutions'> & Partial<Pick<GeometryReport, 'checks'>>) | null | undefined;

export const preflightOf = (report: Report): PreflightWarning[] => report?.preflight ?? [];

/** The report's sentences that no structured warning says already: each problem is listed once. */
export function otherWarnings(report: Report): string[] {
  const said = new Set(preflightOf(report).map((w) => w.text));
  return (report?.warnings ?? []).filter((w) => !said.has(w));
}

/** The report's checks that the interface words itself, by their code. */
const checkKeys: Readonly<Record<string, MessageKey>> = {
  'too-few-pages': 'export.tooFewPages',
  'spine-too-narrow': 'export.spineTooNarrow',
  'no-front-cover': 'export.noFrontCover',
  'undrawn-pages': 'export.undrawnPages',
  'untraced-pages': 'export.untracedPages',
  'stale-traces': 'export.staleTraces',
  'odd-page-count': 'export.oddPageCount',
  'page-range': 'export.pageRange',
  'page-range-white': 'export.pageRangeWhite',
  'page-range-cream': 'export.pageRangeCream',
  'standard-colour-range': 'export.standardColourRange',
  'colour-cost': 'export.colourCost',
  'blank-art-missing': 'export.blankArtMissing',
  'border-trimmed': 'export.borderTrimmed',
  'no-title-style': 'export.noTitleStyle',
  'title-font-fallback': 'export.titleFontFallback',
};

/**
 * The sentences of `otherWarnings`, each in the interface's words when it is a
 * check whose code the interface knows, else the back end's English sentence.
 * While no design is drawn (`noneDrawn`) the undrawn pages are all there is to
 * export, and exporting offers no proof but says there is nothing to export.
 */
export function otherLines(report: Report, t: Translate, noneDrawn = false): SaidLine[] {
  const checks = report?.checks ?? [];
  const keys: Readonly<Record<string, MessageKey>> = noneDrawn ? { ...checkKeys, 'undrawn-pages': 'export.undrawnAll' } : checkKeys;
  return otherWarnings(report).map((sentence) => {
    const check = checks.find((c) => c.text === sentence);
    return check ? sayCoded(sentence, check.code, check.figures, keys, t) : { text: sentence, english: true };
  });
}

/** The print resolution of every page printing below the store's 300 ppi, by page id. */
export function weakPages(report: Report): Map<string, number> {
  const out = new Map<string, number>();
  for (const w of preflightOf(report)) {
    if (w.kind !== 'resolution') continue;
    for (const page of w.pages) if (page.ppi !== null) out.set(page.id, page.ppi);
  }
  return out;
}

/** The drawn pages whose picture is not in the book's folder (nor their trace, where they print it), by id. */
export function awayPages(report: Report): Set<string> {
  return new Set(preflightOf(report).flatMap((w) => (w.kind === 'picture-missing' ? w.pages.map((page) => page.id) : [])));
}

/** The cover's sides whose picture is not in the book's folder. */
export function awayCoverSides(report: Report): Set<CoverSide> {
  const sides = preflightOf(report).flatMap((w) => (w.kind === 'picture-missing' ? w.panels.map((p) => p.panel) : []));
  return new Set(sides.filter((side): side is CoverSide => side === 'front' || side === 'back'));
}

/** The print resolution of a cover panel's picture, or null when it has none or it cannot be read. */
export function coverPpi(report: Report, side: CoverSide): number | null {
  return report?.coverResolutions?.find((r) => r.panel === side)?.ppi ?? null;
}

/** The message key of a structured warning's lead sentence, when it has one of its own. */
export function preflightLead(w: PreflightWarning) {
  if (w.kind === 'empty-trace') return 'preflight.emptyTrace' as const;
  if (w.kind === 'colour-art') return 'preflight.colourArt' as const;
  if (w.kind === 'zoom-cut') return 'preflight.zoomCut' as const;
  if (w.kind === 'picture-missing') return w.pages.length > 0 ? ('preflight.picturesAway' as const) : ('preflight.coverAway' as const);
  if (w.kind !== 'resolution') return null;
  if (w.pages.length > 0) return w.severity === 'strong' ? ('preflight.pagesLow' as const) : ('preflight.pagesUpscaled' as const);
  return w.severity === 'strong' ? ('preflight.coverLow' as const) : ('preflight.coverUpscaled' as const);
}

/**
 * What the report says of `pageIds`' pictures (their print resolution, colour
 * that prints grey), one sentence a warning, naming only those pages: the
 * notes on pictures imported into a book that traces them first, said once
 * they print as traced.
 */
export function pageNotes(report: Report, pageIds: readonly string[], names: ReadonlyMap<string, string>, t: Translate): string[] {
  const wanted = new Set(pageIds);
  const out: string[] = [];
  for (const w of preflightOf(report)) {
    const pages = w.pages.filter((p) => wanted.has(p.id));
    if (w.kind === 'zoom-cut' || preflightLead(w) === null || pages.length === 0) continue;
    out.push(preflightWords({ ...w, pages }, names, t)!);
  }
  return out;
}

/**
 * A structured warning that names no page of its own, in the interface's words: a cover picture's
 * resolution or its file away, art under the barcode, lettering on art of its own tone or over other
 * lettering; null for one the interface cannot word (a newer kind, or figures it does not know).
 */
export function panelWords(w: PreflightWarning, t: Translate): string | null {
  const f = figuresByName(w.figures ?? []);
  const lead = preflightLead(w);
  if (lead !== null && w.pages.length === 0) {
    const panel = w.panels[0];
    return t(lead, { panel: t(`cover.slotLower.${panel?.panel === 'back' ? 'back' : 'front'}`), ppi: Math.round(panel?.ppi ?? 0) });
  }
  if (w.kind === 'barcode-art' && f.share !== undefined) return t('preflight.barcodeArt', { share: f.share });
  if (w.kind === 'lettering-contrast' && (f.tone === 'dark' || f.tone === 'light') && f.share !== undefined) {
    const role = roleWord(f.role, t);
    return role === null ? null : t('preflight.letteringContrast', { role, tone: t(`preflight.tone.${f.tone}`), share: f.share });
  }
  if (w.kind === 'lettering-overlap') {
    const issue = letteringWords('lettering-overlap', w.figures ?? [], t);
    return issue === null ? null : t('preflight.letteringOverlap', { issue });
  }
  return null;
}

/**
 * A structured warning in the interface's words, its pages named by `names` (by id), each in a run
 * of its own direction, with their print resolution; null for one the interface cannot word.
 */
export function preflightWords(w: PreflightWarning, names: ReadonlyMap<string, string>, t: Translate): string | null {
  const lead = preflightLead(w);
  if (lead === null || w.pages.length === 0) return panelWords(w, t);
  const named = w.pages.map((p) => {
    const name = isolated(names.get(p.id) ?? p.id);
    return p.ppi !== null ? t('preflight.pageLink', { name, ppi: Math.round(p.ppi) }) : name;
  });
  return `${t(lead, { count: w.pages.length })} ${joinNames(named, t)}`;
}

/**
 * The warnings of `add_pages` about the pictures that could not be used: one for
 * each, before the preflight notes on those that were (which the interface words
 * itself from the print report).
 */
export function failedImports(picked: number, added: number, warnings: readonly string[]): string[] {
  return warnings.slice(0, Math.max(0, Math.min(picked - added, warnings.length)));
}

/** Why the back end could not use a picture, by the start or end of its English reason. */
const importReasons: readonly [RegExp, MessageKey][] = [
  [/\(too large to decode: [^()]*\)$/, 'pages.importTooLarge'],
  [/\(unsupported or corrupt image\)$/, 'pages.importUnreadable'],
  [/^(cannot open|cannot read|could not read the picked file) /, 'pages.importUnopened'],
];

/**
 * One of `failedImports` in the interface's words: the name of the picked file it is about (the
 * back end starts it with the whole location, one of `picked`) and why it could not be used.
 */
export function importFailureText(warning: string, picked: readonly string[], t: Translate): string {
  const location = picked.find((p) => warning.startsWith(`${p}: `)) ?? warning.slice(0, Math.max(0, warning.indexOf(': ')));
  const reason = warning.slice(location.length + 2);
  const name = isolated(shownFileName(location));
  // The copy into the book's folder failed: the system's reason ("No space left on device") is said as it comes.
  const own = `cannot import ${location}: `;
  const cause = reason.startsWith(own) ? reason.slice(own.length) : /^cannot (?:import|create) .*: ([^:]+)$/.exec(reason)?.[1];
  if (cause) return t('pages.importFailure', { name, reason: t('pages.importNotWritten', { reason: isolated(cause) }) });
  const key = importReasons.find(([pattern]) => pattern.test(reason))?.[1] ?? 'pages.importNotAdded';
  return t('pages.importFailure', { name, reason: t(key) });
}
