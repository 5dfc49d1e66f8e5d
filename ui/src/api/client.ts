// The command client: every screen reaches the back end through `api` and nothing else.
// The long commands are never called directly: they go through the job queue and
// resolve with the finished job's result.
import { invoke } from './bridge';
import { listenJobEvent } from './events';
import { queuedCommands } from './jobKinds';
import { JobClient } from './jobs';
import type { ArgsOf, CommandName, FontRequest, ReplyOf } from './commands';
import { makeApi } from './generated/commands';
import type { CoverSide, PlatformInfo } from './generated/records';

export { errorText, isActiveJob, pageDrawingCommands, rawErrorText } from './jobs';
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

/**
 * One operation per command (./generated/commands.ts `makeApi`: the command's name in camel case, its
 * arguments in their declared order); those that give an argument a default of the interface's own, or
 * take another shape, are written out after them.
 */
export const api = {
  ...makeApi(callCommand),
  createProject: (name: string, authorId: string | null = null) => callCommand('create_project', { name, authorId }),
  aiLog: (limit: number = 500) => callCommand('ai_log', { limit }),
  aiTotals: (bookId: string = '') => callCommand('ai_totals', { bookId }),
  chromeOpen: (url: string | null = null) => callCommand('chrome_open', { url }),
  refinePageImage: (id: string, pageId: string, instruction: string, contextPages: string[] = []) =>
    callCommand('refine_page_image', { id, pageId, instruction, contextPages }),
  previewFont: (id: string, family: string, weight: number, save: boolean = false) =>
    callCommand('preview_font', { id, family, weight, save }),
  ensureFonts: (id: string, fonts: FontRequest, force = false) =>
    callCommand('ensure_fonts', { id, ...fonts, ...(force ? { force } : {}) }),
  ensurePageMetrics: (id: string, force: boolean = false) => callCommand('ensure_page_metrics', { id, force }),
  pagePreview: (id: string, pageId: string, size: number, raw: boolean = false) => callCommand('page_preview', { id, pageId, size, raw }),
  composeCoverPrompt: (id: string, slot: CoverSide, guide: boolean = false) => callCommand('compose_cover_prompt', { id, slot, guide }),
  coverLayoutGuide: (id: string, slot: CoverSide, copy: boolean = false) => callCommand('cover_layout_guide', { id, slot, copy }),
  exportInterior: (id: string, outPath: string | null = null, skipUndrawn: boolean = false) =>
    callCommand('export_interior', { id, outPath, skipUndrawn }),
  exportCover: (id: string, outPath: string | null = null) => callCommand('export_cover', { id, outPath }),
  exportEbookPdf: (id: string, outPath?: string) => callCommand('export_ebook_pdf', { id, outPath }),
  exportEbookCover: (id: string, outPath?: string) => callCommand('export_ebook_cover', { id, outPath }),
  exportCoverPng: (id: string, outPath: string | null = null) => callCommand('export_cover_png', { id, outPath }),
  copyFileToClipboard: (name: string, text: string, includeReferences: boolean = false) =>
    callCommand('copy_file_to_clipboard', { name, text, includeReferences }),
  shareSkillWithChatgpt: (text: string, app: string = 'chatgpt', name?: string, includeReferences: boolean = false) =>
    callCommand('share_skill_with_chatgpt', { text, app, name, includeReferences }),
  setBackupFolder: (folder: string, name?: string) => callCommand('set_backup_folder', { folder, name }),
};
