// The book document as the interface holds it, and the library's rows.
import type { Project as BookDocument } from './generated/records';

/** The book document, as the back end describes it. */
export type Project = BookDocument;

export type { Author, ProjectPage, ProjectSummary } from './generated/records';
