// The command client: every screen reaches the back end through `api` and nothing else.
// The long commands are never called directly: they go through the job queue and
// resolve with the finished job's result.
import { invoke } from './bridge';
import { JobClient } from './jobs';

export { errorText, isActiveJob, pageDrawingCommands } from './jobs';
export type { Job, JobRequest, JobSnapshot, BatchProgress } from './jobs';

export const queuedCommands: ReadonlySet<string> = new Set([
  'generate_page_image',
  'generate_page_via_chat',
  'refine_page_image',
  'generate_cover_image',
  'process_monochrome_page',
  'export_interior',
  'export_cover',
  'export_cover_png',
  'export_book_zip',
  'export_ebook_pdf',
  'export_ebook_cover',
  'import_book_zip',
  'generate_book_plan',
  'plan_book_via_chat',
  'copy_book_grayscale',
  'prepare_kdp_bundle',
  'fix_kdp_categories',
]);

/** The one job client of the interface, over the shell bridge. */
export const jobs = new JobClient((command, args) => invoke(command, args));

export const refreshJobs = () => jobs.refreshJobs();
export const subscribeJobs = (listener: Parameters<JobClient['subscribeJobs']>[0]) => jobs.subscribeJobs(listener);
export const enqueueJobs = (requests: Parameters<JobClient['enqueueJobs']>[0], sequential = false) =>
  jobs.enqueueJobs(requests, sequential);
export const cancelJob = (id: string) => jobs.cancelJob(id);
export const retryJob = (id: string) => jobs.retryJob(id);
export const waitForJob = <T = unknown>(id: string) => jobs.waitForJob<T>(id);
export const runAsJob = <T = unknown>(command: string, args: object) => jobs.runAsJob<T>(command, args);
export const activeBookJobs = (bookId: string | null | undefined) => jobs.activeBookJobs(bookId);
export const pageBatchProgress = (bookId: string | null | undefined) => jobs.pageBatchProgress(bookId);

/** Calls one command; a command of `queuedCommands` runs as a job. Rejections pass unchanged. */
// eslint-disable-next-line @typescript-eslint/no-explicit-any
export function callCommand<T = any>(command: string, args?: object): Promise<T> {
  if (queuedCommands.has(command)) return runAsJob<T>(command, args ?? {});
  return invoke<T>(command, args);
}

export interface PlatformInfo {
  os: string;
  mobile: boolean;
  browser: boolean;
  localCli: boolean;
  reveal: boolean;
  pickToSave: boolean;
}

export const defaultPlatformInfo: Readonly<PlatformInfo> = Object.freeze({
  os: 'unknown',
  mobile: false,
  browser: true,
  localCli: true,
  reveal: true,
  pickToSave: false,
});

let platform: PlatformInfo = { ...defaultPlatformInfo };

/** The platform record read at start-up (the defaults until then, or when the call failed). */
export function platformInfo(): Readonly<PlatformInfo> {
  return platform;
}

/** Reads `platform_info` once; a failure keeps the defaults. */
export async function loadPlatformInfo(): Promise<Readonly<PlatformInfo>> {
  try {
    const reply = (await invoke<Partial<PlatformInfo>>('platform_info')) ?? {};
    platform = {
      os: typeof reply.os === 'string' ? reply.os : defaultPlatformInfo.os,
      mobile: typeof reply.mobile === 'boolean' ? reply.mobile : defaultPlatformInfo.mobile,
      browser: typeof reply.browser === 'boolean' ? reply.browser : defaultPlatformInfo.browser,
      localCli: typeof reply.localCli === 'boolean' ? reply.localCli : defaultPlatformInfo.localCli,
      reveal: typeof reply.reveal === 'boolean' ? reply.reveal : defaultPlatformInfo.reveal,
      pickToSave: typeof reply.pickToSave === 'boolean' ? reply.pickToSave : defaultPlatformInfo.pickToSave,
    };
  } catch {
    // Start-up goes on with the defaults.
  }
  return platform;
}

