import { describe, expect, it } from 'vitest';
import { translateIn, type Translate } from '../i18n/translate';
import { aiSentenceWords } from './aiSentences';

const inLang =
  (lang: string): Translate =>
  (key, params) =>
    translateIn(lang, key, params);

describe('a missing key in the interface language', () => {
  it.each([
    // As a toast shows it (capitalised), as the AI log and the reply keep it, and after a step's name: English as it came.
    [
      'No API key for the selected provider — add one in Settings',
      'No API key for the selected provider — add one in Settings',
      'لا مفتاح API للمزوّد المختار — أضف مفتاحًا في الإعدادات',
    ],
    [
      'no API key for the selected image provider — add one in Settings',
      'no API key for the selected image provider — add one in Settings',
      'لا مفتاح API لمزوّد الصور المختار — أضف مفتاحًا في الإعدادات',
    ],
    [
      'Owl: no API key for the selected vision provider — add one in Settings',
      'Owl: no API key for the selected vision provider — add one in Settings',
      'Owl: لا مفتاح API لمزوّد قراءة الصور المختار — أضف مفتاحًا في الإعدادات',
    ],
    // Anything else comes as it is.
    ['Could not reach the API', 'Could not reach the API', 'Could not reach the API'],
    [
      'Xno API key for the selected provider — add one in Settings',
      'Xno API key for the selected provider — add one in Settings',
      'Xno API key for the selected provider — add one in Settings',
    ],
  ])('%j', (text, english, arabic) =>
    expect([aiSentenceWords(text, inLang('en')), aiSentenceWords(text, inLang('ar'))]).toEqual([english, arabic]),
  );

  it("says the assistant's need of a key in both languages", () => {
    expect(translateIn('en', 'assistant.noKey', { provider: 'OpenAI', link: 'Settings' })).toBe(
      'The assistant answers through OpenAI, which needs an API key. Add one in Settings before you ask.',
    );
    expect(translateIn('ar', 'assistant.noKey', { provider: 'OpenAI', link: 'الإعدادات' })).toBe(
      'يجيب المساعد عبر OpenAI، وهو يحتاج إلى مفتاح API. أضف مفتاحًا في الإعدادات قبل أن تسأل.',
    );
  });
});
