import { describe, expect, it } from 'vitest';
import type { PreflightWarning } from '../../api/generated/records';
import { translateIn } from '../../i18n/translate';
import type { MessageKey } from '../../i18n/en';
import type { Params } from '../../i18n/types';
import {
  awayCoverSides,
  coverPpi,
  failedImports,
  importFailureText,
  otherLines,
  otherWarnings,
  pageNotes,
  panelWords,
  preflightLead,
  weakPages,
} from './preflightModel';

const low: PreflightWarning = {
  kind: 'resolution',
  severity: 'strong',
  pages: [
    { id: 'owl', ppi: 84.2 },
    { id: 'fox', ppi: 120 },
  ],
  panels: [],
  text: '2 pages print below 200 ppi and will look soft or blocky: “Owl” (84 ppi), “Fox” (120 ppi).',
  figures: [],
};
const colour: PreflightWarning = {
  kind: 'colour-art',
  severity: 'warning',
  pages: [{ id: 'owl', ppi: null }],
  panels: [],
  text: '1 page has colour art in a black-ink interior and will print in grey: “Owl”.',
  figures: [],
};
const front: PreflightWarning = {
  kind: 'resolution',
  severity: 'warning',
  pages: [],
  panels: [{ panel: 'front', ppi: 250 }],
  text: "The front cover picture prints at 250 ppi, below the store's 300 ppi.",
  figures: [],
};
const report = {
  warnings: ['Odd interior page count — KDP prints on sheets, so an even count is safer.', low.text, colour.text, front.text],
  preflight: [low, colour, front],
  coverResolutions: [{ panel: 'front' as const, ppi: 250 }],
};

