// Sentences the back end words in English that the interface says in its own language: the job
// queue's kinds and notes, a service the key test or the font search could not reach, an empty
// clipboard, a plan too short to print, a provider without a key, and the curated cover faces'
// descriptions. Each is known by its fixed wording; the cause a sentence carries after ": " (the
// system's or the server's own words) is kept as it came, and any other sentence shows as it comes.
import type { MessageKey } from '../i18n/en';
import { isolated, keyFor, type Translate } from '../i18n/translate';
import { rawErrorText, errorText } from './jobs';
import { jobKindLabels } from './jobKinds';

/** A known sentence: its pattern and how its figures fill the interface's words. */
interface Known {
  pattern: RegExp;
  say: (found: RegExpExecArray, t: Translate) => string;
}

const emptyClipboardSentence = "The clipboard has no text — copy ChatGPT's answer first";

/** Whether a failed clipboard read found the clipboard empty. */
export function isEmptyClipboard(error: unknown): boolean {
  return rawErrorText(error) === emptyClipboardSentence;
}

const known: readonly Known[] = [
  {
    // The key test says it alone, other requests with their cause.
    pattern: /^[Cc]ould not reach the (Gemini|OpenAI) API(?:: ([\s\S]+))?$/,
    say: (m, t) =>
      m[2] ? t('settings.keys.unreachable', { provider: m[1], cause: m[2] }) : t('settings.keys.unreachableAlone', { provider: m[1] }),
  },
  {
    pattern: /^The clipboard has no text — copy ChatGPT's answer first$/,
    say: (_, t) => t('book.clipboardNoChatAnswer'),
  },
  {
    pattern: /^[Cc]annot reach the Google Fonts catalogue: ([\s\S]+)$/,
    say: (m, t) => t('font.catalogueUnreachable', { cause: m[1] }),
  },
  {
    pattern: /^[Tt]he Google Fonts catalogue refused the request: ([\s\S]+)$/,
    say: (m, t) => t('font.catalogueRefused', { cause: m[1] }),
  },
  {
    pattern: /^[Cc]annot read the Google Fonts catalogue: ([\s\S]+)$/,
    say: (m, t) => t('font.catalogueUnreadable', { cause: m[1] }),
  },
  {
    pattern: /^[Cc]annot reach Google Fonts for "([^"]*)": ([\s\S]+)$/,
    say: (m, t) => t('font.familyUnreachable', { family: isolated(m[1]), cause: m[2] }),
  },
  {
    pattern:
      /^This plan prints to (\d+) pages \((\d+) designed(, each followed by a blank)?\) — KDP paperbacks need at least 24\. Ask the chat for more designs before drawing; the app can pad with blanks at export, but a padded short book is not what a buyer paid for\.$/,
    say: (m, t) =>
      t(m[3] ? 'book.planTooShortDoubled' : 'book.planTooShort', { pages: t('book.planPages', { count: Number(m[1]) }), designs: m[2] }),
  },
];

/** A back-end sentence in the interface's words, or null for one it does not know. */
export function backendWords(sentence: string, t: Translate): string | null {
  for (const { pattern, say } of known) {
    const found = pattern.exec(sentence);
    if (found) return say(found, t);
  }
  return null;
}

/** What a failure shows: a known sentence in the interface's words, any other as `errorText` gives it. */
export function knownErrorText(error: unknown, t: Translate): string {
  return backendWords(rawErrorText(error), t) ?? errorText(error);
}

// A missing key's sentence, which the AI log and the assistant's reply keep as the back end words it
// (a toast capitalises it, and a step's line puts its name before it).
const missingKeys: readonly [string, MessageKey][] = [
  ['no API key for the selected provider \u2014 add one in Settings', 'common.noTextKey'],
  ['no API key for the selected image provider \u2014 add one in Settings', 'common.noImageKey'],
  ['no API key for the selected vision provider \u2014 add one in Settings', 'common.noVisionKey'],
];

/** The text with a missing key's sentence at its end (after a step's "name: ", say) in the interface's words. */
export function aiSentenceWords(text: string, t: Translate): string {
  for (const [sentence, key] of missingKeys) {
    const at = text.length - sentence.length;
    if (at < 0 || text.slice(at + 1) !== sentence.slice(1) || text[at].toLowerCase() !== 'n') continue;
    if (at > 0 && !text.slice(0, at).endsWith(': ')) continue;
    const words = t(key);
    // In English the sentence stays as it came, with its first letter as it was shown.
    return words.slice(1) === sentence.slice(1) ? text : text.slice(0, at) + words;
  }
  return text;
}

/** The job queue's own notes, as the back end words them. */
const jobNotes: Readonly<Record<string, MessageKey>> = {
  'Waiting to start': 'jobs.note.waitingToStart',
  Starting: 'jobs.note.starting',
  Stopped: 'jobs.note.stopped',
  Finished: 'jobs.note.finished',
  'Waiting to retry': 'jobs.note.waitingToRetry',
  'Cancelled before execution': 'jobs.note.cancelledBeforeStart',
  'Stopping where supported; completed output will be kept': 'jobs.note.stopping',
  'The preceding job was cancelled': 'jobs.note.precedingCancelled',
  "This job's record could not be read, so the job was ended.": 'jobs.note.unreadable',
  'Cindral is choosing current KDP categories…': 'jobs.note.choosingCategories',
};

/** A job's note in the interface's words; a note of the work itself shows as it comes. */
export function jobNoteText(note: string, t: Translate): string {
  const key = jobNotes[note];
  return key ? t(key) : note;
}

/** A job's error in the interface's words where the queue or a known sentence words it. */
export function jobErrorText(error: string, t: Translate): string {
  if (error === "The job's record in the queue is damaged") return t('jobs.error.unreadable');
  return backendWords(error, t) ?? error;
}

const unreadableLabel = 'Unreadable job';
const separator = ' · ';

/**
 * A job's label as the jobs sheet lists it. The back end joins the book's name, the kind of work
 * and the page's name or the cover's side with " · "; the kind (found by the job's command, where
 * the parts after it are whole) is said in the interface's words, the cover's side too, and each
 * part is in a run of its own so that an Arabic name never moves the others.
 */
export function jobLabelText(job: { label: string; command?: string; slot?: string | null }, t: Translate): string {
  if (job.label === unreadableLabel) return isolated(t('jobs.kind.unreadable'));
  const kind = job.command ? jobKindLabels[job.command] : undefined;
  const parts = splitLabel(job.label, kind);
  if (!parts || !job.command) return job.label.split(separator).map(isolated).join(separator);
  const said = [...parts.before, t(keyFor('jobs.kind.', job.command))];
  const after = [...parts.after];
  const side = job.slot === 'front' || job.slot === 'back' ? job.slot : null;
  if (side && after[after.length - 1] === side) after[after.length - 1] = t(`coverText.slotLower.${side}`);
  return [...said, ...after].map(isolated).join(separator);
}

/** The label around its kind: the book's name before it (whole) and the parts after it. */
function splitLabel(label: string, kind: string | undefined): { before: string[]; after: string[] } | null {
  if (!kind) return null;
  if (label === kind) return { before: [], after: [] };
  for (let at = label.indexOf(separator + kind); at >= 0; at = label.indexOf(separator + kind, at + 1)) {
    const rest = label.slice(at + separator.length + kind.length);
    if (rest === '' || rest.startsWith(separator)) {
      return { before: [label.slice(0, at)], after: rest === '' ? [] : rest.slice(separator.length).split(separator) };
    }
  }
  return null;
}
