import { describe, expect, it } from 'vitest';
import type { Check, LayerIssue, PreflightWarning, TypesetLayer } from '../../api/generated/records';
import type { MessageKey } from '../../i18n/en';
import { translateIn } from '../../i18n/translate';
import type { Params } from '../../i18n/types';
import { exportWarningLines } from './exportWarnings';
import { layerIssueWords, letteringWarningLines, missingLetterLines } from './letteringWords';
import { panelWords } from './preflightModel';

const tIn = (lang: string) => (key: MessageKey, params?: Params) => translateIn(lang, key, params);
const names = new Map([
  ['p1', 'P 1'],
  ['owl', 'بومة'],
]);
const said = (lang: string, answer: Parameters<typeof exportWarningLines>[0]) => exportWarningLines(answer, names, tIn(lang));

/** A sentence of the back end's with its code and figures, as an export answers it. */
const check = (code: string, text: string, figures: [string, string][] = []): Check => ({
  code,
  text,
  figures: figures.map(([name, value]) => ({ name, value })),
});

// Each sentence as the back end writes it, and what the interface says for it in English and in Arabic.
const checks: [Check, string, string][] = [
  [
    check(
      'pages-left-out',
      "3 page(s) with no artwork were left out: Sketch 1, Sketch 2, Sketch 3. This PDF is a 1 page proof — the cover's spine is still sized for the whole book, so regenerate the interior and the cover together before uploading.",
      [
        ['count', '3'],
        ['proof', '1'],
        ['page', 'Sketch 1'],
        ['page', 'Sketch 2'],
        ['page', 'Sketch 3'],
      ],
    ),
    "3 pages with no artwork were left out: \u2068Sketch 1\u2069, \u2068Sketch 2\u2069, \u2068Sketch 3\u2069. This PDF is a 1-page proof — the cover's spine is still sized for the whole book, so regenerate the interior and the cover together before uploading.",
    'استُبعدت 3 صفحات لا رسم لها: \u2068Sketch 1\u2069، \u2068Sketch 2\u2069، \u2068Sketch 3\u2069. ملف PDF هذا نسخة تجريبية من صفحة واحدة — ما زال كعب الغلاف مقيسًا للكتاب كله، فأعد إنشاء ملف الصفحات والغلاف معًا قبل الرفع.',
  ],
  [
    check(
      'pages-left-out',
      "1 page(s) with no artwork were left out: Owl. This PDF is a 11 page proof — the cover's spine is still sized for the whole book, so regenerate the interior and the cover together before uploading.",
      [
        ['count', '1'],
        ['proof', '11'],
        ['page', 'Owl'],
      ],
    ),
    "1 page with no artwork was left out: \u2068Owl\u2069. This PDF is an 11-page proof — the cover's spine is still sized for the whole book, so regenerate the interior and the cover together before uploading.",
    'استُبعدت صفحة واحدة لا رسم لها: \u2068Owl\u2069. ملف PDF هذا نسخة تجريبية من 11 صفحة — ما زال كعب الغلاف مقيسًا للكتاب كله، فأعد إنشاء ملف الصفحات والغلاف معًا قبل الرفع.',
  ],
  [
    check(
      'blank-art-gone',
      'The blank-page artwork "gone.png" is not a picture of this book any more, so the automatic blank pages print empty. Draw or choose artwork for them again.',
      [['file', 'gone.png']],
    ),
    'The blank-page artwork "gone.png" is not a picture of this book any more, so the automatic blank pages print empty. Draw or choose artwork for them again.',
    'الرسم المشترك للصفحات الفارغة «gone.png» لم يعد صورة من صور هذا الكتاب، فستُطبع الصفحات الفارغة التلقائية فارغة. ارسم لها رسمًا أو اختره من جديد.',
  ],
  [
    check(
      'text-font-fallback',
      '"Nope" (700) cannot be loaded, so the text style "Odd" prints in Lato Bold instead: no font file for this family',
      [
        ['style', 'Odd'],
        ['family', 'Nope'],
        ['weight', '700'],
        ['face', 'Lato Bold'],
        ['reason', 'no font file for this family'],
      ],
    ),
    '"Nope" (700) cannot be loaded, so the text style "Odd" prints in Lato Bold instead: no font file for this family',
    'تعذّر تحميل الخط «Nope» (700)، فيُطبع نمط النص «Odd» بخط Lato Bold بدلًا منه: no font file for this family',
  ],
  [
    check('missing-glyphs', '"Lato" has no glyphs for: ☃☄', [
      ['family', 'Lato'],
      ['letters', '☃☄'],
    ]),
    '"Lato" has no glyphs for: ☃☄',
    'ليس في الخط «Lato» حروف لهذه الرموز: ☃☄',
  ],
  [
    check('no-text-style', 'page "Owl": no text style "missing" — the text was not typeset', [
      ['page', 'Owl'],
      ['style', 'missing'],
    ]),
    'Page "Owl": no text style "missing" — the text was not typeset',
    'الصفحة «Owl»: لا يوجد نمط النص «missing» — لم يُطبع النص',
  ],
  [
    check(
      'ebook-text-in-images',
      'Some lettering is part of the page images. Its appearance is preserved, but readers cannot select or resize that text. Review legibility in Kindle Create.',
    ),
    'Some lettering is part of the page images. Its appearance is preserved, but readers cannot select or resize that text. Review legibility in Kindle Create.',
    'بعض الكتابة جزء من صور الصفحات. يبقى مظهرها كما هو، لكن القرّاء لا يستطيعون تحديد ذلك النص أو تغيير حجمه. راجع وضوحه في Kindle Create.',
  ],
];

