import { describe, expect, it } from 'vitest';
import { textDirection } from './controls';

describe('textDirection', () => {
  it.each([
    ['8.5 x 11"', 'ltr'],
    ['8.27 x 11.69" (A4)', 'ltr'],
    ['أبيض (حبر أسود)', 'rtl'],
    ['(Trim) مقاس', 'ltr'],
    ['«مخصص» size', 'rtl'],
    ['12', undefined],
    ['', undefined],
  ])('%j reads %s', (text, direction) => expect(textDirection(text)).toBe(direction));
});
