// The back end's sentences about the AI providers that the user is to act on,
// in the interface's words: it words them in English, as the AI log keeps
// them. A text that holds none of them shows as it came.
import type { MessageKey } from '../i18n/en';
import type { Translate } from '../i18n/translate';

const missingKeys: readonly [string, MessageKey][] = [
  ['no API key for the selected provider \u2014 add one in Settings', 'common.noTextKey'],
  ['no API key for the selected image provider \u2014 add one in Settings', 'common.noImageKey'],
  ['no API key for the selected vision provider \u2014 add one in Settings', 'common.noVisionKey'],
];

/** The text with a missing key's sentence at its end (after a step's "name: ", say) in the interface's words. */
export function aiSentenceWords(text: string, t: Translate): string {
  for (const [sentence, key] of missingKeys) {
    const at = text.length - sentence.length;
    if (at < 0 || text.slice(at + 1) !== sentence.slice(1) || text[at].toLowerCase() !== 'n') continue;
    if (at > 0 && !text.slice(0, at).endsWith(': ')) continue;
    const words = t(key);
    // In English the sentence stays as it came, with its first letter as it was shown.
    return words.slice(1) === sentence.slice(1) ? text : text.slice(0, at) + words;
  }
  return text;
}