/** The figures of a text the lettering names: its panel, role and first words. */
const text = (slot: string, role: string, words = ''): [string, string][] => [
  ['slot', slot],
  ['role', role],
  ['words', words],
];

// The lettering's sentences, as the cover exports answer them.
const lettering: [Check, string, string][] = [
  [
    check('lettering-shrunk', 'The title was set smaller so it stays inside the safe area', text('front', 'title')),
    'The title was set smaller so it stays inside the safe area',
    'صُغِّر العنوان ليبقى داخل المنطقة الآمنة',
  ],
  [
    check('lettering-spine-small', 'The spine title sets at only 4.7 pt to fit the spine; shorten it', [
      ...text('spine', 'title'),
      ['size', '4.7'],
    ]),
    'The spine title sets at only 4.7 pt to fit the spine; shorten it',
    'يُطبع العنوان على الكعب بحجم 4.7 نقطة فقط ليتّسع له الكعب؛ اختصره',
  ],
  [
    check(
      'lettering-moved-from-fold',
      'The back author line crossed into the spine fold and was moved back inside the safe area',
      text('back', 'author'),
    ),
    'The back author line crossed into the spine fold and was moved back inside the safe area',
    'تجاوز سطر المؤلف على الغلاف الخلفي إلى طيّة الكعب فأُعيد إلى داخل المنطقة الآمنة',
  ],
  [
    check('lettering-moved-inside', 'The subtitle crossed the safe area and was moved back inside it', text('front', 'subtitle')),
    'The subtitle crossed the safe area and was moved back inside it',
    'تجاوز العنوان الفرعي المنطقة الآمنة فأُعيد إلى داخلها',
  ],
  [
    check(
      'lettering-over-barcode',
      'The back text "Read me" sits over the barcode KDP prints in the bottom-right corner of the back',
      text('back', 'custom', 'Read me'),
    ),
    'The back text "\u2068Read me\u2069" sits over the barcode KDP prints in the bottom-right corner of the back',
    'يقع النص على الغلاف الخلفي «\u2068Read me\u2069» فوق الرمز الشريطي الذي تطبعه KDP في الركن السفلي الأيمن من الغلاف الخلفي',
  ],
  [
    check('lettering-over-samples', 'The back tagline "Tea time" sits over the sample-page cards', text('back', 'tagline', 'Tea time')),
    'The back tagline "\u2068Tea time\u2069" sits over the sample-page cards',
    'يقع سطر الشعار على الغلاف الخلفي «\u2068Tea time\u2069» فوق بطاقات الصفحات النموذجية',
  ],
  [
    check('lettering-overlap', 'The badge "New!" sits over the title', [
      ...text('front', 'badge', 'New!'),
      ['otherSlot', 'front'],
      ['otherRole', 'title'],
      ['otherWords', ''],
    ]),
    'The badge "\u2068New!\u2069" sits over the title',
    'يقع الملصق «\u2068New!\u2069» فوق العنوان',
  ],
  [
    check('lettering-set-smaller', "The title was set at 31 pt instead of 48 pt so every word fits its box's width", [
      ...text('front', 'title'),
      ['size', '31'],
      ['asked', '48'],
    ]),
    "The title was set at 31 pt instead of 48 pt so every word fits its box's width",
    'جُعل حجم العنوان 31 نقطة بدلًا من 48 نقطة لتتّسع كل كلمة لعرض مربّعه',
  ],
  [
    check('lettering-taller-than-box', 'The title is taller than its box; make the box taller or the size smaller', text('front', 'title')),
    'The title is taller than its box; make the box taller or the size smaller',
    'ارتفاع العنوان أكبر من مربّعه؛ زِد ارتفاع المربّع أو صغّر الحجم',
  ],
  [
    check(
      'lettering-too-long',
      'The tagline "oooo oooo oooo oooo…" is too long for its box at a readable size; shorten it or make its box bigger',
      text('front', 'tagline', 'oooo oooo oooo oooo…'),
    ),
    'The tagline "\u2068oooo oooo oooo oooo…\u2069" is too long for its box at a readable size; shorten it or make its box bigger',
    'لا يتّسع مربّع سطر الشعار «\u2068oooo oooo oooo oooo…\u2069» له بحجم مقروء؛ اختصره أو كبّر مربّعه',
  ],
  [
    check(
      'cover-title-too-long',
      'The cover title is too long to set at a size that reads at thumbnail size; shorten it, drop the subtitle, or move it to the middle',
    ),
    'The cover title is too long to set at a size that reads at thumbnail size; shorten it, drop the subtitle, or move it to the middle',
    'عنوان الغلاف أطول من أن يُطبع بحجم يُقرأ في الصورة المصغّرة؛ اختصره، أو احذف العنوان الفرعي، أو انقله إلى الوسط',
  ],
  [
    check('lettering-many-lines', 'The badge "Sale" needed 5 lines at a small size to stay inside the safe area; shorten it', [
      ...text('front', 'badge', 'Sale'),
      ['count', '5'],
    ]),
    'The badge "\u2068Sale\u2069" needed 5 lines at a small size to stay inside the safe area; shorten it',
    'احتاج الملصق «\u2068Sale\u2069» إلى 5 أسطر بحجم صغير ليبقى داخل المنطقة الآمنة؛ اختصره',
  ],
  [
    check('cover-title-many-lines', 'The cover title needed 12 lines at a small size to stay inside the safe area; shorten it', [
      ['count', '12'],
    ]),
    'The cover title needed 12 lines at a small size to stay inside the safe area; shorten it',
    'احتاج عنوان الغلاف إلى 12 سطرًا بحجم صغير ليبقى داخل المنطقة الآمنة؛ اختصره',
  ],
  [
    check('lettering-no-room', 'The author name was left off the cover: with this title there is no room for it', text('', 'author')),
    'The author name was left off the cover: with this title there is no room for it',
    'تُرك اسم المؤلف خارج الغلاف: لا مكان له مع هذا العنوان',
  ],
  [
    check('lettering-left-off', 'The title was left off: it does not fit its box at any size', text('front', 'title')),
    'The title was left off: it does not fit its box at any size',
    'تُرك العنوان خارج الغلاف: لا يتّسع له مربّعه بأي حجم',
  ],
  [
    check(
      'lettering-spine-too-thin',
      'The spine title was left off: KDP prints spine text only on books of 79 pages or more, and this book has 24',
      [...text('spine', 'title'), ['min', '79'], ['pages', '24']],
    ),
    'The spine title was left off: KDP prints spine text only on books of 79 pages or more, and this book has 24',
    'تُرك العنوان على الكعب خارج الغلاف: لا تطبع KDP نص الكعب إلا إذا بلغ عدد صفحات الكتاب 79 أو أكثر، وعدد صفحات هذا الكتاب 24',
  ],
  [
    check('lettering-no-panel', 'The back title was left off: a front-only cover has no back', text('back', 'title')),
    'The back title was left off: a front-only cover has no back',
    'تُرك العنوان على الغلاف الخلفي خارج الغلاف: لا ظهر لغلاف أمامي فقط',
  ],
  [
    check(
      'font-not-downloaded',
      '"Fraunces" is not downloaded yet (no connection) — the cover words are set in Lato until it is. Connect to the internet and retry.',
      [
        ['family', 'Fraunces'],
        ['reason', 'no connection'],
      ],
    ),
    '"Fraunces" is not downloaded yet (no connection) — the cover words are set in Lato until it is. Connect to the internet and retry.',
    'لم يُنزَّل الخط «Fraunces» بعد (no connection) — تُكتب كلمات الغلاف بخط Lato إلى أن يُنزَّل. اتصل بالإنترنت وأعد المحاولة.',
  ],
  [
    check('font-listed-as', 'cover font "Bungee Shade X" is listed as "Bungee Shade"', [
      ['font', 'Bungee Shade X'],
      ['family', 'Bungee Shade'],
    ]),
    'cover font "Bungee Shade X" is listed as "Bungee Shade"',
    'خط الغلاف «Bungee Shade X» مُدرج باسم «Bungee Shade»',
  ],
  [
    check('font-not-curated', 'cover font "Comic" is not on the curated list; set in Sigmar instead', [
      ['font', 'Comic'],
      ['family', 'Sigmar'],
    ]),
    'cover font "Comic" is not on the curated list; set in Sigmar instead',
    'خط الغلاف «Comic» ليس في القائمة المختارة؛ كُتب بخط Sigmar بدلًا منه',
  ],
  [
    check('font-missing-letters', 'The cover font has no letters for: ☃ — choose another face for this author', [
      ['letters', '☃'],
      ['role', 'author'],
    ]),
    'The cover font has no letters for: \u2068☃\u2069 — choose another face for this author line',
    'ليس في خط سطر المؤلف على الغلاف حروف لهذه الرموز: \u2068☃\u2069 — اختر له خطًا آخر',
  ],
  // Set apart, letters that would join read as letters, not as a word.
  [
    check('font-missing-letters', 'The cover font has no letters for: قطا — choose another face for this title', [
      ['letters', 'قطا'],
      ['role', 'title'],
    ]),
    'The cover font has no letters for: \u2068ق\u2069, \u2068ط\u2069, \u2068ا\u2069 — choose another face for this title',
    'ليس في خط العنوان على الغلاف حروف لهذه الرموز: \u2068ق\u2069، \u2068ط\u2069، \u2068ا\u2069 — اختر له خطًا آخر',
  ],
  [
    check(
      'lettering-letter-by-letter',
      'The back tagline "قطط الغابة" prints letter by letter, left to right and unjoined: the cover lettering does not set right-to-left or joined scripts as the preview shows them',
      [
        ['slot', 'back'],
        ['role', 'tagline'],
        ['words', 'قطط الغابة'],
      ],
    ),
    'The back tagline "\u2068قطط الغابة\u2069" prints letter by letter, left to right and unjoined: the cover lettering does not set right-to-left or joined scripts as the preview shows them',
    'يُطبع سطر الشعار على الغلاف الخلفي «\u2068قطط الغابة\u2069» حرفًا حرفًا من اليسار إلى اليمين دون وصل بين الحروف: لا تصفّ كتابة الغلاف الخطوط التي تُكتب من اليمين إلى اليسار أو تتّصل حروفها كما تُظهرها المعاينة',
  ],
];

