// Arabic texts of the research library sheet and the research agent panel: the
// same keys and placeholders as the English ones.
import type { Catalogue } from './types';

export const arResearchLibrary: Catalogue = {
  'research.librarySheetTitle': 'مكتبة البحث',
  'research.librarySheetDescription': 'تُحفظ جولات الوكيل تلقائيًا. وتُحفظ عمليات البحث حين تحفظها أنت.',
  'research.libraryEmptyTitle': 'لا شيء بعد',
  'research.libraryEmptyHint': 'تُحفظ جولات الوكيل هنا لحظة انتهائها. وتصل عمليات البحث إلى هنا حين تضغط «حفظ» على إحداها.',
  'research.entryAgentRun': 'جولة للوكيل',
  'research.entrySearch': 'عملية بحث',
  'research.forget': 'انسَ',
  'research.keep': 'أبقِ',
  'research.forgetTitle': 'انسَ هذا الإدخال',
  'research.libraryFooter':
    'حفظ الكلمات نفسها بالترتيب نفسه يستبدل ذلك الصف، فإعادة فحص مجال ما تحدّثه بدل أن تكرّره — أما الكلمات نفسها بترتيب مختلف فتُحفظ منفصلة، لأنها تجيب عن أسئلة مختلفة. ولا تستبدل جولة الوكيل جولة سابقة أبدًا: السؤال مرة أخرى في الشهر القادم بحث ثانٍ، وما إذا كان وسيط عدد المراجعات قد ارتفع يخبرك أكثر من أي رقم وحده.',

  'research.agentTitle': 'اطلب أفكارًا لكتب',
  'research.agentHint': 'يقرّر الوكيل ما يبحث فيه، ثم يخبرك بما وجده وكيف عرفه.',
  'research.runStats': '{rounds} · {calls} · {seconds} ث',
  'research.rounds': {
    zero: '{count} جولة',
    one: 'جولة واحدة',
    two: 'جولتان',
    few: '{count} جولات',
    many: '{count} جولة',
    other: '{count} جولة',
  },
  'research.calls': {
    zero: '{count} استدعاء',
    one: 'استدعاء واحد',
    two: 'استدعاءان',
    few: '{count} استدعاءات',
    many: '{count} استدعاءً',
    other: '{count} استدعاء',
  },
  'research.nichePlaceholder': 'اتركه فارغًا ليختار بنفسه، أو سمِّ مجالًا — «كتب أنشطة للأطفال الصغار»',
  'research.stop': 'إيقاف',
  'research.stopTitle': 'أوقف البحث وأخبرني بما وجده حتى الآن',
  'research.wrappingUp': 'جارٍ الإنهاء…',
  'research.findIdeas': 'اقترح عليّ أفكارًا',
  'research.stoppedNote': 'توقّف البحث. يأخذ دورًا أخيرًا ليخبرك بما وجده — عمليات البحث التي أجراها مدفوعة الثمن، فتصبح أفكارًا مع ذلك.',
  'research.reopened': 'أُعيد فتحها من {date} — هذه الأرقام من ذلك اليوم. استخدم «تحقّق» لإعادة فحص إحداها مقابل القائمة الحية.',
  'research.deciding': 'يقرّر أين يبحث…',
  'research.runHint':
    'الجولة عدة عمليات بحث حقيقية وبضعة استدعاءات للنموذج — دقيقة أو دقيقتان، وتكلّف رموزًا كأي طلب آخر. تستخدم نموذج النص المحدّد في الإعدادات، وتظهر في نشاط الذكاء الاصطناعي كإدخال واحد، وتُحفظ في المكتبة تلقائيًا فلا تدفع ثمنها مرتين. يمكنك إيقافها في منتصفها والحصول على ما وجدته.',
  'research.verify': 'تحقّق',
  'research.verifyTitle': 'أجرِ هذا البحث بنفسك وافحص الأرقام',
  'research.makeBook': 'اصنع هذا الكتاب',
  'research.makeBookTitle': 'ابدأ كتابًا يكون هذا السوق موجزه',
  'research.evidence': 'الدليل',
  'research.risk': 'الخطر',
  'research.from': 'من',
  'research.forAudience': 'لـ {audience}',
  'research.designs': {
    zero: '{count} تصميم',
    one: 'تصميم واحد',
    two: 'تصميمان',
    few: '{count} تصميمات',
    many: '{count} تصميمًا',
    other: '{count} تصميم',
  },
  'research.notesSummary': 'ما بحث فيه وما استبعده',
  'research.traceHint':
    'كل رقم أعلاه يجب أن يعود إلى استدعاء في السجل. استخدم «تحقّق» لإعادة إجراء بحث بنفسك قبل الالتزام بكتاب — فالنموذج يذكر عددًا معقولًا للمراجعات بالثقة نفسها التي يذكر بها عددًا مقيسًا.',
  'assistant.running': 'قيد التشغيل…',
  'research.noIdeas': 'انتهت الجولة من دون قائمة أفكار صالحة',
  'research.noIdeasBecause': 'انتهت الجولة من دون قائمة أفكار صالحة: {why}',
};
