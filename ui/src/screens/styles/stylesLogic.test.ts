import { describe, expect, it } from 'vitest';
import { translateIn } from '../../i18n/translate';
import { lookLength, nameMissing, newStyle } from './stylesLogic';

describe('style name', () => {
  it.each([
    ['', true],
    ['   ', true],
    ['\u00a0\t', true],
    ['  Bold  ', false],
  ])('%j missing → %s', (name, missing) => {
    expect(nameMissing({ ...newStyle(), name })).toBe(missing);
  });
});

describe('look counter', () => {
  it.each([
    ['', '0 chars'],
    ['a', '1 char'],
    ['🎨', '2 chars'],
    ['ab', '2 chars'],
  ])('%j → %s', (prompt, shown) => {
    expect(translateIn('en', 'styles.chars', { count: lookLength(prompt) })).toBe(shown);
  });
});
