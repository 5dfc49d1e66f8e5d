// Change keys: texts built from the document so that a preview is fetched
// again exactly when something it depends on has changed. Absent values are
// written as fixed words so that "none" and a value never collide.
import type { Project } from '../api/types';
import { pagesOf, pdfOf, trimOf, type Page } from './model';

const text = (value: unknown, absent: string) => (value === null || value === undefined ? absent : String(value));

export function monoPreviewKey(book: Project | null | undefined, pageId: string | null | undefined): string {
  if (!book || !pageId) return 'none';
  const page = pagesOf(book).find((p) => p.id === pageId);
  const mono = page?.mono ?? book.mono;
  return [
    pageId,
    page ? text(page.file, '') : '-',
    text(pdfOf(book).background, ''),
    text(mono.threshold, ''),
    text(mono.strokePx, 'auto'),
    ...(['thinFactor', 'minAreaFrac', 'fill', 'tint', 'pattern', 'dotPitch', 'dotSize', 'dotColor'] as const).map((k) => text(mono[k], '')),
  ].join('|');
}

export function samplesKey(book: Project | null | undefined): string {
  const samples = book?.cover.samples;
  const ids = samples?.pages ?? [];
  if (!book || !samples || !samples.enabled || ids.length === 0) return 'no-samples';
  const pdf = pdfOf(book);
  const pages = pagesOf(book);
  const sampled = ids.flatMap((id) => {
    const page = pages.find((p) => p.id === id);
    if (!page) return [];
    const p: Page = page;
    return [
      [
        p.id,
        text(p.file, ''),
        Boolean(p.monoProcessed),
        Boolean(p.inkDarknessSkip),
        text(p.borderEnabled, '-'),
        text(p.borderZoom, '-'),
        text(p.borderColor, '-'),
      ].join(','),
    ];
  });
  return [
    text(samples.rows, ''),
    text(samples.gapIn, ''),
    text(samples.radiusIn, ''),
    Boolean(samples.originalArt),
    text(samples.cardWidthIn, 'auto'),
    text(samples.xIn, 'centre'),
    text(samples.yIn, 'centre'),
    text(book.artMode, ''),
    text(book.inkDarkness, ''),
    text(pdf.background, ''),
    Boolean(pdf.trimWhitespace),
    text(pdf.marginIn, 'auto'),
    JSON.stringify(book.border ?? null),
    ...sampled,
  ].join('|');
}

export function coverKey(book: Project | null | undefined): string {
  if (!book) return 'unsaved';
  const cover = book.cover;
  const pdf = pdfOf(book);
  const trim = trimOf(book);
  const pages = pagesOf(book);
  return [
    text(cover.layout, ''),
    text(cover.front, '-'),
    Boolean(pdf.grayscaleInterior),
    text(cover.back, '-'),
    text(cover.backMode, ''),
    text(cover.backColor, 'auto'),
    text(cover.spineColor, 'auto'),
    text(cover.safeIn, 'default'),
    text(cover.background, ''),
    text(cover.fillPanels, ''),
    text(cover.fullBleedPanels, ''),
    text(cover.extent, 'legacy'),
    trim.width,
    trim.height,
    text(book.paper, ''),
    pages.length,
    text(book.pageCountOverride, '-'),
    Boolean(pdf.blankPageBetween),
    Boolean(pdf.blankAfterLast),
    Boolean(pdf.padToEven),
    pages
      .filter((p) => p.skipBlankAfter)
      .map((p) => p.id)
      .join(','),
    samplesKey(book),
  ].join('|');
}
