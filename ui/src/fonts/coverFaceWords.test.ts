import { describe, expect, it } from 'vitest';
import type { MessageKey } from '../i18n/en';
import { translateIn } from '../i18n/translate';
import type { Params } from '../i18n/types';
import { coverFaceWords } from './coverFaceWords';

const tIn = (lang: string) => (key: MessageKey, params?: Params) => translateIn(lang, key, params);

const sigmar = {
  family: 'Sigmar',
  group: 'bold',
  groupLabel: 'Bold & fun',
  useFor: 'activity books, mazes, puzzles, all ages; loud and legible',
  why: 'heavy with a huge x-height, rare on KDP',
};
const mali = {
  family: 'Mali',
  group: 'cute',
  groupLabel: 'Small lines',
  useFor: 'subtitles, author names and taglines',
  why: 'a calm text face that stays legible small',
  isCompanion: true,
};

describe('the cover faces in the interface language', () => {
  it.each([
    ['a display face', sigmar, { groupLabel: 'عريض ومرح', why: 'ثقيل بارتفاع حروف صغيرة كبير جدًا، نادر على KDP' }],
    ['a companion face', mali, { groupLabel: 'الأسطر الصغيرة', why: 'خط نصي هادئ يبقى مقروءًا بحجم صغير' }],
  ])('says %s in Arabic and as it came in English', (_, row, arabic) => {
    expect(coverFaceWords(row, tIn('ar'))).toMatchObject(arabic);
    expect(coverFaceWords(row, tIn('en'))).toEqual({ groupLabel: row.groupLabel, useFor: row.useFor, why: row.why });
  });

  it('shows a description the back end words otherwise, and a face it does not know, as they came', () => {
    expect(coverFaceWords({ ...sigmar, why: 'heavy and new' }, tIn('ar')).why).toBe('heavy and new');
    expect(coverFaceWords({ family: 'Odd', group: 'odd', groupLabel: 'Odd', why: 'odd' }, tIn('ar'))).toEqual({
      groupLabel: 'Odd',
      useFor: '',
      why: 'odd',
    });
  });
});
