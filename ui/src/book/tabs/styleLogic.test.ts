import { describe, expect, it } from 'vitest';
import type { Style } from '../../api/commands';
import type { ArtMode } from '../../api/generated/records';
import { lookEdited, presetOptions, projectAddressStatus } from './styleLogic';

const style = (id: string, artMode: ArtMode, prompt = `${id} look`): Style => ({ id, name: id, artMode, prompt, builtin: false });
const library = [
  style('g1', 'grayscale'),
  style('c1', 'color'),
  style('l1', 'line-art'),
  style('m1', 'monochrome'),
  style('l2', 'line-art'),
];

describe('style tab logic', () => {
  it('offers custom, then line art, monochrome and greyscale styles in library order, never colour ones', () => {
    expect(presetOptions(library).map((o) => o.value)).toEqual(['custom', 'l1', 'l2', 'm1', 'g1']);
  });

  it.each([
    ['l1', ' l1 look  ', false],
    ['l1', 'l1 look, softer', true],
    ['gone', 'anything', false],
    [null, 'anything', false],
  ])('preset %s with look %j is edited: %s', (preset, prompt, out) => expect(lookEdited(library, preset, prompt)).toBe(out));

  const hex16 = '0123456789abcdef';
  it.each([
    ['', 'empty'],
    ['   ', 'empty'],
    [hex16, 'recognised'],
    [`g-p-${hex16.toUpperCase()}`, 'recognised'],
    [hex16.slice(1), 'unrecognised'],
    [`https://chatgpt.com/g/g-p-${hex16}abc/project`, 'recognised'],
    ['https://chatgpt.com/c/0123456789abcdef0123', 'unrecognised'],
  ])('address %j is %s', (text, out) => expect(projectAddressStatus(text)).toBe(out));
});
