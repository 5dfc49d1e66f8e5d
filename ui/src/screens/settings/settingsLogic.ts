// The settings screen's rules that do not need a view: the patches its controls
// send, the choices it offers and the relay block's locks.
import { isActiveJob, pageDrawingCommands, type Job } from '../../api/jobs';
import type { JsonObject, JsonValue } from '../../api/commands';
import type { MessageKey } from '../../i18n/en';

export type Provider = 'gemini' | 'open-ai';
export type RelayUse = 'image' | 'text';

export const providerOptions: readonly { value: Provider; label: string }[] = [
  { value: 'gemini', label: 'Google Gemini' },
  { value: 'open-ai', label: 'OpenAI' },
];

/** The Amazon stores research can search, in the order the marketplace list shows them. */
export const marketplaces: readonly { code: string; domain: string }[] = [
  { code: 'us', domain: 'amazon.com' },
  { code: 'uk', domain: 'amazon.co.uk' },
  { code: 'de', domain: 'amazon.de' },
  { code: 'fr', domain: 'amazon.fr' },
  { code: 'es', domain: 'amazon.es' },
  { code: 'it', domain: 'amazon.it' },
  { code: 'nl', domain: 'amazon.nl' },
  { code: 'pl', domain: 'amazon.pl' },
  { code: 'se', domain: 'amazon.se' },
  { code: 'jp', domain: 'amazon.co.jp' },
  { code: 'ca', domain: 'amazon.ca' },
  { code: 'au', domain: 'amazon.com.au' },
];

export const browserWindowModes = ['normal', 'offscreen', 'minimized'] as const;
export const imageQualities = ['low', 'medium', 'high'] as const;
export const qualityLabels = {
  low: 'settings.image.qualityLow',
  medium: 'settings.image.qualityMedium',
  high: 'settings.image.qualityHigh',
} as const satisfies Record<(typeof imageQualities)[number], MessageKey>;

export const portLimits = { min: 1024, max: 65535 } as const;
export const profileLimits = { min: 1, max: 8 } as const;

/** Commands whose active job locks the relay's picture side. */
export const drawingCommands: ReadonlySet<string> = new Set([...pageDrawingCommands, 'generate_cover_image']);

export function text(view: JsonObject | null, key: string): string {
  const value = view?.[key];
  return typeof value === 'string' ? value : '';
}

export function flag(view: JsonObject | null, key: string): boolean {
  return view?.[key] === true;
}

export function keyHint(view: JsonObject | null, provider: Provider): string {
  return text(view, provider === 'gemini' ? 'geminiKeyHint' : 'openaiKeyHint');
}

export function keyIsSet(view: JsonObject | null, provider: Provider): boolean {
  return flag(view, provider === 'gemini' ? 'geminiKeySet' : 'openaiKeySet');
}

/**
 * The patch that stores a typed key, exactly as typed; null for an entry of
 * only blanks, which is never sent.
 */
export function keyPatch(provider: Provider, entry: string): JsonObject | null {
  if (entry.trim() === '') return null;
  return { [provider === 'gemini' ? 'geminiKey' : 'openaiKey']: entry };
}

export function removeKeyPatch(provider: Provider): JsonObject {
  return { [provider === 'gemini' ? 'geminiKey' : 'openaiKey']: '' };
}

/** The view key of the image model field shown for the image provider. */
export function imageModelKey(provider: string): 'geminiImageModel' | 'openaiImageModel' {
  return provider === 'open-ai' ? 'openaiImageModel' : 'geminiImageModel';
}

/** The view key of the vision model field: the text model of the vision provider. */
export function visionModelKey(provider: string): 'geminiTextModel' | 'openaiTextModel' {
  return provider === 'open-ai' ? 'openaiTextModel' : 'geminiTextModel';
}

/** A committed profile count: whole, within 1 to 8 (the field clamps before rounding). */
export function profileCount(value: number): number {
  return Math.min(profileLimits.max, Math.max(profileLimits.min, Math.round(value)));
}

/** Whether Test may start for a provider: a stored key and no test running. */
export function canTestKey(view: JsonObject | null, provider: Provider, running: Provider | null): boolean {
  return keyIsSet(view, provider) && running === null;
}

