// The command table: every command the interface sends, with the arguments it
// takes and the reply it answers. `callCommand` and `api` are typed from it. The
// records come from the back end's descriptions (./generated/records.ts).
import type { Job, JobRequest } from './jobs';
import type { Author, Project, ProjectPage } from './types';
import type {
  AgentMessage,
  AgentSession,
  AgentSessionSummary,
  AiDisclosure,
  AiLogEntry,
  AiTotals,
  BackupStatus,
  BrowserStatus,
  BrowserWindowMode,
  BundleResult,
  ChatAnswer,
  ChatProfile,
  ComposedPrompt,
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
  IdeaReport,
  IdeaSpec,
  LearnedRow,
  PageAssetEntry,
  PageKind,
  PageVersionRow,
  PlatformInfo,
  Prices,
  ProductReport,
  Research,
  ResearchItem,
  ResearchScope,
  ResearchSort,
  SearchReport,
  SettingsPatch,
  SettingsView,
  Style,
  TabPeek,
  TextRole,
  TextSlot,
  TextStyle,
  WebFontEntry,
} from './generated/records';

export type {
  AiDisclosure,
  AiLogEntry,
  AiTotals,
  BackupStatus,
  BrowserStatus,
  BundleResult,
  ChatAnswer,
  ChatProfile,
  ComposedPrompt,
  CoverFont,
  CoverInfo,
  EbookCoverResult,
  ExportResult,
  ExportStatus,
  FontFile,
  GeometryReport,
  Hit,
  IdeaReport,
  IdeaSpec,
  LearnedRow,
  Prices,
  ProductReport,
  Research,
  ResearchItem,
  ResearchScope,
  ResearchSort,
  SearchReport,
  SettingsPatch,
  SettingsView,
  Step,
  Style,
  TabPeek,
  WebFontEntry,
} from './generated/records';
/**
 * A cover picture of the history, as CoverTab reads it: it takes a slot of none
 * for null, while the back end sends the empty text (see CoverVersionRow).
 */
export type CoverVersion = Omit<CoverVersionRow, 'slot'> & { slot: CoverSide | null };
/** A drawing of a page's history, as `page_versions` answers it. */
export type PageVersion = PageVersionRow;
export type PageAssets = PageAssetEntry;

/** Any value a command can take or answer as JSON. */
export type JsonValue = string | number | boolean | null | JsonValue[] | { [key: string]: JsonValue };
export type JsonObject = { [key: string]: JsonValue };

export interface CreatedBook {
  project: Project;
  warnings: string[];
}

// Restated: the back end writes an amount that is not finite as null, which the
// estimate's readers do not handle yet.
export interface CostEstimate {
  model: string;
  provider: string;
  quality: string;
  width: number;
  height: number;
  perImageUsd: number;
  count: number;
  totalUsd: number;
  remaining: number;
  spentUsd: number;
  imagesDrawn: number;
  sizePriced: boolean;
  clamped: boolean;
}

export interface ToolInfo {
  name: string;
  description: string;
  parameters: JsonObject;
  usesBrowser?: boolean;
  effect?: 'read' | 'write' | 'costly';
}

export interface Powers {
  look: boolean;
  draw: boolean;
  browse: boolean;
}

export type { AgentMessage, AgentSession, AgentSessionSummary };

/** The font needs `ensure_fonts` is asked about: the book's text styles and its cover. */
export interface FontRequest {
  textStyles?: TextStyle[];
  cover?: CoverSpec;
}

export interface JobWithResult {
  job: Job;
  result: JsonValue;
}

