// Arabic texts of a few error and notice sentences shared by the book screens.
import type { Catalogue } from './types';

export const arFeedback: Catalogue = {
  'book.saveRefused': 'تعذّر حفظ هذا التغيير: في الكتاب قيمة لا يقبلها التطبيق. تراجع عن التغيير الأخير، أو صحّح الحقل الذي غيّرته أخيرًا.',
  'coverText.lastDeleted': 'لم تبقَ طبقات نص: يُكتب على الغلاف عنوان الكتاب وعنوانه الفرعي ومؤلفه. أوقف «رسم العنوان» لغلاف بلا كلمات.',
};