/** The model ids of a `list_models` reply; anything that is not text is left out. */
export function modelIds(reply: readonly JsonValue[] | null | undefined): string[] {
  return (reply ?? []).filter((id): id is string => typeof id === 'string');
}

export function imageSourceOptions(browser: boolean): string[] {
  return browser ? ['provider', 'chat-app', 'cindral'] : ['provider', 'cindral'];
}

export function textSourceOptions(localCli: boolean): string[] {
  return localCli ? ['provider', 'cindral', 'claude-code'] : ['provider', 'cindral'];
}

/** True while a page or cover drawing job is queued, running or cancelling. */
export function drawingQueued(jobs: readonly Pick<Job, 'status' | 'command'>[]): boolean {
  return jobs.some((job) => isActiveJob(job) && drawingCommands.has(job.command));
}

export interface RelayLocks {
  /** The provider buttons. */
  providers: boolean;
  /** Check connection, the address field and Save address. */
  connection: boolean;
}

/** Which relay controls are disabled: all of them while a save or check runs, the picture side also while drawing. */
export function relayLocks(use: RelayUse, busy: boolean, drawing: boolean): RelayLocks {
  return { providers: busy || (use === 'image' && drawing), connection: busy || drawing };
}

/** The message key of the hint under the relay's provider buttons. */
export function relayHintKey(use: RelayUse, drawing: boolean): MessageKey {
  if (use === 'text') return 'settings.cindral.textHint';
  return drawing ? 'settings.cindral.afterQueued' : 'settings.cindral.defaultHint';
}

/** The text block shows the connection settings unless pictures already use the relay. */
export function relayShowsConnection(use: RelayUse, imageSource: string): boolean {
  return use === 'image' || imageSource !== 'cindral';
}

export function relayProviderKey(use: RelayUse): 'cindralProvider' | 'cindralTextProvider' {
  return use === 'image' ? 'cindralProvider' : 'cindralTextProvider';
}

/** The patch a click on a relay provider button sends, or null for the pressed one. */
export function relayProviderPatch(use: RelayUse, view: JsonObject | null, chosen: string): JsonObject | null {
  const key = relayProviderKey(use);
  return text(view, key) === chosen ? null : { [key]: chosen };
}

/** Where "Open and sign in" takes the research browser. */
export const chatGptAddress = 'https://chatgpt.com/';
/** The chat test's question: one cheap word back proves the whole road works. */
export const chatTestPrompt = 'Reply with the single word: ready';

/** The first `count` characters of a text, never splitting a character in two. */
function firstCharacters(value: string, count: number): string {
  return Array.from(value).slice(0, count).join('');
}

/** The toast after a chat test: the app, its time in seconds and what it said, trimmed and cut to 80 characters. */
export function chatAnswerMessage(answer: { app: string; text: string; ms: number }): {
  key: 'settings.chat.answered' | 'settings.chat.answeredSaid';
  params: { app: string; seconds: string; said?: string };
} {
  const seconds = (answer.ms / 1000).toFixed(1);
  const said = firstCharacters(answer.text.trim(), 80);
  return said === ''
    ? { key: 'settings.chat.answered', params: { app: answer.app, seconds } }
    : { key: 'settings.chat.answeredSaid', params: { app: answer.app, seconds, said } };
}

/** The mode "Hide it now" sends: the window setting, except that a visible setting hides off screen. */
export function hideWindowMode(view: JsonObject | null): (typeof browserWindowModes)[number] {
  const mode = text(view, 'browserWindow');
  return mode === 'minimized' ? 'minimized' : 'offscreen';
}

/** A profile's problem as its row shows it: the first 60 characters, the whole text as the tooltip. */
export function profileProblem(problem: string): string {
  return firstCharacters(problem, 60);
}

/** A learned row as shown: the best composer selector (or a dash), all of them for the tooltip, and the date. */
export function learnedSummary(row: { composer: readonly string[]; learnedAt: string }): {
  first: string;
  all: string;
  date: string;
} {
  return {
    first: row.composer[0] ?? '—',
    all: row.composer.join('  ·  '),
    date: row.learnedAt.slice(0, 10),
  };
}
