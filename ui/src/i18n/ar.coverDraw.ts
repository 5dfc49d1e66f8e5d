// Arabic texts of the cover tab's drawing controls (same keys as en.coverDraw.ts).
import type { Catalogue } from './types';

export const arCoverDraw: Catalogue = {
  'cover.generateTitle': 'توليد الغلاف',
  'cover.generateHint':
    'صف الواجهة؛ فهي الأمر الوحيد الذي يحتاجه الغلاف. الخلفية اختيارية — تُرسم بعد الواجهة، مع إرفاق الواجهة ليبدو الاثنان قطعة واحدة.',
  'cover.queued': 'أُدرج توليد الغلاف في قائمة الانتظار؛ يمكنك التنقل بحرية',
  'cover.slotGenerated': 'تم توليد {slot}',
  'cover.drawing': 'جارٍ رسم {slot}…',
  'cover.stop': 'إيقاف',
  'cover.writeFrontFirst': 'اكتب أمر الغلاف الأمامي أولًا',
  'cover.generateFront': 'توليد الواجهة',
  'cover.redrawFront': 'إعادة رسم الواجهة',
  'cover.generateBack': 'توليد الخلفية',
  'cover.redrawBack': 'إعادة رسم الخلفية',
  'cover.noBackFrontOnly': 'الغلاف الأمامي فقط ليس له خلفية',
  'cover.noFrontToMatch': 'لا واجهة لمطابقتها بعد — ستُرسم الخلفية وحدها',
  'cover.bothFrontFirst': 'كلاهما، الواجهة أولًا',
  'cover.chatAppNote':
    'يعيد تطبيق الدردشة الصورة بالمقاس الذي يراه؛ ويمدّها المركِّب لتملأ اللوحة. يسري الإيقاف خلال ثوانٍ هنا، وبين اللوحتين عبر الواجهة البرمجية.',
  'cover.frontPrompt': 'أمر الواجهة',
  'cover.backPrompt': 'أمر الخلفية',
  'cover.layoutGuide': 'دليل التخطيط',
  'cover.frontLayoutGuide': 'دليل تخطيط الواجهة',
  'cover.backLayoutGuide': 'دليل تخطيط الخلفية',
  'cover.copyGuide': 'نسخ الدليل',
  'cover.copyGuidedPrompt': 'نسخ الأمر الموجَّه',
  'cover.guideNoAreas': 'ليس في هذه اللوحة نص أو عينات تحتاج إلى مساحة محجوزة.',
  'cover.guideCopied': 'نُسخ الدليل — ألصقه في الدردشة كصورة مرفقة، ثم انسخ الأمر الموجَّه.',
  'cover.guideHelp': 'ألصق الدليل في الدردشة كصورة مرفقة، ثم أرسل الأمر الموجَّه. يرفق التطبيق هذا الدليل تلقائيًا عندما يولّد الغلاف.',
  'cover.guideAlt': 'دليل التخطيط: المساحات التي تبقى الصورة خالية فيها',
  'cover.guideLegend':
    'الأزرق: النص · الأخضر: بطاقات العينات · الكهرماني: طبقة الطباعة. هذه العلامات توجّه التكوين ويجب ألا تظهر في الصورة النهائية.',
  'cover.expandPreview': 'توسيع معاينة الغلاف',
  'cover.fullScreenPreview': 'معاينة بملء الشاشة',
};
