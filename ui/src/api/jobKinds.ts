// Written from the back end's table of job kinds (src/jobs/kinds.hpp) by the
// `job_kinds_ts` build target; do not edit by hand.

/** Every command that runs through the job queue. */
export const queuedCommands: ReadonlySet<string> = new Set([
  'generate_page_image',
  'generate_page_via_chat',
  'refine_page_image',
  'generate_cover_image',
  'process_monochrome_page',
  'export_interior',
  'export_cover',
  'export_cover_png',
  'export_ebook_pdf',
  'export_ebook_cover',
  'copy_book_grayscale',
  'import_book_zip',
  'export_book_zip',
  'prepare_kdp_bundle',
  'fix_kdp_categories',
  'generate_book_plan',
  'plan_book_via_chat',
]);

/** The job kinds that draw a page (counted in a book's drawing batch). */
export const pageDrawingCommands: ReadonlySet<string> = new Set([
  'generate_page_image',
  'generate_page_via_chat',
  'refine_page_image',
]);

/** The short title of each kind, as a job's label holds it. */
export const jobKindLabels: Readonly<Record<string, string>> = {
  generate_page_image: 'Draw page',
  generate_page_via_chat: 'Draw page',
  refine_page_image: 'Refine page',
  generate_cover_image: 'Draw cover',
  process_monochrome_page: 'Trace page',
  export_interior: 'Export interior PDF',
  export_cover: 'Export cover PDF',
  export_cover_png: 'Export cover PNG',
  export_ebook_pdf: 'Export ebook PDF',
  export_ebook_cover: 'Export ebook cover JPEG',
  copy_book_grayscale: 'Create grayscale copy',
  import_book_zip: 'Import book ZIP',
  export_book_zip: 'Export book ZIP',
  prepare_kdp_bundle: 'Prepare KDP publishing bundle',
  fix_kdp_categories: 'Fix KDP categories',
  generate_book_plan: 'Plan book',
  plan_book_via_chat: 'Plan book',
};
