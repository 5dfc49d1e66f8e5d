// The parts of the book document that the previews and the book screen read,
// as the back end describes them (../api/generated/records.ts).
import { defaults, type BorderSpec, type Page, type PdfOptions, type Trim } from '../api/generated/records';
import type { Project } from '../api/types';

export type {
  BorderSpec,
  InkBox,
  Page,
  PageKind,
  PageMetrics,
  PageStatus,
  PageText,
  PdfOptions,
  TextStyle,
  TitleLayout,
  Trim,
} from '../api/generated/records';

/** [x, y, width, height] in inches from the trimmed page's top-left corner. */
export type LiveBox = [number, number, number, number];

export const defaultBorder: BorderSpec = defaults.BorderSpec;

export const pagesOf = (book: Project | null | undefined): Page[] => book?.pages ?? [];
export const pdfOf = (book: Project | null | undefined): PdfOptions => book?.pdf ?? defaults.PdfOptions;
export const borderOf = (book: Project | null | undefined): BorderSpec => book?.border ?? defaultBorder;
export const trimOf = (book: Project | null | undefined): Trim => book?.trim ?? defaults.Trim;
export const isDesign = (page: Pick<Page, 'kind'>): boolean => page.kind === 'artwork';
export const isDrawn = (page: Pick<Page, 'file'>): boolean => page.file.trim() !== '';