/** One operation per command, with the argument keys the command reads. */
export const api = {
  listProjects: (page?: unknown, pageSize?: unknown) => callCommand('list_projects', { page, pageSize }),
  createProject: (name?: unknown, authorId: unknown = null) => callCommand('create_project', { name, authorId }),
  listAuthors: () => callCommand('list_authors', {}),
  createAuthor: (name?: unknown) => callCommand('create_author', { name }),
  renameAuthor: (id?: unknown, name?: unknown) => callCommand('rename_author', { id, name }),
  deleteAuthor: (id?: unknown) => callCommand('delete_author', { id }),
  bookPrompt: (spec?: unknown) => callCommand('book_prompt', { spec }),
  createBookFromJson: (spec?: unknown, json?: unknown, styleId?: unknown) => callCommand('create_book_from_json', { spec, json, styleId }),
  generateBookPlan: (spec?: unknown, styleId?: unknown) => callCommand('generate_book_plan', { spec, styleId }),
  planBookViaChat: (spec?: unknown, styleId?: unknown) => callCommand('plan_book_via_chat', { spec, styleId }),
  importReferences: (paths?: unknown) => callCommand('import_references', { paths }),
  importPastedReference: (data?: unknown, mime?: unknown) => callCommand('import_pasted_reference', { data, mime }),
  suggestTopics: (niche?: unknown, count?: unknown) => callCommand('suggest_topics', { niche, count }),
  importBookZip: (path?: unknown) => callCommand('import_book_zip', { path }),
  exportBookZip: (id?: unknown, path?: unknown) => callCommand('export_book_zip', { id, path }),
  loadProject: (id?: unknown) => callCommand('load_project', { id }),
  saveProject: (project?: unknown) => callCommand('save_project', { project }),
  deleteProject: (id?: unknown) => callCommand('delete_project', { id }),
  geometry: (id?: unknown) => callCommand('geometry', { id }),
  projectFolder: (id?: unknown) => callCommand('project_folder', { id }),
  addPages: (id?: unknown, paths?: unknown) => callCommand('add_pages', { id, paths }),
  removePage: (id?: unknown, pageId?: unknown) => callCommand('remove_page', { id, pageId }),
  restorePage: (id?: unknown, pageId?: unknown) => callCommand('restore_page', { id, pageId }),
  restoreDocument: (id?: unknown, document?: unknown) => callCommand('restore_document', { id, document }),
  reorderPages: (id?: unknown, order?: unknown) => callCommand('reorder_pages', { id, order }),
  duplicatePage: (id?: unknown, pageId?: unknown) => callCommand('duplicate_page', { id, pageId }),
  copyGrayscaleBook: (id?: unknown) => callCommand('copy_book_grayscale', { id }),
  aiLog: (limit: unknown = 500) => callCommand('ai_log', { limit }),
  clearAiLog: () => callCommand('clear_ai_log', {}),
  aiTotals: (bookId: unknown = '') => callCommand('ai_totals', { bookId }),
  loadPrices: () => callCommand('load_prices', {}),
  savePrices: (prices?: unknown) => callCommand('save_prices', { prices }),
  estimateBookCost: (id?: unknown) => callCommand('estimate_book_cost', { id }),
  loadSettings: () => callCommand('load_settings', {}),
  saveSettings: (patch?: unknown) => callCommand('save_settings', { patch }),
  testProviderKey: (provider?: unknown) => callCommand('test_provider_key', { provider }),
  fixKdpCategories: (id?: unknown) => callCommand('fix_kdp_categories', { id }),
  cindralStatus: () => callCommand('cindral_status', {}),
  listModels: (provider?: unknown) => callCommand('list_models', { provider }),
  chromeStatus: () => callCommand('chrome_status', {}),
  chromeOpen: (url?: unknown) => callCommand('chrome_open', { url: url ?? null }),
  chromeQuit: () => callCommand('chrome_quit', {}),
  chromePeek: () => callCommand('chrome_peek', {}),
  chromeWindow: (mode?: unknown) => callCommand('chrome_window', { mode }),
  chatAsk: (prompt?: unknown, wantImage?: unknown) => callCommand('chat_ask', { prompt, wantImage }),
  generatePageViaChat: (id?: unknown, pageId?: unknown) => callCommand('generate_page_via_chat', { id, pageId }),
  choosePageCandidate: (id?: unknown, pageId?: unknown, file?: unknown) => callCommand('choose_page_candidate', { id, pageId, file }),
  pageVersions: (id?: unknown, pageId?: unknown) => callCommand('page_versions', { id, pageId }),
  restorePageVersion: (id?: unknown, pageId?: unknown, file?: unknown) => callCommand('restore_page_version', { id, pageId, file }),
  refinePageImage: (id?: unknown, pageId?: unknown, instruction?: unknown, contextPages: unknown = [] as unknown[]) =>
    callCommand('refine_page_image', { id, pageId, instruction, contextPages }),
  clipboardText: () => callCommand('clipboard_text', {}),
  pastePageArt: (id?: unknown, pageId?: unknown) => callCommand('paste_page_art', { id, pageId }),
  openInEditor: (path?: unknown) => callCommand('open_in_editor', { path }),
  replacePageArt: (id?: unknown, pageId?: unknown, path?: unknown) => callCommand('replace_page_art', { id, pageId, path }),
  chatProfiles: () => callCommand('chat_profiles', {}),
  chatSignIn: (index?: unknown) => callCommand('chat_sign_in', { index }),
  learnedSelectors: () => callCommand('learned_selectors', {}),
  forgetSelectors: (host?: unknown) => callCommand('forget_selectors', { host }),
  amazonSearch: (query?: unknown, scope?: unknown, sort: unknown = 'relevance', pages: unknown = 1) =>
    callCommand('amazon_search', { query, scope, sort, pages }),
  amazonProduct: (asin?: unknown) => callCommand('amazon_product', { asin }),
  amazonSuggest: (prefix?: unknown, scope?: unknown) => callCommand('amazon_suggest', { prefix, scope }),
  agentTools: () => callCommand('agent_tools', {}),
  runAgentTool: (name?: unknown, args?: unknown) => callCommand('run_agent_tool', { name, args }),
  bookAgentTools: (powers?: unknown) => callCommand('book_agent_tools', { powers }),
  bookAgentSessions: (id?: unknown) => callCommand('book_agent_sessions', { id }),
  bookAgentHistory: (id?: unknown, sessionId?: unknown) => callCommand('book_agent_history', { id, sessionId }),
  bookAgentNewSession: (id?: unknown) => callCommand('book_agent_new_session', { id }),
  bookAgentRenameSession: (id?: unknown, sessionId?: unknown, title?: unknown) =>
    callCommand('book_agent_rename_session', { id, sessionId, title }),
  bookAgentDeleteSession: (id?: unknown, sessionId?: unknown) => callCommand('book_agent_delete_session', { id, sessionId }),
  bookAgentChat: (id?: unknown, sessionId?: unknown, message?: unknown, powers?: unknown) =>
    callCommand('book_agent_chat', { id, sessionId, message, powers }),
  bookAgentUndo: (id?: unknown, sessionId?: unknown, messageId?: unknown) => callCommand('book_agent_undo', { id, sessionId, messageId }),
  stopBookAgent: () => callCommand('stop_book_agent', {}),
  suggestBookIdeas: (niche?: unknown) => callCommand('suggest_book_ideas', { niche }),
  stopResearch: () => callCommand('stop_research', {}),
  researchBrief: (report?: unknown, details?: unknown) => callCommand('research_brief', { report, details }),
  ideaBrief: (report?: unknown, query?: unknown) => callCommand('idea_brief', { report, query }),
  ideaReferences: (report?: unknown) => callCommand('idea_references', { report }),
  fetchReferences: (asin?: unknown, urls?: unknown) => callCommand('fetch_references', { asin, urls }),
  referenceFolder: (asin?: unknown) => callCommand('reference_folder', { asin }),
  saveResearch: (report?: unknown) => callCommand('save_research', { report }),
  listResearch: () => callCommand('list_research', {}),
  loadResearch: (id?: unknown) => callCommand('load_research', { id }),
  deleteResearch: (id?: unknown) => callCommand('delete_research', { id }),
  insertPage: (id?: unknown, kind?: unknown, beforePageId?: unknown, copyrightText?: unknown) =>
    callCommand('insert_page', { id, kind, beforePageId, copyrightText }),
  replaceBlankAfter: (id?: unknown, pageId?: unknown) => callCommand('replace_blank_after', { id, pageId }),
  generatePageImage: (id?: unknown, pageId?: unknown) => callCommand('generate_page_image', { id, pageId }),
  describePage: (id?: unknown, pageId?: unknown) => callCommand('describe_page', { id, pageId }),
  copyPageImage: (id?: unknown, pageId?: unknown, original?: unknown) => callCommand('copy_page_image', { id, pageId, original }),
  pageArtPath: (id?: unknown, pageId?: unknown) => callCommand('page_art_path', { id, pageId }),
  pageArtStamp: (id?: unknown, pageId?: unknown) => callCommand('page_art_stamp', { id, pageId }),
  refreshPageArt: (id?: unknown, pageId?: unknown) => callCommand('refresh_page_art', { id, pageId }),
  listStyles: () => callCommand('list_styles', {}),
  searchFonts: (id?: unknown, query?: unknown) => callCommand('search_fonts', { id, query }),
  previewFont: (id?: unknown, family?: unknown, weight?: unknown, save: unknown = false) =>
    callCommand('preview_font', { id, family, weight, save }),
  localFonts: () => callCommand('local_fonts', {}),
  ensureFonts: (id: unknown, fonts: Record<string, unknown>, force = false) =>
    callCommand('ensure_fonts', { id, ...fonts, ...(force ? { force } : {}) }),
  coverFonts: () => callCommand('cover_fonts', {}),
  coverTextPreset: (role?: unknown, slot?: unknown, existing?: unknown) => callCommand('cover_text_preset', { role, slot, existing }),
  coverTextDefaults: (cover?: unknown) => callCommand('cover_text_defaults', { cover }),
  upsertStyle: (style?: unknown) => callCommand('upsert_style', { style }),
  deleteStyle: (id?: unknown) => callCommand('delete_style', { id }),
  restoreBuiltinStyles: () => callCommand('restore_builtin_styles', {}),
  composePrompt: (id?: unknown, pageId?: unknown) => callCommand('compose_prompt', { id, pageId }),
  pageAssets: (id?: unknown) => callCommand('page_assets', { id }),
  ensurePageMetrics: (id?: unknown, force: unknown = false) => callCommand('ensure_page_metrics', { id, force }),
  pagePreview: (id?: unknown, pageId?: unknown, size?: unknown, raw: unknown = false) =>
    callCommand('page_preview', { id, pageId, size, raw }),
  monoPreview: (id?: unknown, pageId?: unknown, size?: unknown) => callCommand('mono_preview', { id, pageId, size }),
  coverInfo: (id?: unknown) => callCommand('cover_info', { id }),
  setCoverImage: (id?: unknown, slot?: unknown, path?: unknown) => callCommand('set_cover_image', { id, slot, path }),
  pasteCoverArt: (id?: unknown, slot?: unknown) => callCommand('paste_cover_art', { id, slot }),
  copyCoverImage: (id?: unknown, slot?: unknown) => callCommand('copy_cover_image', { id, slot }),
  composeCoverPrompt: (id?: unknown, slot?: unknown, guide: unknown = false) => callCommand('compose_cover_prompt', { id, slot, guide }),
  coverLayoutGuide: (id?: unknown, slot?: unknown, copy: unknown = false) => callCommand('cover_layout_guide', { id, slot, copy }),
  generateCoverImage: (id?: unknown, slot?: unknown) => callCommand('generate_cover_image', { id, slot }),
  stopCoverGeneration: () => callCommand('stop_cover_generation', {}),
  coverVersions: (id?: unknown) => callCommand('cover_versions', { id }),
  restoreCoverVersion: (id?: unknown, slot?: unknown, file?: unknown) => callCommand('restore_cover_version', { id, slot, file }),
  deleteCoverVersion: (id?: unknown, file?: unknown) => callCommand('delete_cover_version', { id, file }),
  processMonochromePage: (id?: unknown, pageId?: unknown) => callCommand('process_monochrome_page', { id, pageId }),
  clearMonochrome: (id?: unknown) => callCommand('clear_monochrome', { id }),
  exportStatus: (id?: unknown) => callCommand('export_status', { id }),
  exportInterior: (id?: unknown, outPath?: unknown, skipUndrawn: unknown = false) =>
    callCommand('export_interior', { id, outPath: outPath ?? null, skipUndrawn }),
  exportCover: (id?: unknown, outPath?: unknown) => callCommand('export_cover', { id, outPath: outPath ?? null }),
  exportEbookPdf: (id?: unknown, outPath?: unknown) => callCommand('export_ebook_pdf', { id, outPath }),
  exportEbookCover: (id?: unknown, outPath?: unknown) => callCommand('export_ebook_cover', { id, outPath }),
  exportCoverPng: (id?: unknown, outPath?: unknown) => callCommand('export_cover_png', { id, outPath: outPath ?? null }),
  saveTextFile: (target?: unknown, text?: unknown) => callCommand('save_text_file', { target, text }),
  prepareVelloraHelperFolder: () => callCommand('prepare_vellora_helper_folder', {}),
  saveVelloraHelper: (target?: unknown) => callCommand('save_vellora_helper', { target }),
  startKdpPublishing: (id?: unknown, authorized?: unknown) => callCommand('start_kdp_publishing', { id, authorized }),
  prepareKdpBundle: (id?: unknown, path?: unknown) => callCommand('prepare_kdp_bundle', { id, path }),
  copyFileToClipboard: (name?: unknown, text?: unknown, includeReferences: unknown = false) =>
    callCommand('copy_file_to_clipboard', { name, text, includeReferences }),
  shareSkillWithChatGpt: (text?: unknown, app: unknown = 'chatgpt', name?: unknown, includeReferences: unknown = false) =>
    callCommand('share_skill_with_chatgpt', { text, app, name, includeReferences }),
  backupStatus: () => callCommand('backup_status', {}),
  pickBackupFolder: () => callCommand('pick_backup_folder', {}),
  setBackupFolder: (folder?: unknown, name?: unknown) => callCommand('set_backup_folder', { folder, name }),
  backupNow: () => callCommand('backup_now', {}),
  restoreBackups: (files?: unknown) => callCommand('restore_backups', { files }),
  exportAllBooks: (path?: unknown) => callCommand('export_all_books', { path }),
  readPickedText: (path?: unknown) => callCommand('read_picked_text', { path }),
  importZip: (path?: unknown) => callCommand('import_zip', { path }),
  shareTextWithGemini: (text?: unknown) => callCommand('share_text_with_gemini', { text }),
};
