// The parts of back-end records that the interface reads.
import type { Trim } from '../lib/bookSetup';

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
  artMode: string;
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

/** The book document; the interface keeps every key it does not touch as it came. */
export type Project = Record<string, unknown> & {
  id: string;
  name: string;
  author?: string;
  authorId?: string | null;
  trim?: Trim;
  paper?: string;
  artMode?: string;
  pdf?: Record<string, unknown>;
  pages?: { id: string; name?: string; file?: string }[];
};

export interface Author {
  id: string;
  name: string;
  bookCount: number;
}
