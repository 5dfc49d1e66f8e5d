import { describe, expect, it } from 'vitest';
import { textDirection } from './controls';
import { stoppedJobKeys } from '../screens/JobsSheet';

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

describe('stoppedJobKeys', () => {
  it('keys failed and interrupted jobs by their last change, so a job failing again after a retry counts anew', () => {
    const first = stoppedJobKeys([
      { id: 'a', status: 'failed', updatedAt: 't1' },
      { id: 'b', status: 'completed', updatedAt: 't1' },
      { id: 'c', status: 'interrupted', updatedAt: 't1' },
    ]);
    expect(first).toEqual(['a t1', 'c t1']);
    const again = stoppedJobKeys([{ id: 'a', status: 'failed', updatedAt: 't2' }]);
    expect(first).not.toContain(again[0]);
  });
});
