// Written from the back end's command registrations by the `bridge_types_ts` build
// target (src/bridge_types/bridge_types.cpp); do not edit by hand.
import type {
  AgentMessage,
  AgentSession,
  AgentSessionSummary,
  AiDisclosure,
  AiLogEntry,
  AiProvider,
  AiTotals,
  Author,
  BackupStatus,
  BrowserStatus,
  BrowserWindowMode,
  BundleResult,
  ChatAnswer,
  ChatProfile,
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
  FaceLetters,
  FontFile,
  GeometryReport,
  IdeaReport,
  IdeaSpec,
  Job,
  LearnedRow,
  PageAssetEntry,
  PageKind,
  PageVersionRow,
  PlatformInfo,
  Prices,
  ProductReport,
  Project,
  ProjectPage,
  PublishingBlocker,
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
  ToolEffect,
  WebFontEntry,
} from './records';

export type JsonValue = string | number | boolean | null | JsonValue[] | { [key: string]: JsonValue };

export type ToolInfo = {
  name: string;
  description: string;
  parameters: JsonObject;
  usesBrowser: boolean;
  effect: ToolEffect;
};

export type JsonObject = { [key: string]: JsonValue };

export type Powers = {
  look: boolean;
  draw: boolean;
  browse: boolean;
};

export type AgentChatReply = {
  message: AgentMessage;
  project: Project;
  contextWindow: number;
};

export type CindralStatus = {
  ok: boolean;
  detail: string;
  providers: string[];
};

export type ProjectWithWarnings = {
  project: Project;
  warnings: string[];
};

export type JobRequest = { command: string; args: object };

export type ReferenceImage = {
  path: string;
  bytes: number;
  source: string;
  kind: string;
};

