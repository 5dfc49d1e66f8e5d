import { describe, expect, it } from 'vitest';
import { translateIn } from '../i18n/translate';
import type { MessageKey } from '../i18n/en';
import type { Params } from '../i18n/types';
import { changeInWords } from './changeWords';

const t = (key: MessageKey, params?: Params) => translateIn('en', key, params);

describe('changeInWords', () => {
  it.each([
    ['listing.categories: 0 → 1 items', 'categories changed'],
    ['pdf.blankPageBetween: true → false', 'blank page between changed'],
    ['paper: "white" → "cream"', 'paper changed'],
    ['pages[2] Fox.prompt: "" → "owl"', 'prompt of “\u2068Fox\u2069” changed'],
    ['removed "Cat"', 'removed “\u2068Cat\u2069”'],
    ['reordered pages', 'pages reordered'],
    ['removed "A" (+1 more)', 'removed “\u2068A\u2069”, and 1 more change'],
    ['keywords[3]: null → "x" (+2 more)', 'keywords changed, and 2 more changes'],
    ['something odd', 'something odd'],
    ['removed 3 pages', 'removed 3 pages'],
    ['added 2 pages (+1 more)', 'added 2 pages, and 1 more change'],
  ])('%s', (line, words) => expect(changeInWords(line, t)).toBe(words));

  it.each([
    ['removed 2 pages', 'حذف صفحتين'],
    ['removed 3 pages', 'حذف 3 صفحات'],
    ['added 11 pages', 'إضافة 11 صفحة'],
  ])('in Arabic: %s', (line, words) => expect(changeInWords(line, (key, params) => translateIn('ar', key, params))).toBe(words));
});
