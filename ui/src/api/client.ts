// The command client: every screen reaches the back end through `api` and nothing else.
// The long commands are never called directly: they go through the job queue and
// resolve with the finished job's result.
import { invoke } from './bridge';
import { listenJobEvent } from './events';
import { queuedCommands } from './jobKinds';
import { JobClient } from './jobs';
import type { ArgsOf, CommandName, FontRequest, JsonValue, Powers, ReplyOf } from './commands';
import type {
  AiProvider,
  BrowserWindowMode,
  CoverSide,
  CoverSpec,
  CoverText,
  IdeaReport,
  IdeaSpec,
  PageKind,
  PlatformInfo,
  Prices,
  ProductReport,
  ResearchScope,
  ResearchSort,
  SearchReport,
  SettingsPatch,
  Style,
  TextRole,
  TextSlot,
} from './generated/records';
import type { Project } from './types';

export { errorText, isActiveJob, pageDrawingCommands } from './jobs';
export type { Job, JobRequest, JobSnapshot, BatchProgress } from './jobs';

export { queuedCommands };

/** The one job client of the interface, over the shell bridge. */
export const jobs = new JobClient((command, args) => invoke(command, args), listenJobEvent);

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
export function callCommand<K extends CommandName>(command: K, args: ArgsOf<K>): Promise<ReplyOf<K>> {
  if (queuedCommands.has(command)) return runAsJob<ReplyOf<K>>(command, args);
  return invoke<ReplyOf<K>>(command, args);
}