const warning = (w: Partial<PreflightWarning> & Pick<PreflightWarning, 'kind' | 'text'>): PreflightWarning => ({
  severity: 'warning',
  pages: [],
  panels: [],
  figures: [],
  ...w,
});

// The preflight of the book's pictures and lettering, as the interior and cover exports add it.
const preflight: [PreflightWarning, string, string][] = [
  [
    warning({
      kind: 'resolution',
      severity: 'strong',
      pages: [{ id: 'p1', ppi: 38.2 }],
      text: '1 page prints below 200 ppi and will look soft or blocky: “P 1” (38 ppi).',
    }),
    '1 page prints below 200 ppi and will look soft or blocky: \u2068P 1\u2069 (38 ppi)',
    // Each page named in a run of its own direction; a link that opens with a Latin name keeps its right-to-left mark.
    'صفحة واحدة تُطبع بأقل من 200 نقطة في البوصة وستبدو باهتة أو مربّعة: \u200f\u2068P 1\u2069 (38 نقطة في البوصة)',
  ],
  [
    warning({
      kind: 'zoom-cut',
      pages: [
        { id: 'p1', ppi: null },
        { id: 'owl', ppi: null },
      ],
      text: '2 pages have a frame zoom that cuts off part of the art: “P 1”, “بومة”.',
    }),
    '2 pages have a frame zoom that cuts off part of the art: \u2068P 1\u2069, \u2068بومة\u2069',
    'صفحتان فيهما تكبير للإطار يقص جزءًا من الرسم: \u2068P 1\u2069، \u2068بومة\u2069',
  ],
  [
    warning({
      kind: 'resolution',
      severity: 'strong',
      panels: [{ panel: 'front', ppi: 84.4 }],
      text: 'The front cover picture prints at 84 ppi, below 200 ppi, and will look soft or blocky.',
    }),
    'The front cover picture prints at 84 ppi, below 200 ppi, and will look soft or blocky.',
    'صورة الغلاف الأمامي تُطبع بدقة 84 نقطة في البوصة، أقل من 200، وستبدو باهتة أو مربّعة.',
  ],
  [
    warning({
      kind: 'barcode-art',
      panels: [{ panel: 'back', ppi: null }],
      figures: [{ name: 'share', value: '40' }],
      text: 'Art covers 40 % of the barcode zone on the back cover; the store prints the barcode over it in a white box.',
    }),
    'Art covers 40 % of the barcode zone on the back cover; the store prints the barcode over it in a white box.',
    'يغطي الرسم 40٪ من منطقة الرمز الشريطي على الغلاف الخلفي؛ سيطبع المتجر الرمز الشريطي فوقه في مربع أبيض.',
  ],
  [
    warning({
      kind: 'lettering-contrast',
      panels: [{ panel: 'front', ppi: null }],
      figures: [
        { name: 'role', value: 'title' },
        { name: 'tone', value: 'dark' },
        { name: 'share', value: '62' },
      ],
      text: 'The cover title lies on dark art for 62 % of its letters, which will hardly show in print.',
    }),
    'The cover title lies on dark art for 62 % of its letters, which will hardly show in print.',
    'يقع العنوان على الغلاف فوق رسم داكن في 62٪ من حروفه، فلن يكاد يظهر في الطباعة.',
  ],
  [
    warning({
      kind: 'lettering-overlap',
      severity: 'strong',
      panels: [{ panel: 'spine', ppi: null }],
      figures: [
        ...text('spine', 'author').map(([name, value]) => ({ name, value })),
        { name: 'otherSlot', value: 'spine' },
        { name: 'otherRole', value: 'title' },
        { name: 'otherWords', value: '' },
      ],
      text: 'The spine author line sits over the spine title: the words would print over each other.',
    }),
    'The spine author line sits over the spine title: the words would print over each other.',
    'يقع سطر المؤلف على الكعب فوق العنوان على الكعب: ستُطبع الكلمات بعضها فوق بعض.',
  ],
];

