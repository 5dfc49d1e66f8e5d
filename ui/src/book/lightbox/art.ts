// The rules behind the lightbox's prompt and artwork actions.
import type { ComposedPrompt } from '../../api/commands';
import type { MessageKey } from '../../i18n/en';
import { isDrawn, type Page } from '../../preview/model';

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

/** The artwork's print resolution in the target, with its note; null when a size is unknown. */
export function printResolution(w: number, h: number, W: number, H: number, frame: boolean) {
  if (!(w > 0 && h > 0 && W > 0 && H > 0)) return null;
  const d = frame ? w / W : Math.max(w / W, h / H);
  return { dpi: Math.round(d), note: d < 200 ? ('low' as const) : d < 300 ? ('upscaled' as const) : null };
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