describe('the print preflight on the screens', () => {
  it('says each problem once: sentences a structured warning carries are not repeated', () => {
    expect(otherWarnings(report)).toEqual([report.warnings[0]]);
    expect(otherWarnings(null)).toEqual([]);
  });

  it('words a check it knows in the interface’s language and leaves the other sentences as the English they are', () => {
    const few = 'KDP paperbacks need at least 24 interior pages — this book has 20.';
    const checked = {
      ...report,
      warnings: [few, ...report.warnings],
      checks: [
        {
          code: 'too-few-pages',
          figures: [
            { name: 'min', value: '24' },
            { name: 'pages', value: '20' },
          ],
          text: few,
        },
      ],
    };
    const ar = otherLines(checked, (key, params) => translateIn('ar', key, params));
    expect(ar.map((l) => l.english)).toEqual([false, true]);
    expect(ar[0].text.replace('KDP', '')).not.toMatch(/[A-Za-z]/);
    expect(ar[0].text).toMatch(/24.*20/);
    expect(otherLines(checked, (key, params) => translateIn('en', key, params))[0]).toEqual({ text: few, english: false });
  });

  // Each coded check as the back end writes it, said in each language's own words.
  it.each([
    [
      'spine-too-narrow',
      [
        ['min', '80'],
        ['spine', '0.045'],
      ],
      'KDP prints spine text only from 80 pages; this spine is too narrow for it (0.045 in).',
    ],
    ['no-front-cover', [], 'No front cover image selected.'],
    [
      'undrawn-pages',
      [['count', '3']],
      '3 page(s) have a prompt but no artwork yet. Exporting will offer to leave them out as a proof, but the finished book needs them drawn.',
    ],
    ['untraced-pages', [['count', '2']], '2 page(s) have not been traced yet — they will export as their original solid artwork.'],
    ['stale-traces', [['count', '11']], '11 page(s) were traced with older settings — re-trace before exporting.'],
    ['odd-page-count', [], 'Odd interior page count — KDP prints on sheets, so an even count is safer.'],
    [
      'page-range',
      [
        ['min', '24'],
        ['max', '828'],
        ['pages', '900'],
      ],
      'KDP prints 24–828 pages; this book has 900.',
    ],
    [
      'page-range-white',
      [
        ['min', '24'],
        ['max', '590'],
        ['pages', '600'],
      ],
      'KDP prints 24–590 pages on white paper at this trim size; this book has 600.',
    ],
    [
      'page-range-cream',
      [
        ['min', '24'],
        ['max', '776'],
        ['pages', '800'],
      ],
      'KDP prints 24–776 pages on cream paper at this trim size; this book has 800.',
    ],
    [
      'standard-colour-range',
      [
        ['min', '72'],
        ['max', '600'],
        ['pages', '60'],
        ['cost', '$5.80'],
      ],
      'Standard colour is only offered for 72–600 pages; this book has 60. Premium colour would print at $5.80 a copy.',
    ],
    [
      'colour-cost',
      [
        ['cost', '$4.20'],
        ['list', '$7.00'],
        ['earning', '$0.00'],
        ['count', '40'],
        ['black', '$2.84'],
        ['blackList', '$4.74'],
      ],
      'Colour interior: $4.20 a copy to print, so Amazon will not list it under $7.00 (earning $0.00 at that price). The same 40 pages in black ink print for $2.84 and can list from $4.74.',
    ],
    ['blank-art-missing', [], 'Choose or generate artwork for the global blank-page replacement before exporting.'],
    [
      'border-trimmed',
      [
        ['inset', '0.125'],
        ['margin', '0.250'],
      ],
      "Border inset 0.125 in sits inside KDP's 0.250 in outer margin — the frame may be trimmed off.",
    ],
    ['no-title-style', [], 'Page titles: Choose a page-title font on the Style tab before adding titles'],
  ])('words the %s check in both languages', (code, pairs, text) => {
    const checked = { ...report, warnings: [text], checks: [{ code, figures: pairs.map(([name, value]) => ({ name, value })), text }] };
    const [ar] = otherLines(checked, (key, params) => translateIn('ar', key, params));
    const [en] = otherLines(checked, (key, params) => translateIn('en', key, params));
    expect(ar.english).toBe(false);
    expect(ar.text.replace('KDP', '')).not.toMatch(/[A-Za-z]/);
    expect(en.english).toBe(false);
    // Every figure; Arabic may say the count in words.
    for (const [name, value] of pairs) {
      if (name !== 'count') expect(ar.text, name).toContain(value);
      expect(en.text, name).toContain(value);
    }
  });

  it('promises no proof while no design is drawn', () => {
    const text =
      '2 page(s) have a prompt but no artwork yet. Exporting will offer to leave them out as a proof, but the finished book needs them drawn.';
    const checked = { ...report, warnings: [text], checks: [{ code: 'undrawn-pages', figures: [{ name: 'count', value: '2' }], text }] };
    const said = (lang: string, noneDrawn: boolean) =>
      otherLines(checked, (key, params) => translateIn(lang, key, params), noneDrawn)[0].text;
    expect(said('en', false)).toMatch(/Exporting will offer to leave them out as a proof/);
    expect(said('en', true)).toBe(
      "2 pages have a prompt but no artwork yet, and they are the book's only designs: there is nothing to export until a page is drawn.",
    );
    expect(said('ar', true)).toBe('صفحتان لهما وصف ولا رسم لهما بعد، وهما كل تصاميم الكتاب: لا شيء للتصدير حتى تُرسم صفحة.');
  });

  it('words a title face that cannot be loaded by its figures, keeping the loader’s own reason as it comes', () => {
    const reason = '"No Such Face" (700) is not a usable font: no font file for this family';
    const text = `Page titles: "No Such Face" (700) cannot be loaded, so the text style "Page titles" prints in Lato Bold instead: ${reason}`;
    const figures = [
      { name: 'style', value: 'Page titles' },
      { name: 'family', value: 'No Such Face' },
      { name: 'weight', value: '700' },
      { name: 'face', value: 'Lato Bold' },
      { name: 'reason', value: reason },
    ];
    const checked = { ...report, warnings: [text], checks: [{ code: 'title-font-fallback', figures, text }] };
    const [ar] = otherLines(checked, (key, params) => translateIn('ar', key, params));
    expect(otherLines(checked, (key, params) => translateIn('en', key, params))).toEqual([{ text, english: false }]);
    expect(ar.english).toBe(false);
    expect(ar.text.endsWith(`: ${reason}`)).toBe(true);
    for (const { value } of figures) expect(ar.text).toContain(value);
    // Apart from the names and the reason, the line is Arabic.
    expect(ar.text.replace(reason, '').replaceAll(/No Such Face|Page titles|Lato Bold/g, '')).not.toMatch(/[A-Za-z]/);
  });

  it('tells of the given pages only, each warning once, at the figures the report has for them', () => {
    const en = (key: MessageKey, params?: Params) => translateIn('en', key, params);
    const names = new Map([
      ['owl', 'Owl'],
      ['fox', 'Fox'],
    ]);
    expect(pageNotes(report, ['fox'], names, en)).toEqual([
      '1 page prints below 200 ppi and will look soft or blocky: \u2068Fox\u2069 (120 ppi)',
    ]);
    expect(pageNotes(report, ['owl'], names, en)).toEqual([
      '1 page prints below 200 ppi and will look soft or blocky: \u2068Owl\u2069 (84 ppi)',
      '1 page has colour art in a black-ink interior and will print in grey: \u2068Owl\u2069',
    ]);
    expect(pageNotes(report, ['hen'], names, en)).toEqual([]);
  });

  it('lists the pages it names with the language’s comma', () => {
    const names = new Map([
      ['owl', 'بومة'],
      ['fox', 'ثعلب'],
    ]);
    const [weak] = pageNotes(report, ['owl', 'fox'], names, (key, params) => translateIn('ar', key, params));
    expect(weak).toMatch(/: \u2068بومة\u2069 \(84 [^)]*\)، \u2068ثعلب\u2069 \(120 [^)]*\)$/);
  });

  it('knows the resolution of weak pages only, and of each cover picture', () => {
    expect([...weakPages(report)]).toEqual([
      ['owl', 84.2],
      ['fox', 120],
    ]);
    expect(coverPpi(report, 'front')).toBe(250);
    expect(coverPpi(report, 'back')).toBeNull();
  });

  it('says which side of the cover has its picture away, in both languages', () => {
    const back: PreflightWarning = {
      kind: 'picture-missing',
      severity: 'strong',
      pages: [],
      panels: [{ panel: 'back', ppi: null }],
      text: "The back cover picture is not in the book's folder and cannot print (put the file back, or choose or make it again on the Cover tab).",
      figures: [],
    };
    expect([...awayCoverSides({ warnings: [], preflight: [low, back], coverResolutions: [] })]).toEqual(['back']);
    expect(panelWords(back, (key, params) => translateIn('en', key, params))).toBe(back.text);
    expect(panelWords(back, (key, params) => translateIn('ar', key, params))).toBe(
      'صورة الغلاف الخلفي ليست في مجلد الكتاب ولا يمكن طباعتها (أعد الملف إليه، أو اخترها أو أنشئها من جديد في تبويب الغلاف).',
    );
  });

  it.each([
    [low, 'preflight.pagesLow'],
    [{ ...low, severity: 'warning' as const }, 'preflight.pagesUpscaled'],
    [colour, 'preflight.colourArt'],
    [{ ...colour, kind: 'empty-trace' as const, severity: 'strong' as const }, 'preflight.emptyTrace'],
    [{ ...colour, kind: 'zoom-cut' as const }, 'preflight.zoomCut'],
    [front, 'preflight.coverUpscaled'],
    [{ ...front, severity: 'strong' as const }, 'preflight.coverLow'],
    [{ ...front, kind: 'lettering-overlap' as const }, null],
  ])('leads %# with its own sentence', (warning, key) => expect(preflightLead(warning)).toBe(key));

  // Arabic says one and two pages in words, three to ten in the plural, more in the singular.
  it.each([
    ['preflight.pagesLow', 1, 'صفحة واحدة تُطبع بأقل من 200'],
    ['preflight.pagesLow', 2, 'صفحتان تُطبعان بأقل من 200'],
    ['preflight.pagesLow', 4, '4 صفحات تُطبع بأقل من 200'],
    ['preflight.pagesLow', 11, '11 صفحة تُطبع بأقل من 200'],
    ['preflight.pagesUpscaled', 1, 'صفحة واحدة تُطبع بأقل من 300'],
    ['preflight.pagesUpscaled', 2, 'صفحتان تُطبعان بأقل من 300'],
    ['preflight.pagesUpscaled', 10, '10 صفحات تُطبع بأقل من 300'],
    ['preflight.pagesUpscaled', 100, '100 صفحة تُطبع بأقل من 300'],
    ['preflight.colourArt', 1, 'صفحة واحدة فيها رسوم ملوّنة'],
    ['preflight.colourArt', 2, 'صفحتان فيهما رسوم ملوّنة'],
    ['preflight.colourArt', 3, '3 صفحات فيها رسوم ملوّنة'],
    ['preflight.colourArt', 25, '25 صفحة فيها رسوم ملوّنة'],
    ['preflight.emptyTrace', 1, 'صفحة واحدة ستُطبع فارغة'],
    ['preflight.emptyTrace', 2, 'صفحتان ستُطبعان فارغتين'],
    ['preflight.emptyTrace', 5, '5 صفحات ستُطبع فارغة'],
    ['preflight.emptyTrace', 12, '12 صفحة ستُطبع فارغة'],
  ] as const)('says %s of %d pages in Arabic', (key, count, start) =>
    expect(translateIn('ar', key, { count })).toMatch(new RegExp(`^${start}`)),
  );

  it.each([
    // picked, added, warnings → failed
    [3, 3, ['3 pages print below 200 ppi'], []],
    [3, 2, ['c.png: cannot read', '2 pages print below 200 ppi'], ['c.png: cannot read']],
    [2, 0, ['a: x', 'b: y'], ['a: x', 'b: y']],
    [2, 2, [], []],
  ])('takes the failed pictures from the import warnings of %d picked, %d added', (picked, added, warnings, failed) =>
    expect(failedImports(picked, added, warnings)).toEqual(failed),
  );

  it.each([
    [
      '/home/ada/Broken.png: cannot read /home/ada/Broken.png (unsupported or corrupt image)',
      '«\u2068Broken.png\u2069» — ليس صورة يستطيع البرنامج قراءتها',
    ],
    [
      '/home/ada/Huge.tif: cannot read /home/ada/Huge.tif (too large to decode: ' +
        'decoding the TIFF needs more working memory than the decoding limit leaves)',
      '«\u2068Huge.tif\u2069» — أكبر من أن يقرأه البرنامج',
    ],
    ['/home/ada/Gone.png: cannot open /home/ada/Gone.png', '«\u2068Gone.png\u2069» — تعذّر فتح الملف'],
    ['file:///tmp/My%20Owl.png: could not read the picked file (My Owl.png)', '«\u2068My Owl.png\u2069» — تعذّر فتح الملف'],
    ['/home/ada/Full.png: cannot import /home/ada/Full.png', '«\u2068Full.png\u2069» — تعذّرت إضافته إلى الكتاب'],
    // A location with ": " in it is told by the picked location it starts with.
    ['/home/ada/Act: two.png: cannot open /home/ada/Act: two.png', '«\u2068Act: two.png\u2069» — تعذّر فتح الملف'],
  ])('names the file and says why it was not imported in the interface’s words: %s', (warning, said) => {
    const picked = [
      '/home/ada/Broken.png',
      '/home/ada/Huge.tif',
      '/home/ada/Gone.png',
      'file:///tmp/My%20Owl.png',
      '/home/ada/Full.png',
      '/home/ada/Act: two.png',
    ];
    const text = importFailureText(warning, picked, (key, params) => translateIn('ar', key, params));
    expect(text).toContain(said);
    expect(text.replace(/«[^»]*»/, '')).not.toMatch(/[A-Za-z]/);
  });

  it.each([
    ['/home/ada/Full.png: cannot import /home/ada/Full.png: No space left on device', 'No space left on device'],
    ['/home/ada/Full.png: cannot create /data/books/b1/art: Read-only file system', 'Read-only file system'],
  ])('names the system’s reason when the copy into the book fails: %s', (warning, reason) => {
    const inEnglish = importFailureText(warning, ['/home/ada/Full.png'], (key, params) => translateIn('en', key, params));
    expect(inEnglish).toBe(`“\u2068Full.png\u2069” — it could not be added to the book: \u2068${reason}\u2069`);
    const inArabic = importFailureText(warning, ['/home/ada/Full.png'], (key, params) => translateIn('ar', key, params));
    expect(inArabic).toContain(`«\u2068Full.png\u2069» — تعذّرت إضافته إلى الكتاب: \u2068${reason}\u2069`);
  });
});