export type JobWithResult = {
  job: Job;
  result: JsonValue;
  step: JsonValue;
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
  agent_tools: { args: Record<string, never>; reply: ToolInfo[] };
  ai_log: { args: { limit: number; }; reply: AiLogEntry[] };
  ai_totals: { args: { bookId: string; }; reply: AiTotals };
  amazon_product: { args: { asin: string; }; reply: ProductReport };
  amazon_search: { args: { query: string; scope: ResearchScope; sort?: ResearchSort | null; pages?: number | null; }; reply: SearchReport };
  amazon_suggest: { args: { prefix: string; scope: ResearchScope; }; reply: string[] };
  backup_now: { args: Record<string, never>; reply: BackupStatus };
  backup_status: { args: Record<string, never>; reply: BackupStatus };
  book_agent_chat: { args: { id: string; sessionId: string; message: string; powers: Powers; turnId?: string | null; }; reply: AgentChatReply };
  book_agent_confirm: { args: { questionId: string; allow: boolean; }; reply: null };
  book_agent_delete_session: { args: { id: string; sessionId: string; }; reply: AgentSessionSummary[] };
  book_agent_history: { args: { id: string; sessionId: string; }; reply: AgentSession };
  book_agent_new_session: { args: { id: string; }; reply: AgentSession };
  book_agent_rename_session: { args: { id: string; sessionId: string; title: string; }; reply: AgentSessionSummary[] };
  book_agent_sessions: { args: { id: string; }; reply: AgentSessionSummary[] };
  book_agent_tools: { args: { powers: Powers; }; reply: ToolInfo[] };
  book_agent_undo: { args: { id: string; sessionId: string; messageId: string; }; reply: [Project, string[]] };
  book_prompt: { args: { spec: IdeaSpec; }; reply: string };
  cancel_job: { args: { id: string; }; reply: null };
  chat_ask: { args: { prompt: string; wantImage: boolean; }; reply: ChatAnswer };
  chat_profiles: { args: Record<string, never>; reply: ChatProfile[] };
  chat_sign_in: { args: { index: number; }; reply: null };
  choose_page_candidate: { args: { id: string; pageId: string; file: string; }; reply: Project };
  chrome_open: { args: { url?: string | null; }; reply: BrowserStatus };
  chrome_peek: { args: Record<string, never>; reply: TabPeek };
  chrome_quit: { args: Record<string, never>; reply: BrowserStatus };
  chrome_status: { args: Record<string, never>; reply: BrowserStatus };
  chrome_window: { args: { mode: BrowserWindowMode; }; reply: BrowserStatus };
  cindral_status: { args: Record<string, never>; reply: CindralStatus };
  clear_ai_log: { args: Record<string, never>; reply: null };
  clear_monochrome: { args: { id: string; }; reply: Project };
  clipboard_text: { args: Record<string, never>; reply: string };
  compose_cover_prompt: { args: { id: string; slot: CoverSide; guide?: boolean | null; }; reply: ComposedPrompt };
  compose_prompt: { args: { id: string; pageId: string; }; reply: ComposedPrompt };
  copy_book_grayscale: { args: { id: string; }; reply: Project };
  copy_cover_image: { args: { id: string; slot: CoverSide; }; reply: null };
  copy_file_to_clipboard: { args: { name: string; text: string; includeReferences?: boolean | null; }; reply: null };
  copy_page_image: { args: { id: string; pageId: string; original: boolean; }; reply: null };
  cover_fonts: { args: Record<string, never>; reply: CoverFont[] };
  cover_fonts_lacking_letters: { args: { text: string; }; reply: FaceLetters[] };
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
  delete_research: { args: { id: string; }; reply: ResearchItem[] };
  delete_style: { args: { id: string; }; reply: Style[] };
  describe_page: { args: { id: string; pageId: string; }; reply: Project };
  duplicate_page: { args: { id: string; pageId: string; }; reply: Project };
  enqueue_jobs: { args: { requests: JobRequest[]; sequential: boolean; }; reply: Job[] };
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
  export_status: { args: { id: string; }; reply: [ExportStatus, ExportStatus] };
  fetch_references: { args: { asin: string; urls: string[]; }; reply: ReferenceImage[] };
  fix_kdp_categories: { args: { id: string; }; reply: Project };
  forget_selectors: { args: { host: string; }; reply: LearnedRow[] };
  generate_book_plan: { args: { spec: IdeaSpec; styleId?: string | null; }; reply: ProjectWithWarnings };
  generate_cover_image: { args: { id: string; slot: CoverSide; }; reply: Project };
  generate_page_image: { args: { id: string; pageId: string; cindralProvider?: CindralProvider | null; }; reply: Project };
  generate_page_via_chat: { args: { id: string; pageId: string; }; reply: Project };
  geometry: { args: { id: string; }; reply: GeometryReport };
  get_job: { args: { id: string; }; reply: JobWithResult };
  idea_brief: { args: { report: IdeaReport; query: string; }; reply: string };
  idea_references: { args: { report: IdeaReport; }; reply: ReferenceImage[] };
  import_book_zip: { args: { path: string; }; reply: Project };
  import_pasted_reference: { args: { data: string; mime: string; }; reply: string };
  import_references: { args: { paths: string[]; }; reply: string[] };
  import_zip: { args: { path: string; }; reply: Project[] };
  insert_page: { args: { id: string; kind: PageKind; beforePageId?: string | null; copyrightText: string; name?: string | null; }; reply: Project };
  kdp_ai_disclosure: { args: { id: string; }; reply: AiDisclosure };
  kdp_publishing_blockers: { args: { id: string; authorized: boolean; }; reply: PublishingBlocker[] };
  learned_selectors: { args: Record<string, never>; reply: LearnedRow[] };
  list_authors: { args: Record<string, never>; reply: Author[] };
  list_jobs: { args: Record<string, never>; reply: Job[] };
  list_models: { args: { provider: AiProvider; }; reply: string[] };
  list_projects: { args: { page: number; pageSize: number; }; reply: ProjectPage };
  list_research: { args: Record<string, never>; reply: ResearchItem[] };
  list_styles: { args: Record<string, never>; reply: Style[] };
  load_prices: { args: Record<string, never>; reply: Prices };
  load_project: { args: { id: string; }; reply: Project };
  load_research: { args: { id: string; }; reply: Research };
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
  prepare_vellora_helper_folder: { args: Record<string, never>; reply: string };
  preview_font: { args: { id: string; family: string; weight: number; save?: boolean | null; }; reply: FontFile };
  process_monochrome_page: { args: { id: string; pageId: string; }; reply: [Project, MonoSummary] };
  project_folder: { args: { id: string; }; reply: string };
  read_picked_text: { args: { path: string; }; reply: string };
  reference_folder: { args: { asin: string; }; reply: string };
  refine_page_image: { args: { id: string; pageId: string; instruction: string; contextPages?: string[] | null; }; reply: Project };
  refresh_page_art: { args: { id: string; pageId: string; }; reply: Project };
  remove_page: { args: { id: string; pageId: string; }; reply: Project };
  rename_author: { args: { id: string; name: string; }; reply: null };
  reorder_pages: { args: { id: string; order: string[]; }; reply: Project };
  replace_blank_after: { args: { id: string; pageId: string; }; reply: Project };
  replace_page_art: { args: { id: string; pageId: string; path: string; }; reply: Project };
  research_brief: { args: { report: SearchReport; details: ProductReport[]; }; reply: string };
  restore_backups: { args: { files: string[]; }; reply: [Project[], string[]] };
  restore_builtin_styles: { args: Record<string, never>; reply: Style[] };
  restore_cover_version: { args: { id: string; slot: CoverSide; file: string; }; reply: Project };
  restore_document: { args: { id: string; document: Project; base?: Project | null; }; reply: Project };
  restore_page: { args: { id: string; pageId: string; }; reply: Project };
  restore_page_version: { args: { id: string; pageId: string; file: string; }; reply: Project };
  retry_job: { args: { id: string; }; reply: null };
  run_agent_tool: { args: { name: string; args: JsonValue; }; reply: JsonValue };
  save_prices: { args: { prices: Prices; }; reply: Prices };
  save_project: { args: { project: Project; base?: Project | null; }; reply: Project };
  save_research: { args: { report: SearchReport; }; reply: ResearchItem[] };
  save_settings: { args: { patch: SettingsPatch; }; reply: SettingsView };
  save_text_file: { args: { target: string; text: string; }; reply: string };
  save_vellora_helper: { args: { target: string; }; reply: string };
  search_fonts: { args: { id: string; query: string; }; reply: WebFontEntry[] };
  set_backup_folder: { args: { folder: string; name?: string | null; }; reply: BackupStatus };
  set_cover_image: { args: { id: string; slot: CoverSide; path?: string | null; }; reply: Project };
  share_skill_with_chatgpt: { args: { text: string; app?: string | null; name?: string | null; includeReferences?: boolean | null; }; reply: string };
  share_text_with_gemini: { args: { text: string; }; reply: string };
  start_kdp_publishing: { args: { id: string; authorized: boolean; }; reply: null };
  stop_book_agent: { args: { turnId?: string | null; }; reply: null };
  stop_cover_generation: { args: Record<string, never>; reply: null };
  stop_research: { args: Record<string, never>; reply: null };
  suggest_book_ideas: { args: { niche: string; }; reply: IdeaReport };
  suggest_topics: { args: { niche: string; count: number; }; reply: TopicIdea[] };
  test_provider_key: { args: { provider: AiProvider; }; reply: string };
  upsert_style: { args: { style: Style; }; reply: Style[] };
}

