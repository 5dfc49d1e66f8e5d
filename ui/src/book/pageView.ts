// The preview inputs of one page of an open book, shared by the cards, the
// spread view and the lightbox.
import type { GeometryReport } from '../api/commands';
import type { Project } from '../api/types';
import { effectiveBorder, pageDarkness, pageSide, printedPageNumber } from '../preview/geometry';
import { borderOf, pagesOf, pdfOf, trimOf, type LiveBox, type Page, type TitleLayout } from '../preview/model';
import type { PagePreviewProps } from '../preview/PagePreview';
import type { PicturesMap } from '../preview/support';
import { awayPages } from './tabs/preflightModel';

function asLiveBox(value: readonly number[] | undefined): LiveBox | null {
  if (!value || value.length !== 4 || !value.every((v) => Number.isFinite(v))) return null;
  return [value[0], value[1], value[2], value[3]];
}

export function liveBoxes(geometry: GeometryReport | null): { recto: LiveBox | null; verso: LiveBox | null } {
  return { recto: asLiveBox(geometry?.liveBoxRecto), verso: asLiveBox(geometry?.liveBoxVerso) };
}

/** Whether the page at `index` takes the recto live area (from the report; recto when it says nothing). */
export function designIsRecto(geometry: GeometryReport | null, index: number): boolean {
  return geometry?.designSides[index] !== false;
}

export function liveBoxOf(geometry: GeometryReport | null, index: number): LiveBox | null {
  const boxes = liveBoxes(geometry);
  return designIsRecto(geometry, index) ? boxes.recto : boxes.verso;
}

export function titleLayoutOf(geometry: GeometryReport | null, pageId: string): TitleLayout | null {
  return geometry?.titleLayouts[pageId] ?? null;
}

/** Whether the print report says the page's picture is not in the book's folder: it has nothing to show. */
export function pictureAway(geometry: GeometryReport | null, pageId: string): boolean {
  return awayPages(geometry).has(pageId);
}

/** Shows the traced picture: a monochrome book, a traced page, and a traced file to show. */
export function showsTraced(book: Project, page: Page, pictures: PicturesMap): boolean {
  return book.artMode === 'monochrome' && Boolean(page.monoProcessed) && Boolean(pictures.get(page.id)?.mono);
}

export function previewFor(
  book: Project,
  index: number,
  geometry: GeometryReport | null,
  pictures: PicturesMap,
  src?: string | null,
): PagePreviewProps {
  const page = pagesOf(book)[index];
  const pdf = pdfOf(book);
  const border = effectiveBorder(borderOf(book), page);
  const native = page.kind === 'blank' || page.kind === 'copyright';
  const traced = showsTraced(book, page, pictures);
  const picture = pictures.get(page.id);
  // An address of a file that is away would show a broken picture: the page shows empty instead.
  const away = pictureAway(geometry, page.id);
  return {
    trim: trimOf(book),
    border: native ? { ...border, enabled: false } : border,
    background: native ? '#ffffff' : pdf.background,
    liveBox: native ? null : liveBoxOf(geometry, index),
    metrics: page.metrics,
    trimWhitespace: native ? false : pdf.trimWhitespace,
    src: away ? null : src !== undefined && !traced ? src : ((traced ? picture?.mono : picture?.art) ?? null),
    mono: traced,
    darkness: pageDarkness(book, page),
    grayscale: pdf.grayscaleInterior,
    nativePage: native,
    pageNumber: printedPageNumber(book, index),
    pageNumberSide: pageSide(book, index),
    texts: page.texts,
    textStyles: book.textStyles ?? [],
    titleLayout: titleLayoutOf(geometry, page.id),
    alt: page.name,
  };
}
