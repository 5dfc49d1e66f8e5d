// What the print report's preflight gives the screens: the structured
// warnings, the plain sentences not already said by them, and the print
// resolution of each weak page and of each cover picture.
import type { CoverSide, GeometryReport, PreflightWarning } from '../../api/generated/records';

type Report = Pick<GeometryReport, 'warnings' | 'preflight' | 'coverResolutions'> | null | undefined;

export const preflightOf = (report: Report): PreflightWarning[] => report?.preflight ?? [];

/** The report's sentences that no structured warning says already: each problem is listed once. */
export function otherWarnings(report: Report): string[] {
  const said = new Set(preflightOf(report).map((w) => w.text));
  return (report?.warnings ?? []).filter((w) => !said.has(w));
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

/** The print resolution of a cover panel's picture, or null when it has none or it cannot be read. */
export function coverPpi(report: Report, side: CoverSide): number | null {
  return report?.coverResolutions?.find((r) => r.panel === side)?.ppi ?? null;
}

/** The message key of a structured warning's lead sentence, when it has one of its own. */
export function preflightLead(w: PreflightWarning) {
  if (w.kind === 'colour-art') return 'preflight.colourArt' as const;
  if (w.kind !== 'resolution') return null;
  if (w.pages.length > 0) return w.severity === 'strong' ? ('preflight.pagesLow' as const) : ('preflight.pagesUpscaled' as const);
  return w.severity === 'strong' ? ('preflight.coverLow' as const) : ('preflight.coverUpscaled' as const);
}

/**
 * The warnings of `add_pages`: one for each picture that could not be used,
 * then the preflight notes on the pictures that were (too small to print
 * sharply, colour in a black-ink book).
 */
export function importWarnings(picked: number, added: number, warnings: readonly string[]) {
  const failed = Math.max(0, Math.min(picked - added, warnings.length));
  return { failed: warnings.slice(0, failed), notes: warnings.slice(failed) };
}
