import { describe, expect, it } from 'vitest';
import { bookOf } from '../api/testRecords';
import type { MessageKey } from '../i18n/en';
import { translateIn } from '../i18n/translate';
import type { Params } from '../i18n/types';
import { createdBookText } from '../planning/created';
import { jobLabelText } from '../api/backendWords';
import { createdShown, emptyBookCreatedText, importedBookText, sharedNames } from './bookSentences';

const tIn = (lang: string) => (key: MessageKey, params?: Params) => translateIn(lang, key, params);

const twelvePages = Array.from({ length: 12 }, (_, i) => ({ id: `p${i}`, name: `Page ${i + 1}`, file: i < 3 ? `p${i}.png` : '' }));

/** A sentence made with the name `name`, by the sentences that hold a book's name beside a figure. */
const sentences: [string, (name: string, lang: string) => string][] = [
  ['the import toast', (name, lang) => importedBookText(bookOf({ name, pages: twelvePages }), tIn(lang))],
  ['Empty book with pictures', (name, lang) => emptyBookCreatedText(bookOf({ name, pages: twelvePages }), tIn(lang))],
  ['Empty book without pictures', (name, lang) => emptyBookCreatedText(bookOf({ name }), tIn(lang))],
  ['Created … with N designs', (name, lang) => createdBookText(bookOf({ name, pages: twelvePages }), tIn(lang))],
  ['a job label', (name, lang) => jobLabelText({ label: `${name} · Export interior PDF`, command: 'export_interior' }, tIn(lang))],
];

// The names the window shows: "Lions" with an override left by an earlier version, Arabic ones with
// and without a figure, and one ending in a right-to-left mark.
const names: [string, string][] = [
  ['Lions\u202E', 'Lions'],
  ['قطط', 'قطط'],
  ['قطط 2', 'قطط 2'],
  ['Lions\u200F', 'Lions\u200F'],
];

describe('a sentence holding a book name', () => {
  for (const [what, make] of sentences) {
    for (const lang of ['en', 'ar']) {
      it.each(names)(`${what} in ${lang}: %j is a run of its own, the figures in place`, (name, shown) => {
        const said = make(name, lang);
        // The name sits between FSI and PDI without a control of its own, and the rest of the
        // sentence, figures included, is what it is for any other name.
        expect(said).toContain(`\u2068${shown}\u2069`);
        expect(said.replace(`\u2068${shown}\u2069`, '\u2068X\u2069')).toBe(make('X', lang));
      });
    }
  }

  it('reads the figures of a 12-page book with 3 drawn', () => {
    const book = bookOf({ name: 'Lions\u202E', pages: twelvePages });
    expect(importedBookText(book, tIn('en'))).toBe('Imported \u2068Lions\u2069 — 3 of 12 pages have artwork');
    expect(emptyBookCreatedText(book, tIn('en'))).toBe('Created "\u2068Lions\u2069" with 12 designs');
  });
});

describe('a book row among books of the same name', () => {
  it('shows the day alone, and the minute too where another book has its name', () => {
    const at = new Date(2026, 11, 19, 17, 5).toISOString();
    expect(createdShown(at, false)).toBe(at.slice(0, 10));
    expect(createdShown(at, true)).toBe('2026-12-19 17:05');
    expect(createdShown('not a date', true)).toBe('not a date');
  });

  it('finds the names that more than one book has', () => {
    expect([...sharedNames([{ name: 'Lions' }, { name: 'قطط' }, { name: 'Lions' }, { name: 'Lions ' }])]).toEqual(['Lions']);
  });
});
