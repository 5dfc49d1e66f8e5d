import { describe, expect, it } from 'vitest';
import { coverFontOptions, selectedOption, typeAhead } from './coverFontOptions';

const labels = { defaultLabel: 'Default', savedLabel: 'Saved fonts', savedTip: 's', currentLabel: 'Current font', currentTip: 'c' };
const fonts = [
  { family: 'Sigmar', weight: 400, groupLabel: 'Bold' },
  { family: 'Bangers', weight: 400, groupLabel: 'Bold' },
  { family: 'Baloo', weight: 800, groupLabel: 'Round' },
];
const saved = [
  { family: 'Oregano', weight: 400, file: 'a' },
  { family: 'Oregano', weight: 700, file: 'b' },
];

describe('cover font options', () => {
  it('offers a searched face that is also saved once, under saved fonts, and selects it there', () => {
    const options = coverFontOptions({
      ...labels,
      fonts,
      saved,
      defaultFont: 'Baloo',
      value: 'Oregano',
      customFont: true,
      customWeight: 700,
    });
    expect(options.map((o) => [o.label, o.groupLabel, o.weight])).toEqual([
      ['Default', '', 800],
      ['Sigmar', 'Bold', 400],
      ['Bangers', 'Bold', 400],
      ['Baloo', 'Round', 800],
      ['Oregano', 'Saved fonts', 700],
    ]);
    expect(selectedOption(options, 'Oregano', true)).toBe(4);
    expect(selectedOption(options, 'Oregano', false)).toBe(0);
  });

  it('adds a searched face that is not saved under the current font', () => {
    const options = coverFontOptions({ ...labels, fonts, saved: [], defaultFont: 'None', value: 'Lobster', customFont: true });
    expect(options.at(-1)).toMatchObject({ label: 'Lobster', groupLabel: 'Current font', weight: 400, custom: true });
    expect(options[0].weight).toBe(400);
  });

  it('types ahead to the next label with that letter, wrapping', () => {
    const options = coverFontOptions({ ...labels, fonts, saved: [], defaultFont: 'Sigmar', value: '', customFont: false });
    expect(typeAhead(options, 0, 'b')).toBe(2);
    expect(typeAhead(options, 2, 'B')).toBe(3);
    expect(typeAhead(options, 3, 'b')).toBe(2);
    expect(typeAhead(options, 1, 'z')).toBe(1);
  });
});
