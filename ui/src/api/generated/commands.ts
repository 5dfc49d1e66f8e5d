// Written from the back end's command registrations by the `bridge_types_ts` build
// target (src/bridge_types/bridge_types.cpp); do not edit by hand.
import type {
  AiLogEntry,
  AiProvider,
  AiTotals,
  Author,
  BackupStatus,
  BundleResult,
  CindralProvider,
  ComposedPrompt,
  CostEstimate,
  CoverFont,
  CoverInfo,
  CoverSide,
  CoverSpec,
  CoverText,
  CoverVersionRow,
  EbookCoverResult,
  ExportResult,
  ExportStatus,
  FontFile,
  GeometryReport,
  IdeaSpec,
  PageAssetEntry,
  PageKind,
  PageVersionRow,
  PlatformInfo,
  Prices,
  Project,
  ProjectPage,
  SettingsPatch,
  SettingsView,
  Style,
  TextRole,
  TextSlot,
  TextStyle,
  WebFontEntry,
} from './records';

export type JsonValue = string | number | boolean | null | JsonValue[] | { [key: string]: JsonValue };

export type CindralStatus = {
  ok: boolean;
  detail: string;
  providers: string[];
};

export type ProjectWithWarnings = {
  project: Project;
  warnings: string[];
};

export type MonoSummary = {
  width: number;
  height: number;
  strokePx: number | null;
  outlinedShapes: number;
  solidShapes: number;
  colorableFraction: number | null;
};

export type TopicIdea = {
  topic: string;
  why: string;
};

