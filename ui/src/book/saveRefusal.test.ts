import { describe, expect, it } from 'vitest';
import { errorText } from '../api/jobs';
import { saveFailure } from './saveRefusal';

describe('saveFailure', () => {
  it('turns a refused document into a sentence the user can act on', () => {
    const refused = 'invalid args `project` for command `save_project`: invalid type: floating point `450.7`, expected u32';
    const text = errorText(saveFailure(refused));
    expect(text).toMatch(/^This change could not be saved/);
    expect(text).not.toContain('u32');
  });
  it('keeps every other failure as it is', () => {
    const other = new Error('project 1234 not found');
    expect(saveFailure(other)).toBe(other);
  });
});
