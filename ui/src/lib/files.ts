// Native file dialogs with the interface's filters, opening with the system,
// local pictures, the clipboard and the hand-over of prompts to chat apps.
import { bridge, type DialogFilter } from '../api/bridge';
import { api, platformInfo } from '../api/client';
import { translate } from '../i18n/translate';
import { storageGet, storageSet } from '../base/storage';

export const imageExtensions = ['png', 'jpg', 'jpeg', 'webp', 'bmp', 'tif', 'tiff'];

/** The last component of a path, URI-decoded when that works. */
export function shownFileName(path: string): string {
  const name = path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);
  try {
    return decodeURIComponent(name);
  } catch {
    return name;
  }
}

const chatGptUrl = 'https://chatgpt.com/';
const geminiAppUrl = 'https://gemini.google.com/app';
const temporaryChatKey = 'quelb.chatgpt.temporary';

function firstPath(answer: string | string[] | null): string | null {
  if (Array.isArray(answer)) return answer[0] ?? null;
  return answer ?? null;
}

function allPaths(answer: string | string[] | null): string[] {
  if (Array.isArray(answer)) return answer;
  return answer ? [answer] : [];
}

const open = (filters: DialogFilter[] | undefined, multiple = false) => bridge().dialog.open({ multiple, filters });
const save = (defaultPath: string | undefined, filters: DialogFilter[]) => bridge().dialog.save({ defaultPath, filters });

export async function pickImages(multiple = true): Promise<string[]> {
  return allPaths(await open([{ name: translate('files.images'), extensions: imageExtensions }], multiple));
}

export async function pickBookZip(): Promise<string | null> {
  return firstPath(await open([{ name: translate('files.bookZip'), extensions: ['zip'] }]));
}

export async function pickBookPlan(): Promise<string | null> {
  const filters = platformInfo().mobile ? undefined : [{ name: translate('files.bookPlan'), extensions: ['json', 'txt'] }];
  return firstPath(await open(filters));
}

export async function pickFolder(title: string): Promise<string | null> {
  return firstPath(await bridge().dialog.open({ directory: true, multiple: false, title }));
}

export const saveBookZipAs = (path?: string) => save(path, [{ name: translate('files.bookZip'), extensions: ['zip'] }]);
export const savePdfAs = (path?: string) => save(path, [{ name: 'PDF', extensions: ['pdf'] }]);
export const savePngAs = (path?: string) => save(path, [{ name: 'PNG', extensions: ['png'] }]);
export const saveJpegAs = (path?: string) => save(path, [{ name: 'JPEG', extensions: ['jpg', 'jpeg'] }]);
export const saveExtensionAs = (path?: string) => save(path, [{ name: translate('files.browserExtension'), extensions: ['crx'] }]);
export const saveMarkdownAs = (path?: string) => save(path, [{ name: 'Markdown', extensions: ['md'] }]);
export const saveJsonAs = (path?: string) => save(path, [{ name: 'JSON', extensions: ['json'] }]);

// The shell opens with each item's default program; it has no "open with" choice.
export const openUrl = (url: string) => bridge().opener.openUrl(url);
export const openPath = (path: string) => bridge().opener.openPath(path);
export async function revealInFolder(paths: string | string[]): Promise<void> {
  for (const path of Array.isArray(paths) ? paths : [paths]) await bridge().opener.revealItemInDir(path);
}

export const assetUrl = (path: string) => bridge().assetUrl(path);

export async function copyText(text: string): Promise<void> {
  try {
    await navigator.clipboard.writeText(text);
    return;
  } catch {
    // Fall back to a selected, hidden text field.
  }
  const field = document.createElement('textarea');
  field.value = text;
  field.setAttribute('readonly', '');
  field.style.position = 'fixed';
  field.style.top = '0';
  field.style.left = '0';
  field.style.opacity = '0';
  document.body.appendChild(field);
  field.select();
  let copied = false;
  try {
    copied = document.execCommand('copy');
  } finally {
    field.remove();
  }
  if (!copied) throw new Error('could not copy to the clipboard');
}

export function temporaryChat(): boolean {
  const value = storageGet(temporaryChatKey);
  if (value === 'on') return true;
  if (value === 'off') return false;
  return platformInfo().mobile;
}

export function setTemporaryChat(on: boolean): void {
  storageSet(temporaryChatKey, on ? 'on' : 'off');
}

export function chatGptAddress(prompt: string, temporary: boolean): string {
  return `${chatGptUrl}?${temporary ? 'temporary-chat=true&' : ''}q=${encodeURIComponent(prompt)}`;
}

export async function shareWithChatGpt(prompt: string): Promise<void> {
  await copyText(prompt).catch(() => undefined);
  await openUrl(chatGptAddress(prompt, temporaryChat()));
}

export async function shareWithGemini(text: string): Promise<'app' | 'web'> {
  await copyText(text).catch(() => undefined);
  const answer = await api.shareTextWithGemini(text).catch(() => 'none');
  if (answer === 'gemini') return 'app';
  await openUrl(geminiAppUrl);
  return 'web';
}
