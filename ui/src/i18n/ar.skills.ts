// Arabic texts of the chat skill buttons.
export const arSkills = {
  'skill.chatSkill': 'مهارة المحادثة',
  'skill.geminiSkill': 'مهارة Gemini',
  'skill.workSkill': 'مهارة العمل',
  'skill.copyChatTitle': 'انسخ مهارة المحادثة لـ ChatGPT وملفات المراجع',
  'skill.copyGeminiTitle': 'انسخ المهارة الخاصة بـ Gemini وفهرس الفئات ومخطط JSON',
  'skill.copyWorkTitle': 'انسخ مهارة العمل وملفات المراجع',
  'skill.copied': 'نُسخت {skill} وفهرس الفئات ومخطط JSON — الصقها في المحادثة لإرفاق الملفات الثلاثة',
  'skill.chatGptSkillName': 'مهارة ChatGPT',
  'skill.geminiSkillName': 'مهارة Gemini',
  'skill.savedAll': 'حُفظت المهارة وفهرس الفئات ومخطط JSON — أرفق الملفات الثلاثة بالمحادثة',
};
