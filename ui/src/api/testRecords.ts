// Records for tests: the members a test gives, the rest from the back end's
// record defaults, as the back end reads a document with keys left out.
import {
  defaults,
  type BorderSpec,
  type CoverSpec,
  type Job,
  type MonoOptions,
  type Page,
  type PdfOptions,
  type Project,
} from './generated/records';

export interface BookSketch extends Partial<Omit<Project, 'pages' | 'pdf' | 'border' | 'mono' | 'cover'>> {
  pages?: Partial<Page>[];
  pdf?: Partial<PdfOptions>;
  border?: Partial<BorderSpec>;
  mono?: Partial<MonoOptions>;
  cover?: Partial<CoverSpec>;
}

export const pageOf = (page: Partial<Page> = {}): Page => ({ ...structuredClone(defaults.Page), ...page });

export function bookOf(sketch: BookSketch = {}): Project {
  const base = structuredClone(defaults.Project);
  return {
    ...base,
    ...sketch,
    pages: (sketch.pages ?? []).map(pageOf),
    pdf: { ...base.pdf, ...sketch.pdf },
    border: { ...base.border, ...sketch.border },
    mono: { ...base.mono, ...sketch.mono },
    cover: { ...base.cover, ...sketch.cover },
  };
}

/** A job row: queued, nothing done, no book. */
export const jobOf = (job: Partial<Job> = {}): Job => ({
  id: 'j',
  label: '',
  status: 'queued',
  command: '',
  done: 0,
  total: 0,
  note: '',
  createdAt: '',
  updatedAt: '',
  ...job,
});
