// Typed views of the parts of the book document that the previews and the book
// screen read. The document itself stays a loose record, so keys this interface
// does not know travel back to the back end unchanged.
import type { Project } from '../api/types';

export interface InkBox {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface PageMetrics {
  width: number;
  height: number;
  ink?: InkBox;
  monoInk?: InkBox | null;
}

export interface PageText {
  style: string;
  text: string;
  x: number;
  y: number;
  width: number;
}

export interface TextStyle {
  id: string;
  family?: string;
  weight?: number;
  sizePt?: number;
  lineHeight?: number;
  align?: string;
  uppercase?: boolean;
  color?: string;
  hollow?: boolean;
  strokePt?: number;
}

export interface BorderSpec {
  enabled: boolean;
  pageNumbers?: boolean;
  numberStyle?: string;
  numberFontSizePt?: number;
  numberPaddingPt?: number;
  numberMatchRadius?: boolean;
  numberStartPage?: number | null;
  numberEndPage?: number | null;
  thicknessPt: number;
  radiusPt: number;
  insetIn: number;
  paddingIn: number;
  zoom: number;
  color: string;
}

export type PageKind = 'artwork' | 'blank' | 'copyright';
export type PageStatus = 'unreviewed' | 'done' | 'needs-refinement';

export interface Page {
  id: string;
  name: string;
  kind?: PageKind;
  file?: string;
  prompt?: string;
  status?: PageStatus;
  copyrightText?: string;
  metrics?: PageMetrics | null;
  texts?: PageText[];
  history?: unknown[];
  borderEnabled?: boolean | null;
  borderZoom?: number | null;
  borderColor?: string | null;
  inkDarknessSkip?: boolean;
  backOf?: string | null;
  monoProcessed?: boolean;
  monoSkip?: boolean;
  skipBlankAfter?: boolean;
  ebookExcluded?: boolean | null;
  [key: string]: unknown;
}

export interface PdfOptions {
  grayscaleInterior?: boolean;
  background?: string;
  blankPageBetween?: boolean;
  blankAfterLast?: boolean;
  padToEven?: boolean;
  alternateGutter?: boolean;
  trimWhitespace?: boolean;
  blankReplacement?: { enabled?: boolean; page?: Page };
  [key: string]: unknown;
}

export interface Trim {
  width: number;
  height: number;
}

/** [x, y, width, height] in inches from the trimmed page's top-left corner. */
export type LiveBox = [number, number, number, number];

export interface TitleLayout {
  reserveIn: number;
  text: PageText;
  lineHeightPt: number;
}

export const defaultBorder: BorderSpec = {
  enabled: false,
  pageNumbers: false,
  numberStyle: 'corner',
  numberFontSizePt: 14,
  numberPaddingPt: 5.76,
  numberMatchRadius: false,
  numberStartPage: 1,
  numberEndPage: null,
  thicknessPt: 3,
  radiusPt: 36,
  insetIn: 0.375,
  paddingIn: 0.12,
  zoom: 1,
  color: '#000000',
};

export const pagesOf = (book: Project | null | undefined): Page[] => (book?.pages ?? []) as Page[];
export const pdfOf = (book: Project | null | undefined): PdfOptions => (book?.pdf ?? {}) as PdfOptions;
export const borderOf = (book: Project | null | undefined): BorderSpec => ({
  ...defaultBorder,
  ...((book?.border ?? {}) as Partial<BorderSpec>),
});
export const trimOf = (book: Project | null | undefined): Trim => (book?.trim as Trim | undefined) ?? { width: 8.5, height: 11 };
export const isDesign = (page: Page): boolean => !page.kind || page.kind === 'artwork';
export const isDrawn = (page: Page): boolean => (page.file ?? '').trim() !== '';
