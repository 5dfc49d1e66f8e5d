// The back end's sentences that come with a code and their figures beside
// them: the interface says them in its own language by the code, and keeps the
// sentence for a code it does not know.
import type { Figure } from '../api/generated/records';
import type { MessageKey } from '../i18n/en';
import type { Translate } from '../i18n/translate';

/** The sentence of `code` in the interface's words, its figures filled in; null for a code `keys` does not hold. */
export function codedWords(
  code: string,
  figures: readonly Figure[],
  keys: Readonly<Record<string, MessageKey>>,
  t: Translate,
): string | null {
  const key = Object.prototype.hasOwnProperty.call(keys, code) ? keys[code] : undefined;
  if (!key) return null;
  return t(key, Object.fromEntries(figures.map((f) => [f.name, f.value])));
}

/** A line of the back end's: its text, and whether that is the back end's own English sentence. */
export interface SaidLine {
  text: string;
  english: boolean;
}

/** The sentence in the interface's words when its code is one of `keys`; else the sentence itself, marked as English. */
export function sayCoded(
  sentence: string,
  code: string,
  figures: readonly Figure[],
  keys: Readonly<Record<string, MessageKey>>,
  t: Translate,
): SaidLine {
  const worded = codedWords(code, figures, keys, t);
  return worded === null ? { text: sentence, english: true } : { text: worded, english: false };
}
