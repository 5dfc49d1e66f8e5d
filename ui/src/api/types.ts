// The book document as the interface holds it, and the back-end records that are
// not described on the back end's side (the library's rows).
import type { ArtMode, CoverSpec, MonoOptions, Page, Project as BookDocument, Trim } from './generated/records';

export interface ProjectSummary {
  id: string;
  name: string;
  author: string;
  authorId?: string | null;
  createdAt: string;
  updatedAt: string;
  pageCount: number;
  generatedPageCount: number;
  needsWorkCount: number;
  unreviewedCount: number;
  allDone: boolean;
  trim: Trim;
  artMode: ArtMode;
  hasCover: boolean;
  grayscaleInterior: boolean;
  frontPath: string;
}

export interface ProjectPage {
  items: ProjectSummary[];
  total: number;
  page: number;
  pageSize: number;
}

/** A record as the cover and monochrome tabs still build it: any members. */
type LooseRecord = Record<string, unknown>;

/**
 * The book document, as the back end describes it. Reading any member gives the
 * exact record. CoverTab, CoverTextSection and MonochromeTab still write the
 * cover, the tracing settings and a page's tracing settings as loose objects, so
 * until they are typed those three members also accept them when written.
 */
export interface Project extends Omit<BookDocument, 'cover' | 'mono' | 'pages'> {
  get cover(): CoverSpec;
  set cover(value: CoverSpec | LooseRecord);
  get mono(): MonoOptions;
  set mono(value: MonoOptions | LooseRecord);
  get pages(): Page[];
  set pages(value: (Page | (Omit<Page, 'mono'> & { mono: LooseRecord }))[]);
}

export interface Author {
  id: string;
  name: string;
  bookCount: number;
}
