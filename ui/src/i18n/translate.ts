// Message lookup: catalogues by dotted key, CLDR plural choice, placeholder filling
// and the right-to-left mark for Arabic texts that open with a Latin word.
import { en, type MessageKey } from './en';
import { ar } from './ar';
import type { Catalogue, Entry, Lang, Params } from './types';

export const languages: readonly { code: Lang; label: string; dir: 'ltr' | 'rtl' }[] = [
  { code: 'en', label: 'English', dir: 'ltr' },
  { code: 'ar', label: 'العربية', dir: 'rtl' },
];

export const catalogues: Readonly<Record<Lang, Catalogue>> = { en, ar };

/** A message lookup, as `useT` gives one: what the interface's pieces take to say something. */
export type Translate = (key: MessageKey, params?: Params) => string;

export const langStorageKey = 'quelb.lang';
const rlm = '\u200F';

export function dirOf(lang: string): 'ltr' | 'rtl' {
  return lang === 'ar' ? 'rtl' : 'ltr';
}

const pluralRules = new Map<string, Intl.PluralRules>();
function pluralCategory(lang: string, count: number): Intl.LDMLPluralRule {
  let rules = pluralRules.get(lang);
  if (!rules) {
    rules = new Intl.PluralRules(lang);
    pluralRules.set(lang, rules);
  }
  return rules.select(count);
}

function chooseText(entry: Entry, lang: string, params: Params | undefined): string {
  if (typeof entry === 'string') return entry;
  const raw = params?.count;
  let count = raw === undefined ? 0 : Number(raw);
  if (!Number.isFinite(count)) count = 0;
  return entry[`=${count}`] ?? entry[pluralCategory(lang, count)] ?? entry.other;
}

export function fillPlaceholders(text: string, params: Params | undefined): string {
  if (!params) return text;
  return text.replace(/\{([A-Za-z0-9_]+)\}/g, (whole, name: string) =>
    Object.prototype.hasOwnProperty.call(params, name) ? String(params[name]) : whole,
  );
}

/**
 * Whether English says "an" before a whole number: one read with a vowel first, as are 8, 11, 18,
 * 80–89 and 800–899, and so on by thousands (11,000 but not 1,100).
 */
export function takesAn(digits: string): boolean {
  if (!/^\d+$/.test(digits)) return false;
  const lead = digits.replace(/^0+(?=\d)/, '');
  const group = lead.slice(0, ((lead.length - 1) % 3) + 1);
  return group.startsWith('8') || group === '11' || group === '18';
}

/** English's article before a number: "a {count}" becomes "an 11" where the number is one that `takesAn`. */
function englishArticles(text: string, params: Params | undefined): string {
  if (!params) return text;
  return text.replace(/\b([Aa]) \{([A-Za-z0-9_]+)\}/g, (whole, article: string, name: string) =>
    Object.prototype.hasOwnProperty.call(params, name) && takesAn(String(params[name])) ? `${article}n {${name}}` : whole,
  );
}

/** True when the first letter (Latin or Arabic; everything else skipped) is Latin. */
export function startsWithLatinLetter(text: string): boolean {
  for (const ch of text) {
    const c = ch.codePointAt(0)!;
    if ((c >= 0x41 && c <= 0x5a) || (c >= 0x61 && c <= 0x7a)) return true;
    if (c >= 0x600 && c <= 0x6ff) return false;
  }
  return false;
}

/** The text of `key` in `lang`, falling back to English and then to the key itself. */
export function translateIn(lang: string, key: string, params?: Params, books: Readonly<Record<string, Catalogue>> = catalogues): string {
  const own = books[lang]?.[key];
  if (own !== undefined) {
    const chosen = chooseText(own, lang, params);
    const text = fillPlaceholders(lang === 'en' ? englishArticles(chosen, params) : chosen, params);
    if (dirOf(lang) === 'rtl' && startsWithLatinLetter(text)) return rlm + text;
    return text;
  }
  const fallback = books.en?.[key];
  if (fallback !== undefined) return fillPlaceholders(englishArticles(chooseText(fallback, 'en', params), params), params);
  return key;
}

