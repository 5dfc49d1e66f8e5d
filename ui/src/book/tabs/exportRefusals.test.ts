import { describe, expect, it } from 'vitest';
import { refusalForms } from '../../api/generated/records';
import type { MessageKey } from '../../i18n/en';
import { translateIn } from '../../i18n/translate';
import type { Params } from '../../i18n/types';
import { bookFailureWords, exportErrorText, listedNames, readRefusal, type RefusalCode } from './exportRefusals';

const tIn = (lang: string) => (key: MessageKey, params?: Params) => translateIn(lang, key, params);

/** The sentence the back end makes from a form, its places filled as the figures say. */
const sentence = (code: RefusalCode, figures: Record<string, string> = {}) =>
  refusalForms[code].replace(/\{(\w+)\}/g, (whole, name: string) => figures[name] ?? whole);

const figuresOf: Partial<Record<RefusalCode, Record<string, string>>> = {
  'pages-undrawn': { count: '2', pages: 'Cat, Dog' },
  'page-picture-missing': { page: 'Cat' },
  'trim-not-positive': { width: '8.5', height: '0.0' },
  'trim-too-large': { width: '200.0', height: '11.0', max: '100.0' },
  'book-file-unreadable': { file: 'project.json', reason: 'Key must be a string at line 1 column 3' },
  'pages-picture-missing': { count: '2', pages: 'Cat, Dog' },
  'archive-picture-missing': { page: 'Cat' },
  'archive-pictures-missing': { count: '2', pages: 'Cat, Dog' },
  'cover-picture-missing': { side: 'front' },
  'archive-cover-missing': { side: 'back' },
  'copy-picture-missing': { page: 'Cat' },
  'copy-cover-missing': { side: 'back' },
  'library-book-failed': { book: 'Cat', reason: sentence('archive-cover-missing', { side: 'front' }) },
  'backup-failed': { book: 'Cat', reason: sentence('archive-picture-missing', { page: 'Dog' }) },
  'backup-failed-more': { book: 'Cat', reason: sentence('archive-picture-missing', { page: 'Dog' }), more: '2' },
  'not-a-zip': { file: 'project.json' },
  'import-no-space': { needed: '7', kept: '64', free: '42' },
};