describe('an export’s warnings in the interface’s language', () => {
  it.each([...checks, ...lettering])('words %o by its code and figures', (coded, english, arabic) => {
    const answer = { warnings: [coded.text], checks: [coded] };
    expect(said('en', answer)).toEqual([{ text: english, english: false }]);
    expect(said('ar', answer)).toEqual([{ text: arabic, english: false }]);
  });

  it.each(preflight)('words the preflight warning %o as the Export tab does', (w, english, arabic) => {
    const answer = { warnings: [w.text], preflight: [w] };
    expect(said('en', answer)).toEqual([{ text: english, english: false }]);
    expect(said('ar', answer)).toEqual([{ text: arabic, english: false }]);
  });

  it('keeps the order of the sentences, and shows as it comes one without a code, or with a code or figures it does not know', () => {
    const failure = 'page "Owl": cannot open the font file';
    const newer = check('a-newer-code', 'Something a newer back end says.');
    const unknownRole = check('lettering-shrunk', 'The cover fold was set smaller so it stays inside the safe area', text('front', 'fold'));
    const unknownKind = { ...preflight[3][0], kind: 'a-newer-kind', text: 'A newer picture note.' } as unknown as PreflightWarning;
    const answer = {
      warnings: [failure, newer.text, checks[2][0].text, unknownRole.text, unknownKind.text],
      checks: [check('', failure), newer, checks[2][0], unknownRole],
      preflight: [unknownKind],
    };
    expect(said('ar', answer)).toEqual([
      { text: failure, english: true },
      { text: newer.text, english: true },
      { text: checks[2][2], english: false },
      { text: unknownRole.text, english: true },
      { text: unknownKind.text, english: true },
    ]);
    // An answer from before the codes: the sentences alone.
    expect(said('ar', { warnings: [checks[0][0].text] })).toEqual([{ text: checks[0][0].text, english: true }]);
  });

  it('words the Export tab’s picture and lettering notes that name no page', () => {
    for (const [w, english, arabic] of preflight.slice(2)) {
      expect(panelWords(w, tIn('en'))).toBe(english);
      expect(panelWords(w, tIn('ar'))).toBe(arabic);
    }
  });
});