/** Names (of pages) said in one line, apart by the language's own separator: "، " in Arabic. */
export function joinNames(names: readonly string[], t: Translate): string {
  return names.join(t('pages.listSeparator'));
}

/**
 * The text without the direction controls (embeddings and overrides U+202A–U+202E, isolates
 * U+2066–U+2069), which no page name keeps: each would reorder or mirror what is shown after it.
 */
export const withoutDirectionControls = (text: string) => text.replace(/[\u202A-\u202E\u2066-\u2069]/g, '');

/**
 * A name as a sentence or a list says it, in either language: in a run of its own direction
 * (between FSI and PDI), so that a Latin name keeps its place in Arabic words and an Arabic one in
 * English words, a list of them its order, and the figures after it read as they are.
 */
export const isolated = (name: string) => `\u2068${withoutDirectionControls(name)}\u2069`;

/**
 * A path, file name or key hint in a sentence: between two left-to-right marks, so that in Arabic
 * words its slashes, dots and ellipsis stay where they are written. Marks, not an isolate: the
 * desktop window's web view lays out the isolate controls as nothing, and a mark works in a
 * placeholder too.
 */
export const leftToRight = (text: string) => `\u200e${withoutDirectionControls(text)}\u200e`;

// The direction marks (ALM, LRM, RLM) and controls (embeddings, overrides, isolates).
const directionFormatting = /[\u061C\u200E\u200F\u202A-\u202E\u2066-\u2069]/g;

/**
 * The text without direction marks or controls: the cover lettering prints them as nothing and in
 * stored order, and a preview without them reorders nothing the print does not.
 */
export const withoutDirectionFormatting = (text: string) => text.replace(directionFormatting, '');

/** The text with each direction mark or control shown as its code ("<U+202E>"), acting on nothing after it. */
export const directionCodesShown = (text: string) =>
  text.replace(directionFormatting, (c) => `<U+${c.codePointAt(0)!.toString(16).toUpperCase().padStart(4, '0')}>`);

/** A window text without the isolates (U+2066–U+2069) around its names: the text as copied out of the window. */
export const withoutIsolates = (text: string) => text.replace(/[\u2066-\u2069]/g, '');

/** The dotted beginnings of the message keys: "jobs.", "jobs.status.", … */
type PrefixOf<K extends string> = K extends `${infer Head}.${infer Tail}` ? `${Head}.` | `${Head}.${PrefixOf<Tail>}` : never;
export type KeyPrefix = PrefixOf<MessageKey>;

/**
 * The key of a value that a book or the back end holds (a job's status, a book's
 * art mode): the prefix is checked when building; a value without a text shows
 * as its key, as any missing key does.
 */
export function keyFor(prefix: KeyPrefix, value: string): MessageKey {
  return `${prefix}${value}` as MessageKey;
}

/** Reads "quelb.lang": exactly "ar" or "en", anything else (or unreadable storage) is English. */
export function readStoredLang(storage: () => Storage | null | undefined): Lang {
  try {
    const value = storage()?.getItem(langStorageKey);
    return value === 'ar' || value === 'en' ? value : 'en';
  } catch {
    return 'en';
  }
}

let currentLang: Lang = 'en';

export function currentLanguage(): Lang {
  return currentLang;
}

export function setCurrentLanguage(lang: Lang): void {
  currentLang = lang;
}

/** Lookup in the language last set; for code that runs outside views. */
export function translate(key: MessageKey, params?: Params): string {
  return translateIn(currentLang, key, params);
}

export function applyDocumentLanguage(doc: Document, lang: Lang): void {
  doc.documentElement.lang = lang;
  doc.documentElement.dir = dirOf(lang);
}