describe('an export refusal', () => {
  it.each(Object.keys(refusalForms) as RefusalCode[])('%s reads back from its sentence and is said in Arabic', (code) => {
    const figures = figuresOf[code] ?? {};
    const said = sentence(code, figures);
    expect(readRefusal(said)).toEqual({ code, figures });
    const arabic = exportErrorText(new Error(said), tIn('ar'), ['Cat', 'Dog']);
    // Only the names of the store, the formats and the files, and the figures, stay in Latin letters.
    expect(arabic.replace(/KDP|JPEG|ZIP|project\.json|Cat|Dog/g, '')).not.toMatch(/[A-Za-z]/);
    expect(exportErrorText(new Error(said), tIn('en'), ['Cat', 'Dog'])).not.toBe('');
  });

  it.each([
    [
      'Choose or generate artwork for the global blank-page replacement, or turn it off before exporting.',
      'Choose or generate artwork for the global blank-page replacement, or turn it off before exporting.',
      'اختر الرسم المشترك الذي يحل محل الصفحات الفارغة أو أنشئه، أو أوقف استبداله، قبل التصدير.',
    ],
    [
      'every page is still waiting for artwork, so there is nothing to export',
      'Every page is still waiting for artwork, so there is nothing to export',
      'كل الصفحات ما زالت تنتظر رسومها، فلا شيء للتصدير',
    ],
    [
      '1 page(s) have no artwork yet: Owl. Generate or import them, remove them, or export without them.',
      '1 page has no artwork yet: \u2068Owl\u2069. Generate or import it, remove it, or export without it.',
      'صفحة واحدة بلا رسم بعد: \u2068Owl\u2069. أنشئ رسمها أو استورده، أو احذفها، أو صدّر من دونها.',
    ],
    [
      '11 page(s) have no artwork yet: Cats, big, Owl. Generate or import them, remove them, or export without them.',
      '11 pages have no artwork yet: \u2068Cats, big\u2069, \u2068Owl\u2069. Generate or import them, remove them, or export without them.',
      '11 صفحة بلا رسم بعد: \u2068Cats, big\u2069، \u2068Owl\u2069. أنشئ رسومها أو استوردها، أو احذفها، أو صدّر من دونها.',
    ],
    // Pages added since the tab read the book (by a command, the assistant): each name its own run still.
    [
      '2 page(s) have no artwork yet: قطة 12, 34 Cat. Generate or import them, remove them, or export without them.',
      '2 pages have no artwork yet: \u2068قطة 12\u2069, \u206834 Cat\u2069. Generate or import them, remove them, or export without them.',
      'صفحتان بلا رسم بعد: \u2068قطة 12\u2069، \u206834 Cat\u2069. أنشئ رسميهما أو استوردهما، أو احذفهما، أو صدّر من دونهما.',
    ],
    [
      'The picture of page "Cats, big" is not in the book\'s folder. Put it back, or draw or import the page again, then export.',
      'The picture of page "\u2068Cats, big\u2069" is not in the book\'s folder. Put it back, or draw or import the page again, then export.',
      'صورة الصفحة «\u2068Cats, big\u2069» ليست في مجلد الكتاب. أعدها إليه، أو ارسم الصفحة أو استورد صورتها من جديد، ثم صدّر.',
    ],
    // Every page whose picture is away is named, up to eight; the rest are counted.
    [
      `The pictures of 10 pages are not in the book's folder: ${'Owl, '.repeat(9)}Cats, big. Put them back, or draw or import the pages again, then export.`,
      `The pictures of 10 pages are not in the book's folder: ${'\u2068Owl\u2069, '.repeat(7)}\u2068Owl\u2069, and 2 more. Put them back, or draw or import the pages again, then export.`,
      `صور 10 صفحات ليست في مجلد الكتاب: ${'\u2068Owl\u2069، '.repeat(7)}\u2068Owl\u2069، و2 أخرى. أعدها إليه، أو ارسم الصفحات أو استورد صورها من جديد، ثم صدّر.`,
    ],
    // The book ZIP and the backup name the page, never the file; the backup names the book in a run of its own.
    [
      'A picture of page "Cats, big" is missing from the book\'s folder. Put it back, then try again.',
      'A picture of page "\u2068Cats, big\u2069" is missing from the book\'s folder. Put it back, then try again.',
      'إحدى صور الصفحة «\u2068Cats, big\u2069» ليست في مجلد الكتاب. أعدها إليه، ثم حاول مرة أخرى.',
    ],
    [
      `Pictures of 10 pages are missing from the book's folder: ${'Owl, '.repeat(9)}Cats, big. Put them back, then try again.`,
      `Pictures of 10 pages are missing from the book's folder: ${'\u2068Owl\u2069, '.repeat(7)}\u2068Owl\u2069, and 2 more. Put them back, then try again.`,
      `صور 10 صفحات ليست في مجلد الكتاب: ${'\u2068Owl\u2069، '.repeat(7)}\u2068Owl\u2069، و2 أخرى. أعدها إليه، ثم حاول مرة أخرى.`,
    ],
    // A cover picture that is away is named by its side, in the exports and in the archives.
    [
      "The front cover picture is not in the book's folder. Put it back, or choose or make it again on the Cover tab, then export.",
      "The front cover picture is not in the book's folder. Put it back, or choose or make it again on the Cover tab, then export.",
      'صورة الغلاف الأمامي ليست في مجلد الكتاب. أعدها إليه، أو اخترها أو أنشئها من جديد في تبويب الغلاف، ثم صدّر.',
    ],
    [
      "A back cover picture is missing from the book's folder. Put it back, then try again.",
      "A back cover picture is missing from the book's folder. Put it back, then try again.",
      'إحدى صور الغلاف الخلفي ليست في مجلد الكتاب. أعدها إليه، ثم حاول مرة أخرى.',
    ],
    [
      'backing up "Zoo": A front cover picture is missing from the book\'s folder. Put it back, then try again.',
      "Backing up \u2068Zoo\u2069 failed: A front cover picture is missing from the book's folder. Put it back, then try again.",
      'تعذّر نسخ الكتاب \u2068Zoo\u2069 احتياطيًا: إحدى صور الغلاف الأمامي ليست في مجلد الكتاب. أعدها إليه، ثم حاول مرة أخرى.',
    ],
    [
      'The picture of page "Owl" is not in the book\'s folder, so it cannot be copied. Put it back, or draw or import the page again.',
      'The picture of page "\u2068Owl\u2069" is not in the book\'s folder, so it cannot be copied. Put it back, or draw or import the page again.',
      'صورة الصفحة «\u2068Owl\u2069» ليست في مجلد الكتاب، فلا يمكن نسخها. أعدها إليه، أو ارسم الصفحة أو استورد صورتها من جديد.',
    ],
    [
      'Backing up failed \u2014 Zoo: one: A picture of page "Owl" is missing from the book\'s folder. Put it back, then try again.',
      'Backing up failed \u2014 \u2068Zoo: one\u2069: A picture of page "\u2068Owl\u2069" is missing from the book\'s folder. Put it back, then try again.',
      'تعذّر النسخ الاحتياطي — \u200f\u2068Zoo: one\u2069: إحدى صور الصفحة «\u2068Owl\u2069» ليست في مجلد الكتاب. أعدها إليه، ثم حاول مرة أخرى.',
    ],
    [
      'Backing up failed \u2014 Zoo: cannot write the ZIP archive (and 1 more book(s))',
      'Backing up failed \u2014 \u2068Zoo\u2069: cannot write the ZIP archive (and 1 more book)',
      'تعذّر النسخ الاحتياطي — \u200f\u2068Zoo\u2069: cannot write the ZIP archive (ومعه كتاب واحد آخر)',
    ],
    [
      'The file "notes.txt" is not a ZIP archive',
      'The file \u2068notes.txt\u2069 is not a ZIP archive, so it holds no book.',
      'الملف \u2068notes.txt\u2069 ليس ملف ZIP، فلا كتاب فيه.',
    ],
    [
      'The trim size 200.0 x 11.0 inches is too large to print (at most 100.0 inches a side)',
      'The trim size 200.0 x 11.0 inches is too large to print (at most 100.0 inches a side)',
      'مقاس القص 200.0 × 11.0 بوصة أكبر من أن يُطبع (الحد 100.0 بوصة للضلع)',
    ],
  ])('%s', (back, english, arabic) => {
    const names = ['Owl', 'Cats, big', 'Cats'];
    expect(exportErrorText(back, tIn('en'), names)).toBe(english);
    expect(exportErrorText(back, tIn('ar'), names)).toBe(arabic);
  });

  it('leaves any other failure as the back end says it', () => {
    for (const other of ['cannot write /out/x.pdf: No space left on device', 'this project has no pages yet: and more']) {
      expect(readRefusal(other)).toBeNull();
      expect(exportErrorText(new Error(other), tIn('ar'))).toBe(other[0].toUpperCase() + other.slice(1));
    }
  });
});

