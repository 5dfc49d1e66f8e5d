// Which pages go into the ebook, and the pages the ebook panel lists.
import type { Page } from '../../preview/model';
import { isDesign, isDrawn } from '../../preview/model';
import { inEbook } from '../pages';

/** Reading pages go in by default; explicit blanks and replacement back artwork stay out. */
export const defaultExcluded = (page: Page) => page.kind === 'blank' || Boolean(page.backOf);

export const ebookIncluded = inEbook;

export interface EbookSelection {
  included: Page[];
  excluded: number;
  undrawn: number;
}

export function ebookSelection(pages: readonly Page[]): EbookSelection {
  const included = pages.filter(ebookIncluded);
  return {
    included,
    excluded: pages.length - included.length,
    undrawn: included.filter((p) => isDesign(p) && !isDrawn(p)).length,
  };
}

/** Pages whose name holds `search`, both in the user's lower case. */
export function matchingPages(pages: readonly Page[], search: string): Page[] {
  const needle = search.toLocaleLowerCase();
  return pages.filter((p) => (p.name ?? '').toLocaleLowerCase().includes(needle));
}

/** Whether a page name holds the word "contents" on its own. */
export const mentionsContents = (name: string) => /\bcontents\b/i.test(name);
