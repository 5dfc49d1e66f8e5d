// The rules behind the lightbox's prompt and artwork actions.
import type { ComposedPrompt } from '../../api/commands';
import type { MessageKey } from '../../i18n/en';
import type { Project } from '../../api/types';
import { isDrawn, pdfOf, type Page } from '../../preview/model';
import type { ArtFit, ArtInk } from '../../lib/printResolution';
import { printsTrace } from '../pages';

export const maxStyleReferences = 6;

/** Why the page cannot be drawn now, as a message key, or null when it can. */
export function drawBlocker(imageReady: boolean, prompt: string | undefined): MessageKey | null {
  if (!imageReady) return 'lightbox.addApiKey';
  if ((prompt ?? '').trim() === '') return 'lightbox.writePromptFirst';
  return null;
}

/** The 1-based place of the page's file among its candidates; 1 when it is not among them. */
export function candidateNumber(file: string | undefined, candidates: readonly string[]): number {
  const at = file ? candidates.indexOf(file) : -1;
  return at < 0 ? 1 : at + 1;
}

/** Up to six other drawn pages marked done, in book order. */
export function doneReferences(pages: readonly Page[], pageId: string): string[] {
  return pages
    .filter((p) => p.id !== pageId && isDrawn(p) && p.status === 'done')
    .slice(0, maxStyleReferences)
    .map((p) => p.id);
}

/**
 * How a page's art fills its print target: framed art without a title fills the frame's width
 * (unless that cuts its ink), art below a title and art on a page with neither fit whole.
 */
export const pageArtFit = (target: string, titled: boolean): ArtFit => (titled ? 'contain' : target === 'frame' ? 'width' : 'whole');

/** What the page's art is placed by: the ink box of what prints (its trace once traced) and the whitespace trim. */
export function pageArtInk(book: Project, page: Page): ArtInk {
  const metrics = page.metrics;
  return { ink: (printsTrace(book, page) && metrics?.monoInk) || metrics?.ink || null, trim: pdfOf(book).trimWhitespace };
}

/** The drawing-checks line: the elements the prompt checks, or null when it checks none. */
export function drawingChecks(composed: ComposedPrompt | null, page: Pick<Page, 'elements' | 'complexity'>) {
  const elements = composed?.elements ?? [];
  if (elements.length === 0) return null;
  const own = (page.elements ?? []).length > 0;
  const complexity = page.complexity ?? '';
  return { list: elements.join(', '), guessed: !own, complexity };
}

/** The remove confirmation's message keys by what removing the page does to the printed book. */
export function removeTexts(returnsBlank: boolean, hasBack: boolean): Record<'title' | 'confirm' | 'note', MessageKey> {
  return {
    title: returnsBlank ? 'lightbox.returnTitle' : 'lightbox.removeConfirmTitle',
    confirm: returnsBlank ? 'lightbox.returnConfirm' : 'pages.removePage',
    note: returnsBlank ? 'lightbox.removeReturnsBlank' : hasBack ? 'lightbox.removeWithBack' : 'lightbox.removeRecount',
  };
}
