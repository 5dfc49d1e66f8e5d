import { readdirSync, readFileSync, statSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { en } from './en';
import { ar } from './ar';
import {
  directionCodesShown,
  isolated,
  readStoredLang,
  takesAn,
  translate,
  translateIn,
  withoutDirectionControls,
  withoutDirectionFormatting,
} from './translate';
import type { Catalogue } from './types';

const rlm = '\u200F';

describe('translateIn', () => {
  const books: Record<string, Catalogue> = {
    en: {
      greet: 'Close {title}',
      pill: { one: 'Jobs, {count} active', other: 'Jobs, {count} active!' },
      pair: { one: 'its {count} page', '=2': 'both pages', other: 'all {count} pages' },
      onlyEnglish: 'PDF ready',
      proof: 'A {count}-page proof, and a {name}, a {count}',
    },
    ar: {
      greet: 'إغلاق {title}',
      pill: { zero: 'صفر', one: 'واحد', two: 'اثنان', few: 'قليل {count}', many: 'كثير {count}', other: 'آخر {count}' },
      otherOnly: { other: 'دائمًا {count}' },
      latinFirst: '3. PDF جاهز',
      arabicFirst: 'ملف PDF',
    },
  };
  it.each([
    ['en', 'pill', { count: 1 }, 'Jobs, 1 active'],
    ['en', 'pill', { count: 0 }, 'Jobs, 0 active!'],
    ['en', 'pill', undefined, 'Jobs, {count} active!'],
    ['en', 'pill', { count: 'abc' }, 'Jobs, abc active!'],
    ['en', 'pair', { count: 2 }, 'both pages'],
    ['en', 'pair', { count: 3 }, 'all 3 pages'],
    ['ar', 'pill', { count: 0 }, 'صفر'],
    ['ar', 'pill', { count: 2 }, 'اثنان'],
    ['ar', 'pill', { count: 3 }, 'قليل 3'],
    ['ar', 'pill', { count: 11 }, 'كثير 11'],
    ['ar', 'pill', { count: 100 }, 'آخر 100'],
    ['ar', 'otherOnly', { count: 1 }, 'دائمًا 1'],
    ['ar', 'otherOnly', { count: 2 }, 'دائمًا 2'],
    ['en', 'greet', undefined, 'Close {title}'],
    ['en', 'greet', { name: 'x' }, 'Close {title}'],
    ['en', 'greet', { title: 'Fonts' }, 'Close Fonts'],
    ['ar', 'latinFirst', undefined, rlm + '3. PDF جاهز'],
    ['ar', 'arabicFirst', undefined, 'ملف PDF'],
    ['ar', 'onlyEnglish', undefined, 'PDF ready'],
    ['en', 'missing.key', undefined, 'missing.key'],
    ['en', 'proof', { count: 11, name: 'owl' }, 'An 11-page proof, and a owl, an 11'],
    ['en', 'proof', { count: 12, name: '8' }, 'A 12-page proof, and an 8, a 12'],
    ['ar', 'proof', { count: 8 }, 'An 8-page proof, and a {name}, an 8'],
  ] as const)('%s %s %j', (lang, key, params, expected) => {
    expect(translateIn(lang, key, params, books)).toBe(expected);
  });

  it('uses the count 0 for a plural entry without parameters', () => {
    expect(translateIn('ar', 'pill', undefined, books)).toBe('صفر');
  });
});

describe('names in sentences', () => {
  const controls = ['\u202a', '\u202b', '\u202c', '\u202d', '\u202e', '\u2066', '\u2067', '\u2068', '\u2069'];
  it.each(controls)('keep no direction control %j', (control) => {
    expect(withoutDirectionControls(`Lion${control} 183`)).toBe('Lion 183');
    expect(isolated(`${control}\u202eEscape 34`)).toBe('\u2068Escape 34\u2069');
  });
  it.each(['بومة', 'Lion أسد 12', 'قطة (3) PDF', 'Owl\u200f 12', '\u200eقطة'])('keep an ordinary name %j as it is', (name) => {
    expect(withoutDirectionControls(name)).toBe(name);
    expect(isolated(name)).toBe(`\u2068${name}\u2069`);
  });
});

describe('direction marks and controls', () => {
  // The cover preview sets a line as it prints (stored order, the marks as nothing); a step line shows each as its code.
  it.each([
    ['Lions\u200f 12', 'Lions 12', 'Lions<U+200F> 12'],
    ['\u202eEscape\u202c 34', 'Escape 34', '<U+202E>Escape<U+202C> 34'],
    ['\u061cقطة \u2067Owl\u2069', 'قطة Owl', '<U+061C>قطة <U+2067>Owl<U+2069>'],
    ['Owl\u200b\u00ad 12', 'Owl\u200b\u00ad 12', 'Owl\u200b\u00ad 12'],
  ])('%j', (text, printed, coded) => {
    expect([withoutDirectionFormatting(text), directionCodesShown(text)]).toEqual([printed, coded]);
  });
});

describe('takesAn', () => {
  it.each([
    ['8', true],
    ['11', true],
    ['18', true],
    ['80', true],
    ['89', true],
    ['800', true],
    ['8000', true],
    ['11000', true],
    ['18500', true],
    ['80000', true],
    ['1', false],
    ['0', false],
    ['10', false],
    ['110', false],
    ['118', false],
    ['1100', false],
    ['1800', false],
    ['111000', false],
    ['08', true],
    ['8.5', false],
    ['', false],
  ] as const)('%s → %s', (digits, an) => {
    expect(takesAn(digits)).toBe(an);
  });
});

describe('translate', () => {
  it('refuses, when building, a key that the English catalogue lacks; at run time it shows the key', () => {
    // @ts-expect-error: a misspelt key
    expect(translate('common.cancle')).toBe('common.cancle');
  });
});

describe('readStoredLang', () => {
  const store = (value: string | null) => () => ({ getItem: () => value }) as unknown as Storage;
  it.each([
    ['ar', 'ar'],
    ['en', 'en'],
    ['AR', 'en'],
    ['fr', 'en'],
    [null, 'en'],
  ] as const)('%s → %s', (value, expected) => {
    expect(readStoredLang(store(value))).toBe(expected);
  });
  it('counts unreadable storage as English', () => {
    expect(
      readStoredLang(() => {
        throw new Error('denied');
      }),
    ).toBe('en');
  });
});

describe('catalogues', () => {
  const placeholders = (entry: unknown) =>
    new Set(
      (typeof entry === 'string' ? [entry] : Object.values(entry as Record<string, string>))
        .flatMap((text) => [...text.matchAll(/\{([A-Za-z0-9_]+)\}/g)].map((m) => m[1]))
        .filter((name) => name !== 'count'),
    );

  it('has the same keys in English and Arabic, with the same placeholders', () => {
    expect(Object.keys(ar).sort()).toEqual(Object.keys(en).sort());
    for (const [key, entry] of Object.entries(en)) {
      expect([...placeholders(ar[key])].sort(), key).toEqual([...placeholders(entry)].sort());
    }
  });

  it('holds every key that the source looks up', () => {
    const files: string[] = [];
    const walk = (dir: string) => {
      for (const name of readdirSync(dir)) {
        const path = join(dir, name);
        if (statSync(path).isDirectory()) walk(path);
        else if (/\.tsx?$/.test(name) && !name.endsWith('.test.ts')) files.push(path);
      }
    };
    walk(join(dirname(fileURLToPath(import.meta.url)), '..'));
    const missing: string[] = [];
    for (const file of files) {
      const text = readFileSync(file, 'utf8');
      for (const m of text.matchAll(/\b(?:t|translate)\(\s*'([A-Za-z]+\.[A-Za-z0-9.-]+)'/g)) {
        if (!(m[1] in en)) missing.push(`${file}: ${m[1]}`);
      }
      for (const m of text.matchAll(/\bt\(`([A-Za-z]+\.[A-Za-z.-]*)\$\{/g)) {
        if (!Object.keys(en).some((k) => k.startsWith(m[1]))) missing.push(`${file}: ${m[1]}…`);
      }
    }
    expect(missing).toEqual([]);
  });

  it('quotes in Arabic with «», never with straight or English quotation marks', () => {
    const texts = Object.entries(ar).flatMap(([key, entry]) =>
      (typeof entry === 'string' ? [entry] : Object.values(entry as Record<string, string>)).map((text) => [key, text]),
    );
    const straight = texts.filter(([, text]) => /[\u0600-\u06ff]/.test(text) && /["'“”‘’]/.test(text));
    expect(straight).toEqual([]);
  });

  it('has a text for every value of the enumerations shown by key', () => {
    const values: Record<string, string[]> = {
      'jobs.status.': ['queued', 'running', 'cancelling', 'completed', 'failed', 'cancelled', 'interrupted'],
      'artMode.': ['line-art', 'monochrome', 'grayscale', 'color'],
      'colorBadge.': ['line-art', 'monochrome', 'grayscale', 'color'],
      'paper.': ['white', 'cream', 'standard-color', 'premium-color'],
      'status.': ['unreviewed', 'done', 'needs-refinement'],
    };
    for (const [prefix, list] of Object.entries(values)) for (const v of list) expect(en).toHaveProperty([prefix + v]);
  });
});
