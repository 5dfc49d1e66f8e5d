// Arabic texts of the stops offered where a wait was started, with the same keys as the English ones.
import type { Catalogue } from './types';

export const arStops: Catalogue = {
  'research.stopSearch': 'إيقاف',
  'settings.chat.stopTest': 'إيقاف',
  'settings.chat.stopTestTitle': 'توقف عن انتظار الاختبار؛ قد تكمل نافذة المحادثة كتابة ردها',
};