export type { PlatformInfo } from './generated/records';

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
    const reply: Partial<PlatformInfo> = (await callCommand('platform_info', {})) ?? {};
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
  listProjects: (page: number, pageSize: number) => callCommand('list_projects', { page, pageSize }),
  createProject: (name: string, authorId: string | null = null) => callCommand('create_project', { name, authorId }),
  listAuthors: () => callCommand('list_authors', {}),
  createAuthor: (name: string) => callCommand('create_author', { name }),
  renameAuthor: (id: string, name: string) => callCommand('rename_author', { id, name }),
  deleteAuthor: (id: string) => callCommand('delete_author', { id }),
  bookPrompt: (spec: IdeaSpec) => callCommand('book_prompt', { spec }),
  createBookFromJson: (spec: IdeaSpec, json: string, styleId: string | null) =>
    callCommand('create_book_from_json', { spec, json, styleId }),
  generateBookPlan: (spec: IdeaSpec, styleId: string | null) => callCommand('generate_book_plan', { spec, styleId }),
  planBookViaChat: (spec: IdeaSpec, styleId: string | null) => callCommand('plan_book_via_chat', { spec, styleId }),
  importReferences: (paths: string[]) => callCommand('import_references', { paths }),
  importPastedReference: (data: string, mime: string) => callCommand('import_pasted_reference', { data, mime }),
  suggestTopics: (niche: string, count: number) => callCommand('suggest_topics', { niche, count }),
  importBookZip: (path: string) => callCommand('import_book_zip', { path }),
  exportBookZip: (id: string, path: string) => callCommand('export_book_zip', { id, path }),
  loadProject: (id: string) => callCommand('load_project', { id }),
  /** `base` is the document the edit started from: changes others saved since then are kept. */
  saveProject: (project: Project, base?: Project) => callCommand('save_project', base ? { project, base } : { project }),
  deleteProject: (id: string) => callCommand('delete_project', { id }),
  geometry: (id: string) => callCommand('geometry', { id }),
  projectFolder: (id: string) => callCommand('project_folder', { id }),
  addPages: (id: string, paths: string[]) => callCommand('add_pages', { id, paths }),
  removePage: (id: string, pageId: string) => callCommand('remove_page', { id, pageId }),
  restorePage: (id: string, pageId: string) => callCommand('restore_page', { id, pageId }),
  restoreDocument: (id: string, document: Project, base?: Project) =>
    callCommand('restore_document', base ? { id, document, base } : { id, document }),
  reorderPages: (id: string, order: string[]) => callCommand('reorder_pages', { id, order }),
  duplicatePage: (id: string, pageId: string) => callCommand('duplicate_page', { id, pageId }),
  copyGrayscaleBook: (id: string) => callCommand('copy_book_grayscale', { id }),
  aiLog: (limit: number = 500) => callCommand('ai_log', { limit }),
  clearAiLog: () => callCommand('clear_ai_log', {}),
  aiTotals: (bookId: string = '') => callCommand('ai_totals', { bookId }),
  loadPrices: () => callCommand('load_prices', {}),
  savePrices: (prices: Prices) => callCommand('save_prices', { prices }),
  estimateBookCost: (id: string) => callCommand('estimate_book_cost', { id }),
  loadSettings: () => callCommand('load_settings', {}),
  saveSettings: (patch: SettingsPatch) => callCommand('save_settings', { patch }),
  testProviderKey: (provider: AiProvider) => callCommand('test_provider_key', { provider }),
  fixKdpCategories: (id: string) => callCommand('fix_kdp_categories', { id }),
  cindralStatus: () => callCommand('cindral_status', {}),
  listModels: (provider: AiProvider) => callCommand('list_models', { provider }),
  chromeStatus: () => callCommand('chrome_status', {}),
  chromeOpen: (url: string | null = null) => callCommand('chrome_open', { url }),
  chromeQuit: () => callCommand('chrome_quit', {}),
  chromePeek: () => callCommand('chrome_peek', {}),
  chromeWindow: (mode: BrowserWindowMode) => callCommand('chrome_window', { mode }),
  chatAsk: (prompt: string, wantImage: boolean) => callCommand('chat_ask', { prompt, wantImage }),
  generatePageViaChat: (id: string, pageId: string) => callCommand('generate_page_via_chat', { id, pageId }),
  choosePageCandidate: (id: string, pageId: string, file: string) => callCommand('choose_page_candidate', { id, pageId, file }),
  pageVersions: (id: string, pageId: string) => callCommand('page_versions', { id, pageId }),
  restorePageVersion: (id: string, pageId: string, file: string) => callCommand('restore_page_version', { id, pageId, file }),
  refinePageImage: (id: string, pageId: string, instruction: string, contextPages: string[] = []) =>
    callCommand('refine_page_image', { id, pageId, instruction, contextPages }),
  clipboardText: () => callCommand('clipboard_text', {}),
  pastePageArt: (id: string, pageId: string) => callCommand('paste_page_art', { id, pageId }),
  openInEditor: (path: string) => callCommand('open_in_editor', { path }),
  replacePageArt: (id: string, pageId: string, path: string) => callCommand('replace_page_art', { id, pageId, path }),
  chatProfiles: () => callCommand('chat_profiles', {}),
  chatSignIn: (index: number) => callCommand('chat_sign_in', { index }),
  learnedSelectors: () => callCommand('learned_selectors', {}),
  forgetSelectors: (host: string) => callCommand('forget_selectors', { host }),
  amazonSearch: (query: string, scope: ResearchScope, sort: ResearchSort, pages: number) =>
    callCommand('amazon_search', { query, scope, sort, pages }),
  amazonProduct: (asin: string) => callCommand('amazon_product', { asin }),
  amazonSuggest: (prefix: string, scope: ResearchScope) => callCommand('amazon_suggest', { prefix, scope }),
  agentTools: () => callCommand('agent_tools', {}),
  runAgentTool: (name: string, args: JsonValue) => callCommand('run_agent_tool', { name, args }),
  bookAgentTools: (powers: Powers) => callCommand('book_agent_tools', { powers }),
  bookAgentSessions: (id: string) => callCommand('book_agent_sessions', { id }),
  bookAgentHistory: (id: string, sessionId: string) => callCommand('book_agent_history', { id, sessionId }),
  bookAgentNewSession: (id: string) => callCommand('book_agent_new_session', { id }),
  bookAgentRenameSession: (id: string, sessionId: string, title: string) =>
    callCommand('book_agent_rename_session', { id, sessionId, title }),
  bookAgentDeleteSession: (id: string, sessionId: string) => callCommand('book_agent_delete_session', { id, sessionId }),
  bookAgentChat: (id: string, sessionId: string, message: string, powers: Powers, turnId: string) =>
    callCommand('book_agent_chat', { id, sessionId, message, powers, turnId }),
  bookAgentUndo: (id: string, sessionId: string, messageId: string) => callCommand('book_agent_undo', { id, sessionId, messageId }),
  stopBookAgent: (turnId: string) => callCommand('stop_book_agent', { turnId }),
  bookAgentConfirm: (questionId: string, allow: boolean) => callCommand('book_agent_confirm', { questionId, allow }),
  suggestBookIdeas: (niche: string) => callCommand('suggest_book_ideas', { niche }),
  stopResearch: () => callCommand('stop_research', {}),
  researchBrief: (report: SearchReport, details: ProductReport[]) => callCommand('research_brief', { report, details }),
  ideaBrief: (report: IdeaReport, query: string) => callCommand('idea_brief', { report, query }),
  ideaReferences: (report: IdeaReport) => callCommand('idea_references', { report }),
  fetchReferences: (asin: string, urls: string[]) => callCommand('fetch_references', { asin, urls }),
  referenceFolder: (asin: string) => callCommand('reference_folder', { asin }),
  saveResearch: (report: SearchReport) => callCommand('save_research', { report }),
  listResearch: () => callCommand('list_research', {}),
  loadResearch: (id: string) => callCommand('load_research', { id }),
  deleteResearch: (id: string) => callCommand('delete_research', { id }),
  insertPage: (id: string, kind: PageKind, beforePageId: string | null, copyrightText: string) =>
    callCommand('insert_page', { id, kind, beforePageId, copyrightText }),
  replaceBlankAfter: (id: string, pageId: string) => callCommand('replace_blank_after', { id, pageId }),
  generatePageImage: (id: string, pageId: string) => callCommand('generate_page_image', { id, pageId }),
  describePage: (id: string, pageId: string) => callCommand('describe_page', { id, pageId }),
  copyPageImage: (id: string, pageId: string, original: boolean) => callCommand('copy_page_image', { id, pageId, original }),
  pageArtPath: (id: string, pageId: string) => callCommand('page_art_path', { id, pageId }),
  pageArtStamp: (id: string, pageId: string) => callCommand('page_art_stamp', { id, pageId }),
  refreshPageArt: (id: string, pageId: string) => callCommand('refresh_page_art', { id, pageId }),
  listStyles: () => callCommand('list_styles', {}),
  searchFonts: (id: string, query: string) => callCommand('search_fonts', { id, query }),
  previewFont: (id: string, family: string, weight: number, save: boolean = false) =>
    callCommand('preview_font', { id, family, weight, save }),
  localFonts: () => callCommand('local_fonts', {}),
  ensureFonts: (id: string, fonts: FontRequest, force = false) =>
    callCommand('ensure_fonts', { id, ...fonts, ...(force ? { force } : {}) }),
  coverFonts: () => callCommand('cover_fonts', {}),
  coverTextPreset: (role: TextRole, slot: TextSlot, existing: CoverText[]) => callCommand('cover_text_preset', { role, slot, existing }),
  coverTextDefaults: (cover: CoverSpec) => callCommand('cover_text_defaults', { cover }),
  upsertStyle: (style: Style) => callCommand('upsert_style', { style }),
  deleteStyle: (id: string) => callCommand('delete_style', { id }),
  restoreBuiltinStyles: () => callCommand('restore_builtin_styles', {}),
  composePrompt: (id: string, pageId: string) => callCommand('compose_prompt', { id, pageId }),
  pageAssets: (id: string) => callCommand('page_assets', { id }),
  ensurePageMetrics: (id: string, force: boolean = false) => callCommand('ensure_page_metrics', { id, force }),
  pagePreview: (id: string, pageId: string, size: number, raw: boolean = false) => callCommand('page_preview', { id, pageId, size, raw }),
  monoPreview: (id: string, pageId: string, size: number) => callCommand('mono_preview', { id, pageId, size }),
  coverInfo: (id: string) => callCommand('cover_info', { id }),
  setCoverImage: (id: string, slot: CoverSide, path: string | null) => callCommand('set_cover_image', { id, slot, path }),
  pasteCoverArt: (id: string, slot: CoverSide) => callCommand('paste_cover_art', { id, slot }),
  copyCoverImage: (id: string, slot: CoverSide) => callCommand('copy_cover_image', { id, slot }),
  composeCoverPrompt: (id: string, slot: CoverSide, guide: boolean = false) => callCommand('compose_cover_prompt', { id, slot, guide }),
  coverLayoutGuide: (id: string, slot: CoverSide, copy: boolean = false) => callCommand('cover_layout_guide', { id, slot, copy }),
  generateCoverImage: (id: string, slot: CoverSide) => callCommand('generate_cover_image', { id, slot }),
  stopCoverGeneration: () => callCommand('stop_cover_generation', {}),
  coverVersions: (id: string) => callCommand('cover_versions', { id }),
  restoreCoverVersion: (id: string, slot: CoverSide, file: string) => callCommand('restore_cover_version', { id, slot, file }),
  deleteCoverVersion: (id: string, file: string) => callCommand('delete_cover_version', { id, file }),
  processMonochromePage: (id: string, pageId: string) => callCommand('process_monochrome_page', { id, pageId }),
  clearMonochrome: (id: string) => callCommand('clear_monochrome', { id }),
  exportStatus: (id: string) => callCommand('export_status', { id }),
  exportInterior: (id: string, outPath: string | null = null, skipUndrawn: boolean = false) =>
    callCommand('export_interior', { id, outPath, skipUndrawn }),
  exportCover: (id: string, outPath: string | null = null) => callCommand('export_cover', { id, outPath }),
  exportEbookPdf: (id: string, outPath?: string) => callCommand('export_ebook_pdf', { id, outPath }),
  exportEbookCover: (id: string, outPath?: string) => callCommand('export_ebook_cover', { id, outPath }),
  exportCoverPng: (id: string, outPath: string | null = null) => callCommand('export_cover_png', { id, outPath }),
  saveTextFile: (target: string, text: string) => callCommand('save_text_file', { target, text }),
  prepareVelloraHelperFolder: () => callCommand('prepare_vellora_helper_folder', {}),
  saveVelloraHelper: (target: string) => callCommand('save_vellora_helper', { target }),
  startKdpPublishing: (id: string, authorized: boolean) => callCommand('start_kdp_publishing', { id, authorized }),
  kdpAiDisclosure: (id: string) => callCommand('kdp_ai_disclosure', { id }),
  kdpPublishingBlockers: (id: string, authorized: boolean) => callCommand('kdp_publishing_blockers', { id, authorized }),
  prepareKdpBundle: (id: string, path: string) => callCommand('prepare_kdp_bundle', { id, path }),
  copyFileToClipboard: (name: string, text: string, includeReferences: boolean = false) =>
    callCommand('copy_file_to_clipboard', { name, text, includeReferences }),
  shareSkillWithChatGpt: (text: string, app: string = 'chatgpt', name?: string, includeReferences: boolean = false) =>
    callCommand('share_skill_with_chatgpt', { text, app, name, includeReferences }),
  backupStatus: () => callCommand('backup_status', {}),
  pickBackupFolder: () => callCommand('pick_backup_folder', {}),
  setBackupFolder: (folder: string, name?: string) => callCommand('set_backup_folder', { folder, name }),
  backupNow: () => callCommand('backup_now', {}),
  restoreBackups: (files: string[]) => callCommand('restore_backups', { files }),
  exportAllBooks: (path: string) => callCommand('export_all_books', { path }),
  readPickedText: (path: string) => callCommand('read_picked_text', { path }),
  importZip: (path: string) => callCommand('import_zip', { path }),
  shareTextWithGemini: (text: string) => callCommand('share_text_with_gemini', { text }),
};
