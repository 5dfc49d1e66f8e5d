import { describe, expect, it } from 'vitest';
import { rememberedScreen, screenToStore } from './screens';
import { newlyCompleted, stoppedJobKeys } from './JobsSheet';
import { addPictures } from './EmptyBookDialog';
import { shownFileName } from '../lib/files';
import { pageCountOf } from './BooksHome';
import { toastLifetime } from '../components/toast';
import { importErrorText } from './importRefusals';
import { translateIn } from '../i18n/translate';
import type { MessageKey } from '../i18n/en';

describe('remembered screen', () => {
  it.each([
    [null, { kind: 'projects' }],
    ['{"kind":"project","id":"b1"}', { kind: 'project', id: 'b1' }],
    ['{"kind":"project","id":""}', { kind: 'projects' }],
    ['{"kind":"project","id":7}', { kind: 'projects' }],
    ['{"kind":"settings"}', { kind: 'projects' }],
    ['not json', { kind: 'projects' }],
    ['["project","b1"]', { kind: 'projects' }],
  ])('%s', (stored, screen) => expect(rememberedScreen(stored)).toEqual(screen));

  it('stores only a book screen, kind first and without blanks', () => {
    expect(screenToStore({ kind: 'project', id: 'b1' })).toBe('{"kind":"project","id":"b1"}');
    expect(screenToStore({ kind: 'settings' })).toBeNull();
  });
});

describe('completion events', () => {
  const job = (id: string, status: string, projectId: string | null = 'b') => ({ id, status, projectId });
  it('records the first list silently, then reports each completion once', () => {
    const seen = new Map<string, string>();
    expect(newlyCompleted([job('1', 'completed'), job('2', 'running')], seen, false)).toEqual([]);
    expect(newlyCompleted([job('1', 'completed'), job('2', 'completed'), job('3', 'completed', null)], seen, true)).toEqual(['b']);
    expect(newlyCompleted([job('1', 'completed'), job('2', 'completed'), job('4', 'completed', 'c')], seen, true)).toEqual(['c']);
  });
});

describe('home and empty-book helpers', () => {
  it.each([
    [0, 1],
    [5, 1],
    [6, 2],
    [12, 3],
  ])('%d books make %d pages', (total, pages) => expect(pageCountOf(total)).toBe(pages));

  it('lists a picked picture once and shows decoded file names', () => {
    expect(addPictures(['/a.png'], ['/b.png', '/a.png', '/b.png'])).toEqual(['/a.png', '/b.png']);
    expect(shownFileName('C:\\pics\\owl%20one.png')).toBe('owl one.png');
    expect(shownFileName('/pics/100%.png')).toBe('100%.png');
  });
});

describe('toast lifetimes', () => {
  it.each([
    [{ kind: 'ok' }, 3200],
    [{ kind: 'ok', action: { label: 'Undo', run: () => undefined } }, 9000],
    [{ kind: 'warn' }, 9000],
    [{ kind: 'error' }, 9000],
    [{ kind: 'error', persistent: true }, null],
  ] as const)('%j', (toast, ms) => expect(toastLifetime(toast)).toBe(ms));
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

describe('a refused book ZIP', () => {
  const tIn = (lang: string) => (key: MessageKey, params?: Record<string, unknown>) => translateIn(lang, key, params);
  const damaged = new Error('The book file project.json in this ZIP cannot be read: Key must be a string at line 1 column 3');
  it.each([
    ['en', 'The book file \u2068project.json\u2069 in this ZIP cannot be read.'],
    ['ar', 'تعذّرت قراءة ملف الكتاب \u2068project.json\u2069 في ملف ZIP هذا.'],
  ])('whose book file is damaged says so in %s, without the reader’s own words', (lang, said) => {
    expect(importErrorText(damaged, tIn(lang))).toBe(said);
  });
  it('says a trim refusal in Arabic and any other failure as it came', () => {
    expect(importErrorText(new Error('The trim size must be positive: it is -8.5 x 0.0 inches'), tIn('ar'))).not.toMatch(/[A-Za-z]/);
    expect(importErrorText(new Error('Archive links are not supported'), tIn('ar'))).toBe('Archive links are not supported');
  });
});