describe('the cover tab’s lettering warnings', () => {
  const issue = (code: string, message: string, figures: [string, string][]): LayerIssue => ({
    kind: 'shaping',
    code,
    message,
    figures: figures.map(([name, value]) => ({ name, value })),
  });
  const unjoined = issue(
    'lettering-letter-by-letter',
    'The title prints letter by letter, left to right and unjoined: the cover lettering does not set right-to-left or joined scripts as the preview shows them',
    [
      ['slot', 'front'],
      ['role', 'title'],
      ['words', ''],
    ],
  );
  const unknown = issue('lettering-future', 'A sentence the interface has no words for', []);
  const lettering = {
    warnings: [unjoined.message, unknown.message],
    layers: [{ issues: [unjoined] }, { issues: [unknown, unjoined] }] as TypesetLayer[],
  };

  it('says each sentence once, in the interface’s words where it knows the code', () => {
    expect(letteringWarningLines(lettering, tIn('ar'))).toEqual([
      'يُطبع العنوان حرفًا حرفًا من اليسار إلى اليمين دون وصل بين الحروف: لا تصفّ كتابة الغلاف الخطوط التي تُكتب من اليمين إلى اليسار أو تتّصل حروفها كما تُظهرها المعاينة',
      'A sentence the interface has no words for',
    ]);
    expect(letteringWarningLines(lettering, tIn('en'))).toEqual(lettering.warnings);
    expect(layerIssueWords(unknown, tIn('ar'))).toBe(unknown.message);
  });

  it('gives the Export tab the texts whose face lacks their letters, each once, as the Cover tab says them', () => {
    const missing = issue('font-missing-letters', 'The cover font has no letters for: قط — choose another face for this title', [
      ['letters', 'قط'],
      ['role', 'title'],
    ]);
    const layers = [{ issues: [unjoined, missing] }, { issues: [missing] }] as TypesetLayer[];
    expect(missingLetterLines({ layers }, tIn('en'))).toEqual([
      'The cover font has no letters for: \u2068ق\u2069, \u2068ط\u2069 — choose another face for this title',
    ]);
    expect(missingLetterLines({ layers }, tIn('ar'))).toEqual([layerIssueWords(missing, tIn('ar'))]);
    expect(missingLetterLines(null, tIn('en'))).toEqual([]);
    // The badge that says so, in both languages.
    expect([tIn('en')('export.frontLettersMissing'), tIn('ar')('export.frontLettersMissing')]).toEqual([
      'Cover lettering lacks letters',
      'خط كتابة الغلاف تنقصه حروف',
    ]);
  });
});
