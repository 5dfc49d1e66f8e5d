import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import type { InkBox } from '../api/generated/records';
import { printResolution, type ArtFit } from './printResolution';

interface Case {
  name: string;
  width: number;
  height: number;
  boxWidth: number;
  boxHeight: number;
  fit: ArtFit;
  ink?: InkBox;
  trim?: boolean;
  ppi: number | null;
  grade?: 'fine' | 'upscaled' | 'low';
}
const table: { cases: Case[] } = JSON.parse(
  readFileSync(new URL('../../../tests/support/data/print_resolution_cases.json', import.meta.url), 'utf8'),
);

describe('the print resolution shared with the back end', () => {
  it.each(table.cases.map((c) => [c.name, c] as const))('%s', (_, c) => {
    const r = printResolution(c.width, c.height, c.boxWidth, c.boxHeight, c.fit, { ink: c.ink, trim: c.trim });
    if (c.ppi === null) {
      expect(r).toBeNull();
      return;
    }
    expect(r?.ppi).toBeCloseTo(c.ppi, 9);
    expect(r?.dpi).toBe(Math.round(c.ppi));
    expect(r?.note ?? 'fine').toBe(c.grade);
  });
});
