// English texts of the chat skill buttons.
export const enSkills = {
  'skill.chatSkill': 'Chat Skill',
  'skill.geminiSkill': 'Gemini Skill',
  'skill.workSkill': 'Work Skill',
  'skill.copyChatTitle': 'Copy the ChatGPT Chat Skill and reference files',
  'skill.copyGeminiTitle': 'Copy the Gemini-specific skill, category catalog and JSON Schema',
  'skill.copyWorkTitle': 'Copy the Work Skill and reference files',
  'skill.copied': '{skill}, category catalog and JSON Schema copied — paste into the chat to attach all 3 files',
  'skill.chatGptSkillName': 'ChatGPT skill',
  'skill.geminiSkillName': 'Gemini skill',
  'skill.savedAll': 'Skill, category catalog and JSON Schema saved — attach all 3 files to the chat',
};