/** Sends one command of the table with its arguments. */
export type CommandCall = <K extends keyof GeneratedCommandTable>(
  command: K,
  args: GeneratedCommandTable[K]['args'],
) => Promise<GeneratedCommandTable[K]['reply']>;

/** One operation per command, named as the command in camel case, taking its arguments in their
 * declared order. */
export function makeApi(call: CommandCall) {
  return {
    addPages: (id: string, paths: string[]) => call('add_pages', { id, paths }),
    agentTools: () => call('agent_tools', {}),
    aiLog: (limit: number) => call('ai_log', { limit }),
    aiTotals: (bookId: string) => call('ai_totals', { bookId }),
    amazonProduct: (asin: string) => call('amazon_product', { asin }),
    amazonSearch: (query: string, scope: ResearchScope, sort?: ResearchSort | null, pages?: number | null) => call('amazon_search', { query, scope, sort, pages }),
    amazonSuggest: (prefix: string, scope: ResearchScope) => call('amazon_suggest', { prefix, scope }),
    backupNow: () => call('backup_now', {}),
    backupStatus: () => call('backup_status', {}),
    bookAgentChat: (id: string, sessionId: string, message: string, powers: Powers, turnId?: string | null) => call('book_agent_chat', { id, sessionId, message, powers, turnId }),
    bookAgentConfirm: (questionId: string, allow: boolean) => call('book_agent_confirm', { questionId, allow }),
    bookAgentDeleteSession: (id: string, sessionId: string) => call('book_agent_delete_session', { id, sessionId }),
    bookAgentHistory: (id: string, sessionId: string) => call('book_agent_history', { id, sessionId }),
    bookAgentNewSession: (id: string) => call('book_agent_new_session', { id }),
    bookAgentRenameSession: (id: string, sessionId: string, title: string) => call('book_agent_rename_session', { id, sessionId, title }),
    bookAgentSessions: (id: string) => call('book_agent_sessions', { id }),
    bookAgentTools: (powers: Powers) => call('book_agent_tools', { powers }),
    bookAgentUndo: (id: string, sessionId: string, messageId: string) => call('book_agent_undo', { id, sessionId, messageId }),
    bookPrompt: (spec: IdeaSpec) => call('book_prompt', { spec }),
    cancelJob: (id: string) => call('cancel_job', { id }),
    chatAsk: (prompt: string, wantImage: boolean) => call('chat_ask', { prompt, wantImage }),
    chatProfiles: () => call('chat_profiles', {}),
    chatSignIn: (index: number) => call('chat_sign_in', { index }),
    choosePageCandidate: (id: string, pageId: string, file: string) => call('choose_page_candidate', { id, pageId, file }),
    chromeOpen: (url?: string | null) => call('chrome_open', { url }),
    chromePeek: () => call('chrome_peek', {}),
    chromeQuit: () => call('chrome_quit', {}),
    chromeStatus: () => call('chrome_status', {}),
    chromeWindow: (mode: BrowserWindowMode) => call('chrome_window', { mode }),
    cindralStatus: () => call('cindral_status', {}),
    clearAiLog: () => call('clear_ai_log', {}),
    clearMonochrome: (id: string) => call('clear_monochrome', { id }),
    clipboardText: () => call('clipboard_text', {}),
    composeCoverPrompt: (id: string, slot: CoverSide, guide?: boolean | null) => call('compose_cover_prompt', { id, slot, guide }),
    composePrompt: (id: string, pageId: string) => call('compose_prompt', { id, pageId }),
    copyBookGrayscale: (id: string) => call('copy_book_grayscale', { id }),
    copyCoverImage: (id: string, slot: CoverSide) => call('copy_cover_image', { id, slot }),
    copyFileToClipboard: (name: string, text: string, includeReferences?: boolean | null) => call('copy_file_to_clipboard', { name, text, includeReferences }),
    copyPageImage: (id: string, pageId: string, original: boolean) => call('copy_page_image', { id, pageId, original }),
    coverFonts: () => call('cover_fonts', {}),
    coverFontsLackingLetters: (text: string) => call('cover_fonts_lacking_letters', { text }),
    coverInfo: (id: string) => call('cover_info', { id }),
    coverLayoutGuide: (id: string, slot: CoverSide, copy?: boolean | null) => call('cover_layout_guide', { id, slot, copy }),
    coverTextDefaults: (cover: CoverSpec) => call('cover_text_defaults', { cover }),
    coverTextPreset: (role: TextRole, slot: TextSlot, existing: CoverText[]) => call('cover_text_preset', { role, slot, existing }),
    coverVersions: (id: string) => call('cover_versions', { id }),
    createAuthor: (name: string) => call('create_author', { name }),
    createBookFromJson: (spec: IdeaSpec, json: string, styleId?: string | null) => call('create_book_from_json', { spec, json, styleId }),
    createProject: (name: string, authorId?: string | null) => call('create_project', { name, authorId }),
    deleteAuthor: (id: string) => call('delete_author', { id }),
    deleteCoverVersion: (id: string, file: string) => call('delete_cover_version', { id, file }),
    deleteProject: (id: string) => call('delete_project', { id }),
    deleteResearch: (id: string) => call('delete_research', { id }),
    deleteStyle: (id: string) => call('delete_style', { id }),
    describePage: (id: string, pageId: string) => call('describe_page', { id, pageId }),
    duplicatePage: (id: string, pageId: string) => call('duplicate_page', { id, pageId }),
    enqueueJobs: (requests: JobRequest[], sequential: boolean) => call('enqueue_jobs', { requests, sequential }),
    ensureFonts: (id: string, textStyles?: TextStyle[] | null, cover?: CoverSpec | null, force?: boolean | null) => call('ensure_fonts', { id, textStyles, cover, force }),
    ensurePageMetrics: (id: string, force: boolean) => call('ensure_page_metrics', { id, force }),
    estimateBookCost: (id: string) => call('estimate_book_cost', { id }),
    exportAllBooks: (path: string) => call('export_all_books', { path }),
    exportBookZip: (id: string, path: string) => call('export_book_zip', { id, path }),
    exportCover: (id: string, outPath?: string | null) => call('export_cover', { id, outPath }),
    exportCoverPng: (id: string, outPath?: string | null) => call('export_cover_png', { id, outPath }),
    exportEbookCover: (id: string, outPath?: string | null) => call('export_ebook_cover', { id, outPath }),
    exportEbookPdf: (id: string, outPath?: string | null) => call('export_ebook_pdf', { id, outPath }),
    exportInterior: (id: string, outPath?: string | null, skipUndrawn?: boolean | null) => call('export_interior', { id, outPath, skipUndrawn }),
    exportStatus: (id: string) => call('export_status', { id }),
    fetchReferences: (asin: string, urls: string[]) => call('fetch_references', { asin, urls }),
    fixKdpCategories: (id: string) => call('fix_kdp_categories', { id }),
    forgetSelectors: (host: string) => call('forget_selectors', { host }),
    generateBookPlan: (spec: IdeaSpec, styleId?: string | null) => call('generate_book_plan', { spec, styleId }),
    generateCoverImage: (id: string, slot: CoverSide) => call('generate_cover_image', { id, slot }),
    generatePageImage: (id: string, pageId: string, cindralProvider?: CindralProvider | null) => call('generate_page_image', { id, pageId, cindralProvider }),
    generatePageViaChat: (id: string, pageId: string) => call('generate_page_via_chat', { id, pageId }),
    geometry: (id: string) => call('geometry', { id }),
    getJob: (id: string) => call('get_job', { id }),
    ideaBrief: (report: IdeaReport, query: string) => call('idea_brief', { report, query }),
    ideaReferences: (report: IdeaReport) => call('idea_references', { report }),
    importBookZip: (path: string) => call('import_book_zip', { path }),
    importPastedReference: (data: string, mime: string) => call('import_pasted_reference', { data, mime }),
    importReferences: (paths: string[]) => call('import_references', { paths }),
    importZip: (path: string) => call('import_zip', { path }),
    insertPage: (id: string, kind: PageKind, beforePageId: string | null | undefined, copyrightText: string, name?: string | null) => call('insert_page', { id, kind, beforePageId, copyrightText, name }),
    kdpAiDisclosure: (id: string) => call('kdp_ai_disclosure', { id }),
    kdpPublishingBlockers: (id: string, authorized: boolean) => call('kdp_publishing_blockers', { id, authorized }),
    learnedSelectors: () => call('learned_selectors', {}),
    listAuthors: () => call('list_authors', {}),
    listJobs: () => call('list_jobs', {}),
    listModels: (provider: AiProvider) => call('list_models', { provider }),
    listProjects: (page: number, pageSize: number) => call('list_projects', { page, pageSize }),
    listResearch: () => call('list_research', {}),
    listStyles: () => call('list_styles', {}),
    loadPrices: () => call('load_prices', {}),
    loadProject: (id: string) => call('load_project', { id }),
    loadResearch: (id: string) => call('load_research', { id }),
    loadSettings: () => call('load_settings', {}),
    localFonts: () => call('local_fonts', {}),
    monoPreview: (id: string, pageId: string, size: number) => call('mono_preview', { id, pageId, size }),
    newPage: (id: string, name?: string | null) => call('new_page', { id, name }),
    openInEditor: (path: string) => call('open_in_editor', { path }),
    pageArtPath: (id: string, pageId: string) => call('page_art_path', { id, pageId }),
    pageArtStamp: (id: string, pageId: string) => call('page_art_stamp', { id, pageId }),
    pageAssets: (id: string) => call('page_assets', { id }),
    pagePreview: (id: string, pageId: string, size: number, raw: boolean) => call('page_preview', { id, pageId, size, raw }),
    pageVersions: (id: string, pageId: string) => call('page_versions', { id, pageId }),
    pasteCoverArt: (id: string, slot: CoverSide) => call('paste_cover_art', { id, slot }),
    pastePageArt: (id: string, pageId: string) => call('paste_page_art', { id, pageId }),
    pickBackupFolder: () => call('pick_backup_folder', {}),
    planBookViaChat: (spec: IdeaSpec, styleId?: string | null) => call('plan_book_via_chat', { spec, styleId }),
    platformInfo: () => call('platform_info', {}),
    prepareKdpBundle: (id: string, path: string) => call('prepare_kdp_bundle', { id, path }),
    prepareVelloraHelperFolder: () => call('prepare_vellora_helper_folder', {}),
    previewFont: (id: string, family: string, weight: number, save?: boolean | null) => call('preview_font', { id, family, weight, save }),
    processMonochromePage: (id: string, pageId: string) => call('process_monochrome_page', { id, pageId }),
    projectFolder: (id: string) => call('project_folder', { id }),
    readPickedText: (path: string) => call('read_picked_text', { path }),
    referenceFolder: (asin: string) => call('reference_folder', { asin }),
    refinePageImage: (id: string, pageId: string, instruction: string, contextPages?: string[] | null) => call('refine_page_image', { id, pageId, instruction, contextPages }),
    refreshPageArt: (id: string, pageId: string) => call('refresh_page_art', { id, pageId }),
    removePage: (id: string, pageId: string) => call('remove_page', { id, pageId }),
    renameAuthor: (id: string, name: string) => call('rename_author', { id, name }),
    reorderPages: (id: string, order: string[]) => call('reorder_pages', { id, order }),
    replaceBlankAfter: (id: string, pageId: string) => call('replace_blank_after', { id, pageId }),
    replacePageArt: (id: string, pageId: string, path: string) => call('replace_page_art', { id, pageId, path }),
    researchBrief: (report: SearchReport, details: ProductReport[]) => call('research_brief', { report, details }),
    restoreBackups: (files: string[]) => call('restore_backups', { files }),
    restoreBuiltinStyles: () => call('restore_builtin_styles', {}),
    restoreCoverVersion: (id: string, slot: CoverSide, file: string) => call('restore_cover_version', { id, slot, file }),
    restoreDocument: (id: string, document: Project, base?: Project | null) => call('restore_document', { id, document, base }),
    restorePage: (id: string, pageId: string) => call('restore_page', { id, pageId }),
    restorePageVersion: (id: string, pageId: string, file: string) => call('restore_page_version', { id, pageId, file }),
    retryJob: (id: string) => call('retry_job', { id }),
    runAgentTool: (name: string, args: JsonValue) => call('run_agent_tool', { name, args }),
    savePrices: (prices: Prices) => call('save_prices', { prices }),
    saveProject: (project: Project, base?: Project | null) => call('save_project', { project, base }),
    saveResearch: (report: SearchReport) => call('save_research', { report }),
    saveSettings: (patch: SettingsPatch) => call('save_settings', { patch }),
    saveTextFile: (target: string, text: string) => call('save_text_file', { target, text }),
    saveVelloraHelper: (target: string) => call('save_vellora_helper', { target }),
    searchFonts: (id: string, query: string) => call('search_fonts', { id, query }),
    setBackupFolder: (folder: string, name?: string | null) => call('set_backup_folder', { folder, name }),
    setCoverImage: (id: string, slot: CoverSide, path?: string | null) => call('set_cover_image', { id, slot, path }),
    shareSkillWithChatgpt: (text: string, app?: string | null, name?: string | null, includeReferences?: boolean | null) => call('share_skill_with_chatgpt', { text, app, name, includeReferences }),
    shareTextWithGemini: (text: string) => call('share_text_with_gemini', { text }),
    startKdpPublishing: (id: string, authorized: boolean) => call('start_kdp_publishing', { id, authorized }),
    stopBookAgent: (turnId?: string | null) => call('stop_book_agent', { turnId }),
    stopCoverGeneration: () => call('stop_cover_generation', {}),
    stopResearch: () => call('stop_research', {}),
    suggestBookIdeas: (niche: string) => call('suggest_book_ideas', { niche }),
    suggestTopics: (niche: string, count: number) => call('suggest_topics', { niche, count }),
    testProviderKey: (provider: AiProvider) => call('test_provider_key', { provider }),
    upsertStyle: (style: Style) => call('upsert_style', { style }),
  };
}
