import { describe, expect, it } from 'vitest';
import { translateIn, type Translate } from '../../i18n/translate';
import { changeLineWords, noteWords, outcomeWords } from './said';

const inLang =
  (lang: string): Translate =>
  (key, params) =>
    translateIn(lang, key, params);
const en = inLang('en');
const ar = inLang('ar');
const owl = '\u2068Owl\u2069';
const qitta = '\u2068قطة\u2069';

describe('what the assistant says while it works', () => {
  it.each([
    [`Drawing ${qitta} (1 of 3)`, `Drawing ${qitta} (1 of 3)`, `رسم ${qitta} (1 من 3)`],
    ['Drawing the back cover', 'Drawing the back cover', 'رسم الغلاف الخلفي'],
    [`Refining ${owl}`, `Refining ${owl}`, `تنقيح ${owl}`],
    ['Looking at 2 pages', 'Looking at 2 pages', 'النظر في صفحتين'],
    ['Thinking about it', 'Thinking about it', 'Thinking about it'],
  ])('%j', (note, english, arabic) => expect([noteWords(note, en), noteWords(note, ar)]).toEqual([english, arabic]));
});

describe('what a turn changed', () => {
  it.each([
    [`drew ${qitta}`, `drew ${qitta}`, `رُسمت ${qitta}`],
    [
      `kept a new drawing of ${owl} among its versions`,
      `kept a new drawing of ${owl} among its versions`,
      `أُبقي رسم جديد لـ${owl} بين نسخها`,
    ],
    ['drew the front cover', 'drew the front cover', 'رُسم الغلاف الأمامي'],
    // The book's fields by the names the interface gives them, their values' yes and no in words.
    ['pdf.padToEven: false → true', 'Pad to an even page count: off → on', 'الإكمال إلى عدد زوجي من الصفحات: من متوقف إلى مفعّل'],
    [
      `pages[2] ${owl}.prompt:  → \u2068a → b\u2069`,
      `Prompt of “${owl}”: empty → \u2068a → b\u2069`,
      `التعليمات في «${owl}»: من فارغ إلى \u2068a → b\u2069`,
    ],
    ['listing.keywords: 2 → 7 items', 'Keywords: 2 → 7 items', 'الكلمات المفتاحية: عدد العناصر من 2 إلى 7'],
    ['pages[3].monoSkip: null → true', 'Page setting: none → on', 'أحد إعدادات الصفحة: من لا شيء إلى مفعّل'],
    ['cover.lettering.scale: 1 → 1.2', 'Cover: 1 → 1.2', 'الغلاف: من 1 إلى 1.2'],
    ['chatProject: "" → "x"', 'A book setting: "" → "x"', 'أحد إعدادات الكتاب: من "" إلى "x"'],
    ['something odd', 'something odd', 'something odd'],
  ])('%j', (line, english, arabic) => expect([changeLineWords(line, en), changeLineWords(line, ar)]).toEqual([english, arabic]));

  it('says a step that changed the book by its changes, and a refused name in words', () => {
    expect(outcomeWords(`drew ${owl}; drew ${qitta}`, [`drew ${owl}`, `drew ${qitta}`], true, ar)).toBe(`رُسمت ${owl}، رُسمت ${qitta}`);
    const refused = 'update_pages: Page name cannot contain control characters';
    expect([outcomeWords(refused, [], false, en), outcomeWords(refused, [], false, ar)]).toEqual([
      'A page name cannot contain control characters',
      'لا يجوز أن يحوي اسم الصفحة محارف تحكّم',
    ]);
    expect(outcomeWords('12 pages, 3 drawn', [], true, ar)).toBe('12 pages, 3 drawn');
  });

  it.each([
    ['update_pages: Page name', 'A page name', 'لا يجوز أن يحوي اسم الصفحة'],
    ['Book name', 'A book name', 'لا يجوز أن يحوي اسم الكتاب'],
    ['set_book_fields: Subtitle', 'A subtitle', 'لا يجوز أن يحوي العنوان الفرعي'],
    ['Author name', 'An author name', 'لا يجوز أن يحوي اسم المؤلف'],
    ['update_cover: Cover text', 'The cover text', 'لا يجوز أن يحوي نص الغلاف'],
  ])('says the refusal of direction controls in %j in words', (field, english, arabic) => {
    const refused = `${field} cannot contain text direction controls (U+202A to U+202E, U+2066 to U+2069)`;
    const [inEnglish, inArabic] = [outcomeWords(refused, [], false, en), outcomeWords(refused, [], false, ar)];
    expect(inEnglish).toBe(`${english} cannot contain text direction controls (U+202A to U+202E, U+2066 to U+2069)`);
    expect(inArabic.startsWith(arabic)).toBe(true);
    expect(inArabic).toContain('U+202A');
    expect(inArabic).not.toMatch(/cannot|controls/);
  });
});
