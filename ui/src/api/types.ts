// The book document as the interface holds it, and the back-end records that are
// not described on the back end's side (the library's rows).
import type { ArtMode, Project as BookDocument, Trim } from './generated/records';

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

/** The book document, as the back end describes it. */
export type Project = BookDocument;

export interface Author {
  id: string;
  name: string;
  bookCount: number;
}
