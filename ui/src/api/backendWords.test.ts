import { describe, expect, it } from 'vitest';
import type { MessageKey } from '../i18n/en';
import { translateIn } from '../i18n/translate';
import type { Params } from '../i18n/types';
import { aiSentenceWords, backendWords, jobLabelText, jobNoteText, knownErrorText } from './backendWords';

const tIn = (lang: string) => (key: MessageKey, params?: Params) => translateIn(lang, key, params);
const en = tIn('en');
const ar = tIn('ar');

const short = (printed: number, designs: number, doubled: boolean) =>
  `This plan prints to ${printed} pages (${designs} designed${doubled ? ', each followed by a blank' : ''}) — KDP paperbacks need at least 24. Ask the chat for more designs before drawing; the app can pad with blanks at export, but a padded short book is not what a buyer paid for.`;

// The back end's sentence, what English shows (the sentence with a capital), and what Arabic must hold.
const sentences: [string, string, string, RegExp][] = [
  [
    'the key test',
    'could not reach the Gemini API: Connection refused',
    'Could not reach the Gemini API: Connection refused',
    /^تعذر الوصول إلى Gemini API: Connection refused$/,
  ],
  ['the key test without its cause', 'could not reach the OpenAI API', 'Could not reach the OpenAI API', /^تعذر الوصول إلى OpenAI API$/],
  [
    'the empty clipboard',
    "The clipboard has no text — copy ChatGPT's answer first",
    "The clipboard has no text — copy ChatGPT's answer first",
    /^لا يوجد نص في الحافظة — انسخ إجابة ChatGPT أولًا$/,
  ],
  [
    'the font catalogue',
    'cannot reach the Google Fonts catalogue: Timeout was reached',
    'Cannot reach the Google Fonts catalogue: Timeout was reached',
    /^تعذر الوصول إلى فهرس Google Fonts: Timeout was reached$/,
  ],
  [
    'a refused catalogue',
    'the Google Fonts catalogue refused the request: HTTP status 503',
    'The Google Fonts catalogue refused the request: HTTP status 503',
    /^رفض فهرس Google Fonts الطلب: HTTP status 503$/,
  ],
  ['a short plan', short(6, 6, false), short(6, 6, false), /^تُطبع هذه الخطة في 6 صفحات \(6 مصممة\) — .*24/],
  ['a short doubled plan', short(12, 6, true), short(12, 6, true), /^تُطبع هذه الخطة في 12 صفحة \(6 مصممة، تليها صفحة فارغة/],
];

describe('back-end sentences in the interface language', () => {
  it.each(sentences)('%s', (_, sentence, english, arabic) => {
    expect(knownErrorText(new Error(sentence), en)).toBe(english);
    expect(knownErrorText(new Error(sentence), ar)).toMatch(arabic);
  });

  it('leaves a sentence it does not know as it came', () => {
    expect(backendWords('could not reach the Gemini servers', ar)).toBeNull();
    expect(knownErrorText('disk full', ar)).toBe('Disk full');
  });
});

describe('the jobs sheet', () => {
  it.each([
    [
      'a book, the kind, a page and a side',
      { label: 'قطط 2 · Draw cover · front', command: 'generate_cover_image', slot: 'front' },
      '\u2068قطط 2\u2069 · \u2068رسم الغلاف\u2069 · \u2068الأمام\u2069',
    ],
    [
      'a page whose name is the kind',
      { label: 'Lions · Trace page · Trace page', command: 'process_monochrome_page' },
      '\u2068Lions\u2069 · \u2068تحويل صفحة إلى خطوط\u2069 · \u2068Trace page\u2069',
    ],
    [
      'a book whose name holds the kind',
      { label: 'A · Draw page · B · Draw page · Owl', command: 'generate_page_image' },
      '\u2068A\u2069 · \u2068رسم صفحة\u2069 · \u2068B\u2069 · \u2068Draw page\u2069 · \u2068Owl\u2069',
    ],
    ['no book', { label: 'Plan book', command: 'generate_book_plan' }, '\u2068تخطيط الكتاب\u2069'],
    [
      'an override in a name',
      { label: 'Lion\u202E · Export interior PDF', command: 'export_interior' },
      '\u2068Lion\u2069 · \u2068تصدير PDF الصفحات الداخلية\u2069',
    ],
  ])('labels %s in Arabic', (_, job, said) => {
    expect(jobLabelText(job, ar)).toBe(said);
  });

  it('keeps the English label in English, and a label it cannot read as parts', () => {
    expect(jobLabelText({ label: 'قطط · Draw cover · back', command: 'generate_cover_image', slot: 'back' }, en)).toBe(
      '\u2068قطط\u2069 · \u2068Draw cover\u2069 · \u2068back\u2069',
    );
    expect(jobLabelText({ label: 'Odd · label', command: 'export_interior' }, ar)).toBe('\u2068Odd\u2069 · \u2068label\u2069');
  });

  it.each([
    ['Finished', 'Finished', 'انتهت'],
    ['Waiting to start', 'Waiting to start', 'في انتظار البدء'],
    ['Tracing 3 of 30', 'Tracing 3 of 30', 'Tracing 3 of 30'],
  ])('says the note %j', (note, english, arabic) => {
    expect(jobNoteText(note, en)).toBe(english);
    expect(jobNoteText(note, ar)).toBe(arabic);
  });
});

describe('a missing key in the interface language', () => {
  it.each([
    // As a toast shows it (capitalised), as the AI log and the reply keep it, and after a step's name: English as it came.
    [
      'No API key for the selected provider — add one in Settings',
      'No API key for the selected provider — add one in Settings',
      'لا مفتاح API للمزوّد المختار — أضف مفتاحًا في الإعدادات',
    ],
    [
      'no API key for the selected image provider — add one in Settings',
      'no API key for the selected image provider — add one in Settings',
      'لا مفتاح API لمزوّد الصور المختار — أضف مفتاحًا في الإعدادات',
    ],
    [
      'Owl: no API key for the selected vision provider — add one in Settings',
      'Owl: no API key for the selected vision provider — add one in Settings',
      'Owl: لا مفتاح API لمزوّد قراءة الصور المختار — أضف مفتاحًا في الإعدادات',
    ],
    // Anything else comes as it is.
    ['Could not reach the API', 'Could not reach the API', 'Could not reach the API'],
    [
      'Xno API key for the selected provider — add one in Settings',
      'Xno API key for the selected provider — add one in Settings',
      'Xno API key for the selected provider — add one in Settings',
    ],
  ])('%j', (text, english, arabic) => expect([aiSentenceWords(text, en), aiSentenceWords(text, ar)]).toEqual([english, arabic]));

  it("says the assistant's need of a key in both languages", () => {
    expect(translateIn('en', 'assistant.noKey', { provider: 'OpenAI', link: 'Settings' })).toBe(
      'The assistant answers through OpenAI, which needs an API key. Add one in Settings before you ask.',
    );
    expect(translateIn('ar', 'assistant.noKey', { provider: 'OpenAI', link: 'الإعدادات' })).toBe(
      'يجيب المساعد عبر OpenAI، وهو يحتاج إلى مفتاح API. أضف مفتاحًا في الإعدادات قبل أن تسأل.',
    );
  });
});
