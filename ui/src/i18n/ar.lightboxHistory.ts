// Arabic texts of the lightbox's earlier drawings and outside editing.
import type { Catalogue } from './types';

export const arLightboxHistory: Catalogue = {
  'lightbox.historyCount': {
    zero: 'لا رسومات لهذه الصفحة',
    one: 'رسم واحد لهذه الصفحة',
    two: 'رسمان لهذه الصفحة',
    few: '{count} رسومات لهذه الصفحة',
    many: '{count} رسمًا لهذه الصفحة',
    other: '{count} رسم لهذه الصفحة',
  },
  'lightbox.historyActive': 'المؤطَّر هو المستخدم',
  'lightbox.inBookNow': 'في الكتاب الآن',
  'lightbox.makeActive': 'انقر لجعله التصميم المستخدم',
  'lightbox.active': 'مستخدم',
  'lightbox.madeActive': 'أصبح الرسم المستخدم',
  'lightbox.howGenerated': 'مولَّد',
  'lightbox.howRefined': 'محسَّن: {instruction}',
  'lightbox.howPasted': 'مُلصق من الحافظة',
  'lightbox.howByHand': 'استُبدل يدويًا',
  'lightbox.howRestore': 'استُبدل باستعادة',
  'lightbox.howUndo': 'استُبدل بالتراجع',
  'lightbox.howBeforeUndo': 'حُفظ قبل التراجع',
  'lightbox.howAfterStop': '{how} بعد الإيقاف',
  'lightbox.versionDpi': '{dpi} نقطة في البوصة',
  'lightbox.versionLow': 'دقة منخفضة لـ KDP',
  'lightbox.versionUpscaled': 'تُرفع إلى 300 نقطة في البوصة عند التصدير',
  'lightbox.historyHint':
    'لا يُكتب فوق أي شيء — كل تحسين أو إعادة رسم تحتفظ بما استبدلته. النقر على أحدها يجعله رسم الصفحة، وينضم الرسم المستبدَل إلى هذه القائمة، فيمكنك تغيير رأيك مجددًا. مرّر المؤشر فوق أحدها أو انتقل إليه بمفتاح Tab لتعرف مصدره ومقاسه ودقته.',
  'lightbox.edit': 'تحرير',
  'lightbox.editing': 'جارٍ التحرير…',
  'pages.editExternallyTitle': 'افتح الأصل في محرر الصور لديك؛ الحفظ هناك يحدّث هذه الصفحة',
  'pages.openedForEditing': 'فُتح للتحرير — احفظ في ذلك التطبيق وستتحدث الصفحة هنا',
  'pages.editPickedUp': 'التُقط التعديل — أُعيد تطبيق الإطار والتتبع',
};
