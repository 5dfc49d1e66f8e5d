// A document the back end will not read comes back as its argument reader's
// sentence ("invalid args `project` for command `save_project`: invalid type …"),
// which names types rather than fields. The toast says what happened and what to
// do instead; every other failure keeps its own sentence.
import { errorText } from '../api/jobs';
import { translate } from '../i18n/translate';

export function saveFailure(error: unknown): unknown {
  return /^invalid args `project`/i.test(errorText(error)) ? new Error(translate('book.saveRefused')) : error;
}
