// Arabic texts of the book screen's header actions, the tools of a design card
// and the cover's font retry, with the same keys and placeholders as the English ones.
import type { Catalogue } from './types';

export const arBookTools: Catalogue = {
  'book.aiLog': 'سجل الذكاء الاصطناعي',
  'book.assistantTitle': 'المساعد — يستطيع قراءة هذا الكتاب وتغييره',
  'book.settingsTitle': 'مفاتيح API والنماذج',

  'change.field': 'تغيير {field}',
  'change.ofPage': '{field} في «{name}»',
  'change.removed': 'حذف «{name}»',
  'change.added': 'إضافة «{name}»',
  'change.removedPages': {
    zero: 'حذف {count} صفحة',
    one: 'حذف صفحة واحدة',
    two: 'حذف صفحتين',
    few: 'حذف {count} صفحات',
    many: 'حذف {count} صفحة',
    other: 'حذف {count} صفحة',
  },
  'change.addedPages': {
    zero: 'إضافة {count} صفحة',
    one: 'إضافة صفحة واحدة',
    two: 'إضافة صفحتين',
    few: 'إضافة {count} صفحات',
    many: 'إضافة {count} صفحة',
    other: 'إضافة {count} صفحة',
  },
  'change.reordered': 'إعادة ترتيب الصفحات',
  'change.andMore': {
    zero: '{change}',
    one: '{change}، وتغيير آخر',
    two: '{change}، وتغييران آخران',
    few: '{change}، و{count} تغييرات أخرى',
    many: '{change}، و{count} تغييرًا آخر',
    other: '{change}، و{count} تغيير آخر',
  },
  'pages.badgeEmptyTrace': 'ستُطبع فارغة',
  'pages.badgeEmptyTraceTitle':
    'لم يُبقِ التتبّع شيئًا من هذه الصورة — ألوانها أو درجات رماديها أفتح من أن تصير حبرًا — فستُطبع الصفحة فارغة. الصورة غير المتتبَّعة ما زالت موجودة: تتبّع مصدرًا من الرسم الخطي بدلًا منها، أو أوقف التتبّع لهذه الصفحة لتُطبع برسمها الأصلي.',
  'pages.badgeThinTrace': 'القليل بقي',
  'pages.badgeThinTraceTitle':
    'أبقى التتبّع جزءًا أقل بكثير من الرسم مما كان في الصورة — قد تختفي الألوان الفاتحة. الصورة غير المتتبَّعة ما زالت موجودة: قارن بينهما في تبويب الأحادي، أو تتبّع من جديد بإعدادات أخرى، أو أوقف التتبّع لهذه الصفحة.',
  'pages.badgeColourScreenedTitle':
    'حوّل التتبّع المساحات الملوّنة في هذه الصورة الملوّنة إلى شبكات نقاط أو ظلال مسطحة — ضاعت ألوانها. الصورة غير المتتبَّعة ما زالت موجودة: لصفحة تلوين اختر مصدرًا من الرسم الخطي، أو نمط رسم آخر، أو أوقف التتبّع لهذه الصفحة.',
  'pages.notDrawn': 'لم تُرسم بعد',
  'pages.editingElsewhere': 'قيد التحرير في تطبيق آخر — احفظها وستتحدث هنا',
  'pages.fullPromptHoverTitle': 'التعليمات الكاملة — الموضوع والأسلوب وقواعد نمط الرسم ومقاس الطباعة، كما يتلقاها نموذج الصور تمامًا',
  'pages.fullPromptTitle': 'التعليمات الكاملة — انسخها لتلصقها في محادثة أو نموذج صور',
  'pages.earlierDrawings': {
    zero: 'لا رسومات سابقة',
    one: 'رسم سابق واحد — لا يُكتب فوق أي شيء؛ انقر لرؤيته واستخدامه بدل الحالي إن شئت',
    two: 'رسمان سابقان — لا يُكتب فوق أي شيء؛ انقر لرؤيتهما وتبديل المستخدم منهما',
    few: '{count} رسومات سابقة — لا يُكتب فوق أي شيء؛ انقر لرؤيتها وتبديل المستخدم منها',
    many: '{count} رسمًا سابقًا — لا يُكتب فوق أي شيء؛ انقر لرؤيتها وتبديل المستخدم منها',
    other: '{count} رسم سابق — لا يُكتب فوق أي شيء؛ انقر لرؤيتها وتبديل المستخدم منها',
  },
  'pages.noEarlier': 'لم يبقَ في مجلد الكتاب أي رسم سابق.',
  'pages.versionCurrent': 'هذا هو الرسم الموجود في الكتاب الآن',
  'pages.versionRestore': 'انقر لجعله رسم الصفحة',
  'pages.now': 'الآن',
  'pages.restored': 'أُعيد رسم سابق إلى «{name}»',

  'cover.retry': 'إعادة المحاولة',
  'cover.retrying': 'جارٍ إعادة المحاولة…',
  'cover.fontsDownloaded': 'نُزّلت الخطوط',
  'cover.fontsStillMissing': 'لم تُنزَّل بعد: {list}',
  'cover.noFile': 'لا ملف',
};
