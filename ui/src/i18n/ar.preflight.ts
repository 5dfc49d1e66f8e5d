// Arabic texts of the print preflight.
import type { Catalogue } from './types';

export const arPreflight: Catalogue = {
  'preflight.pagesLow': { other: '{count} صفحة تُطبع بأقل من 200 نقطة في البوصة وستبدو باهتة أو مربّعة:' },
  'preflight.pagesUpscaled': { other: '{count} صفحة تُطبع بأقل من 300 نقطة في البوصة التي يطلبها المتجر:' },
  'preflight.colourArt': { other: '{count} صفحة فيها رسوم ملوّنة في كتاب بحبر أسود وستُطبع رمادية:' },
  'preflight.coverLow': 'صورة {panel} تُطبع بدقة {ppi} نقطة في البوصة، أقل من 200، وستبدو باهتة أو مربّعة.',
  'preflight.coverUpscaled': 'صورة {panel} تُطبع بدقة {ppi} نقطة في البوصة، أقل من 300 التي يطلبها المتجر.',
  'preflight.pageLink': '{name} ({ppi} نقطة في البوصة)',
  'preflight.openPage': 'افتح «{name}» في العارض',
  'preflight.chip': '{ppi} ن/ب',
  'preflight.chipTitle': 'تُطبع بدقة {ppi} نقطة في البوصة؛ يطلب المتجر 300',
  'preflight.panelPpi': 'تُطبع بدقة {ppi} نقطة في البوصة (يطلب المتجر 300)',
  'preflight.strong': 'أصلحها قبل الطباعة',
  'preflight.weakDesigns': { other: '{count} من {total} تصميم بأقل من 300 نقطة في البوصة' },
  'preflight.frontWeak': 'الغلاف الأمامي بدقة {ppi} نقطة في البوصة',
};
