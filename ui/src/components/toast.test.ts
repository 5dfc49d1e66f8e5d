import { describe, expect, it } from 'vitest';
import { copiedError } from './toast';
import { isolated, joinNames, translateIn, type Translate } from '../i18n/translate';

describe('copy error', () => {
  it('copies the words without the marks that set the names apart, in either language', () => {
    for (const lang of ['en', 'ar']) {
      const t: Translate = (key, params) => translateIn(lang, key, params);
      const shown = t('book.notBack', { count: 2, names: joinNames([isolated('قطة 12'), isolated('Lion 12')], t) });
      expect(shown).toMatch(/\u2068/);
      expect(copiedError({ text: shown })).toBe(t('book.notBack', { count: 2, names: joinNames(['قطة 12', 'Lion 12'], t) }));
    }
  });
});