describe('bookFailureWords', () => {
  it.each([
    // The backup panel's last problem: a book's name that holds ": " is split where a refusal follows.
    [
      'Act: two: A picture of page "Owl" is missing from the book\'s folder. Put it back, then try again.',
      '\u200f\u2068Act: two\u2069: إحدى صور الصفحة «\u2068Owl\u2069» ليست في مجلد الكتاب. أعدها إليه، ثم حاول مرة أخرى.',
    ],
    // Said in Arabic, a line that opens with the book's run starts from the right.
    ['Zoo: No space left on device', '\u200f\u2068Zoo\u2069: No space left on device'],
    ['no split at all', 'no split at all'],
  ])('%s', (failure, arabic) => {
    expect(bookFailureWords(failure, tIn('ar'))).toBe(arabic);
  });
});

describe('listedNames', () => {
  it.each([
    ['Cat, Dog', ['Cat', 'Dog'], ['Cat', 'Dog']],
    ['Cats, big, Owl', ['Owl', 'Cats', 'Cats, big'], ['Cats, big', 'Owl']],
    ['Owl, Owl', ['Owl'], ['Owl', 'Owl']],
    ['Cat, Eel', ['Cat'], ['Cat', 'Eel']],
    ['Cat, Dog', [], ['Cat', 'Dog']],
    ['قطة 12, 34 Cat', [], ['قطة 12', '34 Cat']],
    ['Lion 12\u200F, قطة 12', ['قطة 12'], ['Lion 12\u200F', 'قطة 12']],
    [', Owl', [], ['', 'Owl']],
  ] as const)('%s of %j', (list, known, names) => {
    expect(listedNames(list, known)).toEqual(names);
  });
});
