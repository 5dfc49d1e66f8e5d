import { describe, expect, it } from 'vitest';
import { layerFields, sliderValue, storedValue, type SliderField } from './layerFields';

const slider = (key: string) => layerFields.find((f): f is SliderField => f.kind === 'slider' && f.key === key)!;

describe('layer field sliders', () => {
  it.each([
    ['opacity', undefined, 100, 1],
    ['opacity', 0.35, 35, 0.35],
    ['lineHeight', 1.234, 123, 1.23],
    ['w', undefined, 80, 80],
    ['x', 49.4, 49, 50],
    ['x', 30.6, 31, 31],
    ['tracking', -20, -20, -20],
  ] as const)('%s stored as %s shows %d and stores it back as %d', (key, stored, shown, back) => {
    const field = slider(key);
    expect(sliderValue(field, stored)).toBe(shown);
    expect(storedValue(field, shown)).toBe(back);
  });
});