/** The commands registered with their types: each one's arguments and reply. */
export interface GeneratedCommandTable {
  add_pages: { args: { id: string; paths: string[]; }; reply: [Project, string[]] };
  ai_log: { args: { limit: number; }; reply: AiLogEntry[] };
  ai_totals: { args: { bookId: string; }; reply: AiTotals };
  backup_now: { args: Record<string, never>; reply: BackupStatus };
  backup_status: { args: Record<string, never>; reply: BackupStatus };
  book_prompt: { args: { spec: IdeaSpec; }; reply: string };
  choose_page_candidate: { args: { id: string; pageId: string; file: string; }; reply: Project };
  cindral_status: { args: Record<string, never>; reply: CindralStatus };
  clear_ai_log: { args: Record<string, never>; reply: null };
  clear_monochrome: { args: { id: string; }; reply: Project };
  clipboard_text: { args: Record<string, never>; reply: string };
  compose_cover_prompt: { args: { id: string; slot: CoverSide; guide?: boolean | null; }; reply: ComposedPrompt };
  compose_prompt: { args: { id: string; pageId: string; }; reply: ComposedPrompt };
  copy_book_grayscale: { args: { id: string; }; reply: Project };
  copy_cover_image: { args: { id: string; slot: CoverSide; }; reply: null };
  copy_page_image: { args: { id: string; pageId: string; original: boolean; }; reply: null };
  cover_fonts: { args: Record<string, never>; reply: CoverFont[] };
  cover_info: { args: { id: string; }; reply: CoverInfo };
  cover_layout_guide: { args: { id: string; slot: CoverSide; copy?: boolean | null; }; reply: string | null };
  cover_text_defaults: { args: { cover: CoverSpec; }; reply: CoverText[] };
  cover_text_preset: { args: { role: TextRole; slot: TextSlot; existing: CoverText[]; }; reply: CoverText };
  cover_versions: { args: { id: string; }; reply: CoverVersionRow[] };
  create_author: { args: { name: string; }; reply: Author };
  create_book_from_json: { args: { spec: IdeaSpec; json: string; styleId?: string | null; }; reply: ProjectWithWarnings };
  create_project: { args: { name: string; authorId?: string | null; }; reply: Project };
  delete_author: { args: { id: string; }; reply: null };
  delete_cover_version: { args: { id: string; file: string; }; reply: Project };
  delete_project: { args: { id: string; }; reply: null };
  delete_style: { args: { id: string; }; reply: Style[] };
  describe_page: { args: { id: string; pageId: string; }; reply: Project };
  duplicate_page: { args: { id: string; pageId: string; }; reply: Project };
  ensure_fonts: { args: { id: string; textStyles?: TextStyle[] | null; cover?: CoverSpec | null; force?: boolean | null; }; reply: FontFile[] };
  ensure_page_metrics: { args: { id: string; force: boolean; }; reply: Project };
  estimate_book_cost: { args: { id: string; }; reply: CostEstimate };
  export_all_books: { args: { path: string; }; reply: number };
  export_book_zip: { args: { id: string; path: string; }; reply: string };
  export_cover: { args: { id: string; outPath?: string | null; }; reply: ExportResult };
  export_cover_png: { args: { id: string; outPath?: string | null; }; reply: string };
  export_ebook_cover: { args: { id: string; outPath?: string | null; }; reply: EbookCoverResult };
  export_ebook_pdf: { args: { id: string; outPath?: string | null; }; reply: ExportResult };
  export_interior: { args: { id: string; outPath?: string | null; skipUndrawn?: boolean | null; }; reply: ExportResult };
  export_status: { args: { id: string; }; reply: ExportStatus[] };
  fix_kdp_categories: { args: { id: string; }; reply: Project };
  generate_book_plan: { args: { spec: IdeaSpec; styleId?: string | null; }; reply: ProjectWithWarnings };
  generate_cover_image: { args: { id: string; slot: CoverSide; }; reply: Project };
  generate_page_image: { args: { id: string; pageId: string; cindralProvider?: CindralProvider | null; }; reply: Project };
  generate_page_via_chat: { args: { id: string; pageId: string; }; reply: Project };
  geometry: { args: { id: string; }; reply: GeometryReport };
  import_book_zip: { args: { path: string; }; reply: Project };
  import_pasted_reference: { args: { data: string; mime: string; }; reply: string };
  import_references: { args: { paths: string[]; }; reply: string[] };
  import_zip: { args: { path: string; }; reply: Project[] };
  insert_page: { args: { id: string; kind: PageKind; beforePageId?: string | null; copyrightText: string; }; reply: Project };
  list_authors: { args: Record<string, never>; reply: Author[] };
  list_models: { args: { provider: AiProvider; }; reply: string[] };
  list_projects: { args: { page: number; pageSize: number; }; reply: ProjectPage };
  list_styles: { args: Record<string, never>; reply: Style[] };
  load_prices: { args: Record<string, never>; reply: Prices };
  load_project: { args: { id: string; }; reply: Project };
  load_settings: { args: Record<string, never>; reply: SettingsView };
  local_fonts: { args: Record<string, never>; reply: FontFile[] };
  mono_preview: { args: { id: string; pageId: string; size: number; }; reply: [string, MonoSummary] };
  new_page: { args: { id: string; name?: string | null; }; reply: Project };
  open_in_editor: { args: { path: string; }; reply: null };
  page_art_path: { args: { id: string; pageId: string; }; reply: string };
  page_art_stamp: { args: { id: string; pageId: string; }; reply: string };
  page_assets: { args: { id: string; }; reply: PageAssetEntry[] };
  page_preview: { args: { id: string; pageId: string; size: number; raw: boolean; }; reply: string };
  page_versions: { args: { id: string; pageId: string; }; reply: PageVersionRow[] };
  paste_cover_art: { args: { id: string; slot: CoverSide; }; reply: Project };
  paste_page_art: { args: { id: string; pageId: string; }; reply: Project };
  pick_backup_folder: { args: Record<string, never>; reply: string | null };
  plan_book_via_chat: { args: { spec: IdeaSpec; styleId?: string | null; }; reply: ProjectWithWarnings };
  platform_info: { args: Record<string, never>; reply: PlatformInfo };
  prepare_kdp_bundle: { args: { id: string; path: string; }; reply: BundleResult };
  preview_font: { args: { id: string; family: string; weight: number; save?: boolean | null; }; reply: FontFile };
  process_monochrome_page: { args: { id: string; pageId: string; }; reply: [Project, MonoSummary] };
  project_folder: { args: { id: string; }; reply: string };
  read_picked_text: { args: { path: string; }; reply: string };
  refine_page_image: { args: { id: string; pageId: string; instruction: string; contextPages?: string[] | null; }; reply: Project };
  refresh_page_art: { args: { id: string; pageId: string; }; reply: Project };
  remove_page: { args: { id: string; pageId: string; }; reply: Project };
  rename_author: { args: { id: string; name: string; }; reply: null };
  reorder_pages: { args: { id: string; order: string[]; }; reply: Project };
  replace_blank_after: { args: { id: string; pageId: string; }; reply: Project };
  replace_page_art: { args: { id: string; pageId: string; path: string; }; reply: Project };
  restore_backups: { args: { files: string[]; }; reply: [Project[], string[]] };
  restore_builtin_styles: { args: Record<string, never>; reply: Style[] };
  restore_cover_version: { args: { id: string; slot: CoverSide; file: string; }; reply: Project };
  restore_document: { args: { id: string; document: Project; }; reply: Project };
  restore_page: { args: { id: string; pageId: string; }; reply: Project };
  restore_page_version: { args: { id: string; pageId: string; file: string; }; reply: Project };
  save_prices: { args: { prices: Prices; }; reply: Prices };
  save_project: { args: { project: Project; }; reply: Project };
  save_settings: { args: { patch: SettingsPatch; }; reply: SettingsView };
  search_fonts: { args: { id: string; query: string; }; reply: WebFontEntry[] };
  set_backup_folder: { args: { folder: string; name?: string | null; }; reply: BackupStatus };
  set_cover_image: { args: { id: string; slot: CoverSide; path?: string | null; }; reply: Project };
  stop_cover_generation: { args: Record<string, never>; reply: null };
  suggest_topics: { args: { niche: string; count: number; }; reply: TopicIdea[] };
  test_provider_key: { args: { provider: AiProvider; }; reply: string };
  upsert_style: { args: { style: Style; }; reply: Style[] };
}
