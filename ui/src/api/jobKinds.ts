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