export interface CommandTable {
  platform_info: { args: Record<string, never>; reply: Partial<PlatformInfo> | null };
  list_jobs: { args: Record<string, never>; reply: Job[] };
  enqueue_jobs: { args: { requests: JobRequest[]; sequential: boolean }; reply: Job[] };
  get_job: { args: { id: string }; reply: JobWithResult };
  cancel_job: { args: { id: string }; reply: JsonValue };
  retry_job: { args: { id: string }; reply: JsonValue };
  list_projects: { args: { page: number; pageSize: number }; reply: ProjectPage };
  create_project: { args: { name: string; authorId: string | null }; reply: Project };
  list_authors: { args: Record<string, never>; reply: Author[] };
  create_author: { args: { name: string }; reply: Author };
  rename_author: { args: { id: string; name: string }; reply: Author };
  delete_author: { args: { id: string }; reply: null };
  book_prompt: { args: { spec: IdeaSpec }; reply: string };
  create_book_from_json: { args: { spec: IdeaSpec; json: string; styleId: string | null }; reply: CreatedBook };
  generate_book_plan: { args: { spec: IdeaSpec; styleId: string | null }; reply: CreatedBook };
  plan_book_via_chat: { args: { spec: IdeaSpec; styleId: string | null }; reply: CreatedBook };
  import_references: { args: { paths: string[] }; reply: string[] };
  import_pasted_reference: { args: { data: string; mime: string }; reply: string };
  suggest_topics: { args: { niche: string; count: number }; reply: JsonValue };
  import_book_zip: { args: { path: string }; reply: Project };
  export_book_zip: { args: { id: string; path: string }; reply: string };
  load_project: { args: { id: string }; reply: Project };
  save_project: { args: { project: Project }; reply: Project };
  delete_project: { args: { id: string }; reply: null };
  geometry: { args: { id: string }; reply: GeometryReport };
  project_folder: { args: { id: string }; reply: string };
  add_pages: { args: { id: string; paths: string[] }; reply: [Project, string[]] };
  remove_page: { args: { id: string; pageId: string }; reply: Project };
  restore_page: { args: { id: string; pageId: string }; reply: Project };
  restore_document: { args: { id: string; document: Project }; reply: Project };
  reorder_pages: { args: { id: string; order: string[] }; reply: Project };
  duplicate_page: { args: { id: string; pageId: string }; reply: Project };
  copy_book_grayscale: { args: { id: string }; reply: Project };
  ai_log: { args: { limit: number }; reply: AiLogEntry[] };
  clear_ai_log: { args: Record<string, never>; reply: null };
  ai_totals: { args: { bookId: string }; reply: AiTotals };
  load_prices: { args: Record<string, never>; reply: Prices };
  save_prices: { args: { prices: Prices }; reply: Prices };
  estimate_book_cost: { args: { id: string }; reply: CostEstimate };
  load_settings: { args: Record<string, never>; reply: SettingsView };
  save_settings: { args: { patch: SettingsPatch }; reply: SettingsView };
  test_provider_key: { args: { provider: string }; reply: JsonValue };
  fix_kdp_categories: { args: { id: string }; reply: Project };
  cindral_status: { args: Record<string, never>; reply: JsonObject };
  list_models: { args: { provider: string }; reply: JsonValue[] };
  chrome_status: { args: Record<string, never>; reply: BrowserStatus };
  chrome_open: { args: { url: string | null }; reply: BrowserStatus };
  chrome_quit: { args: Record<string, never>; reply: BrowserStatus };
  chrome_peek: { args: Record<string, never>; reply: TabPeek };
  chrome_window: { args: { mode: BrowserWindowMode }; reply: BrowserStatus };
  chat_ask: { args: { prompt: string; wantImage: boolean }; reply: ChatAnswer };
  generate_page_via_chat: { args: { id: string; pageId: string }; reply: Project };
  choose_page_candidate: { args: { id: string; pageId: string; file: string }; reply: Project };
  page_versions: { args: { id: string; pageId: string }; reply: PageVersionRow[] };
  restore_page_version: { args: { id: string; pageId: string; file: string }; reply: Project };
  refine_page_image: { args: { id: string; pageId: string; instruction: string; contextPages: string[] }; reply: Project };
  clipboard_text: { args: Record<string, never>; reply: string };
  paste_page_art: { args: { id: string; pageId: string }; reply: Project };
  open_in_editor: { args: { path: string }; reply: null };
  replace_page_art: { args: { id: string; pageId: string; path: string }; reply: Project };
  chat_profiles: { args: Record<string, never>; reply: ChatProfile[] };
  chat_sign_in: { args: { index: number }; reply: null };
  learned_selectors: { args: Record<string, never>; reply: LearnedRow[] };
  forget_selectors: { args: { host: string }; reply: LearnedRow[] };
  amazon_search: { args: { query: string; scope: ResearchScope; sort: ResearchSort; pages: number }; reply: SearchReport };
  amazon_product: { args: { asin: string }; reply: ProductReport };
  amazon_suggest: { args: { prefix: string; scope: string }; reply: string[] };
  agent_tools: { args: Record<string, never>; reply: ToolInfo[] };
  run_agent_tool: { args: { name: string; args: JsonValue }; reply: JsonValue };
  book_agent_tools: { args: { powers: Powers }; reply: ToolInfo[] };
  book_agent_sessions: { args: { id: string }; reply: AgentSessionSummary[] };
  book_agent_history: { args: { id: string; sessionId: string }; reply: AgentSession };
  book_agent_new_session: { args: { id: string }; reply: AgentSession };
  book_agent_rename_session: { args: { id: string; sessionId: string; title: string }; reply: AgentSessionSummary[] };
  book_agent_delete_session: { args: { id: string; sessionId: string }; reply: AgentSessionSummary[] };
  book_agent_chat: {
    args: { id: string; sessionId: string; message: string; powers: Powers; turnId?: string };
    reply: { message: AgentMessage; project: Project; contextWindow: number };
  };
  book_agent_undo: { args: { id: string; sessionId: string; messageId: string }; reply: Project };
  stop_book_agent: { args: { turnId?: string }; reply: null };
  book_agent_confirm: { args: { questionId: string; allow: boolean }; reply: null };
  suggest_book_ideas: { args: { niche: string }; reply: IdeaReport };
  stop_research: { args: Record<string, never>; reply: null };
  research_brief: { args: { report: SearchReport; details: ProductReport[] }; reply: string };
  idea_brief: { args: { report: IdeaReport; query: string }; reply: string };
  idea_references: { args: { report: IdeaReport }; reply: JsonValue[] };
  fetch_references: { args: { asin: string; urls: string[] }; reply: string[] };
  reference_folder: { args: { asin: string }; reply: string };
  save_research: { args: { report: SearchReport }; reply: ResearchItem[] };
  list_research: { args: Record<string, never>; reply: ResearchItem[] };
  load_research: { args: { id: string }; reply: Research };
  delete_research: { args: { id: string }; reply: ResearchItem[] };
  insert_page: {
    args: { id: string; kind: PageKind; beforePageId: string | null; copyrightText: string };
    reply: Project;
  };
  replace_blank_after: { args: { id: string; pageId: string }; reply: Project };
  generate_page_image: { args: { id: string; pageId: string }; reply: Project };
  describe_page: { args: { id: string; pageId: string }; reply: Project };
  copy_page_image: { args: { id: string; pageId: string; original: boolean }; reply: null };
  page_art_path: { args: { id: string; pageId: string }; reply: string | null };
  page_art_stamp: { args: { id: string; pageId: string }; reply: JsonValue };
  refresh_page_art: { args: { id: string; pageId: string }; reply: Project };
  list_styles: { args: Record<string, never>; reply: Style[] };
  search_fonts: { args: { id: string; query: string }; reply: WebFontEntry[] };
  preview_font: { args: { id: string; family: string; weight: number; save: boolean }; reply: FontFile };
  local_fonts: { args: Record<string, never>; reply: FontFile[] };
  ensure_fonts: { args: { id: string; force?: boolean } & FontRequest; reply: FontFile[] };
  cover_fonts: { args: Record<string, never>; reply: CoverFont[] };
  cover_text_preset: { args: { role: TextRole; slot: TextSlot; existing: CoverText[] }; reply: CoverText };
  cover_text_defaults: { args: { cover: CoverSpec }; reply: CoverText[] };
  upsert_style: { args: { style: Style }; reply: Style[] };
  delete_style: { args: { id: string }; reply: Style[] };
  restore_builtin_styles: { args: Record<string, never>; reply: Style[] };
  compose_prompt: { args: { id: string; pageId: string }; reply: ComposedPrompt };
  page_assets: { args: { id: string }; reply: PageAssetEntry[] };
  ensure_page_metrics: { args: { id: string; force: boolean }; reply: Project };
  page_preview: { args: { id: string; pageId: string; size: number; raw: boolean }; reply: JsonValue };
  mono_preview: { args: { id: string; pageId: string; size: number }; reply: [string, JsonObject] };
  cover_info: { args: { id: string }; reply: CoverInfo };
  set_cover_image: { args: { id: string; slot: CoverSide; path: string | null }; reply: Project };
  paste_cover_art: { args: { id: string; slot: CoverSide }; reply: Project };
  copy_cover_image: { args: { id: string; slot: CoverSide }; reply: null };
  compose_cover_prompt: { args: { id: string; slot: CoverSide; guide: boolean }; reply: ComposedPrompt };
  cover_layout_guide: { args: { id: string; slot: CoverSide; copy: boolean }; reply: string | null };
  generate_cover_image: { args: { id: string; slot: CoverSide }; reply: Project };
  stop_cover_generation: { args: Record<string, never>; reply: null };
  cover_versions: { args: { id: string }; reply: CoverVersion[] };
  restore_cover_version: { args: { id: string; slot: CoverSide; file: string }; reply: Project };
  delete_cover_version: { args: { id: string; file: string }; reply: Project };
  process_monochrome_page: { args: { id: string; pageId: string }; reply: [Project, JsonObject] };
  clear_monochrome: { args: { id: string }; reply: Project };
  export_status: { args: { id: string }; reply: [ExportStatus, ExportStatus] };
  export_interior: { args: { id: string; outPath: string | null; skipUndrawn: boolean }; reply: ExportResult };
  export_cover: { args: { id: string; outPath: string | null }; reply: ExportResult };
  export_ebook_pdf: { args: { id: string; outPath?: string }; reply: ExportResult };
  export_ebook_cover: { args: { id: string; outPath?: string }; reply: EbookCoverResult };
  export_cover_png: { args: { id: string; outPath: string | null }; reply: string };
  save_text_file: { args: { target: string; text: string }; reply: string };
  prepare_vellora_helper_folder: { args: Record<string, never>; reply: string };
  save_vellora_helper: { args: { target: string }; reply: string };
  start_kdp_publishing: { args: { id: string; authorized: boolean }; reply: null };
  kdp_ai_disclosure: { args: { id: string }; reply: AiDisclosure };
  prepare_kdp_bundle: { args: { id: string; path: string }; reply: BundleResult };
  copy_file_to_clipboard: { args: { name: string; text: string; includeReferences: boolean }; reply: null };
  share_skill_with_chatgpt: { args: { text: string; app: string; name?: string; includeReferences: boolean }; reply: string };
  backup_status: { args: Record<string, never>; reply: BackupStatus };
  pick_backup_folder: { args: Record<string, never>; reply: string | null };
  set_backup_folder: { args: { folder: string; name?: string }; reply: BackupStatus };
  backup_now: { args: Record<string, never>; reply: BackupStatus };
  restore_backups: { args: { files: string[] }; reply: [Project[], string[]] };
  export_all_books: { args: { path: string }; reply: number };
  read_picked_text: { args: { path: string }; reply: string };
  import_zip: { args: { path: string }; reply: Project[] };
  share_text_with_gemini: { args: { text: string }; reply: string };
}

export type CommandName = keyof CommandTable;
export type ArgsOf<K extends CommandName> = CommandTable[K]['args'];
export type ReplyOf<K extends CommandName> = CommandTable[K]['reply'];
