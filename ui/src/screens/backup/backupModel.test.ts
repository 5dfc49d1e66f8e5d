import { describe, expect, it } from 'vitest';
import { translateIn, type Translate } from '../../i18n/translate';
import { actionFailureText, allBooksZipName, readBackupStatus, relativeTime, restoreRows, statusLine } from './backupModel';

const now = Date.parse('2026-03-10T12:00:00Z');
const ago = (seconds: number) => new Date(now - seconds * 1000).toISOString();

describe('relativeTime', () => {
  it.each([
    [null, 'not yet'],
    ['garbage', 'not yet'],
    [ago(59), 'just now'],
    [ago(-30), 'just now'],
    [ago(90), '2 min ago'],
    [ago(3590), '60 min ago'],
    [ago(5400), '2 h ago'],
    [ago(86400), '1 day ago'],
    [ago(86400 * 3.4), '3 days ago'],
  ])('%s → %s', (stamp, text) => expect(relativeTime(stamp, now)).toBe(text));
});

describe('statusLine', () => {
  const base = { folder: '/b', folderName: 'Backups', books: 3, pending: 0, lastRun: ago(120), restorable: [] };
  it.each([
    [{ folder: null, folderName: null }, 'Books are not backed up. Uninstalling the app deletes them.', true, true],
    [{ problem: 'The folder is gone' }, 'The folder is gone', true, true],
    [{ lastError: 'disk full' }, 'Last backup had a problem: disk full', true, false],
    [{ pending: 2 }, '2 books waiting to be backed up to Backups · last backup 2 min ago', false, false],
    [{}, 'All 3 books backed up to Backups · 2 min ago', false, false],
  ] as const)('%j', (change, message, warn, choose) => {
    const line = statusLine(readBackupStatus({ ...base, ...change }), now);
    expect([line.message, line.warn, line.choose]).toEqual([message, warn, choose]);
  });
  it('says why Back up now failed in place of the status it answered after, and still offers Back up now', () => {
    const failure = 'Backing up failed — Zoo: no room (and 2 more books)';
    for (const change of [{}, { pending: 3 }, { lastError: 'disk full' }]) {
      const line = statusLine(readBackupStatus({ ...base, ...change }), now, undefined, failure);
      expect([line.message, line.warn, line.choose]).toEqual([failure, true, false]);
    }
  });
  it('offers restore and all-books only when there is something to do', () => {
    const some = statusLine(readBackupStatus({ ...base, restorable: [{ file: 'a.zip', title: 'A' }] }), now);
    expect([some.restore, some.all]).toEqual([true, true]);
    const none = statusLine(readBackupStatus({ ...base, books: 0 }), now);
    expect([none.restore, none.all]).toEqual([false, false]);
  });
  it.each([
    ['en', 'Saving all books in one ZIP failed: No space left on device'],
    ['ar', 'تعذّر حفظ كل الكتب في ملف ZIP واحد: No space left on device'],
  ])('a failed Back up all books takes the check mark away (%s)', (lang, message) => {
    const t: Translate = (key, params) => translateIn(lang, key, params);
    const failure = actionFailureText('all', 'No space left on device', t);
    const line = statusLine(readBackupStatus(base), now, t, failure);
    expect([line.message, line.warn, line.choose]).toEqual([message, true, false]);
    expect(actionFailureText('now', 'disk full', t)).toBe('disk full');
  });
  it('dates the all-books ZIP in UTC', () => {
    expect(allBooksZipName(new Date('2026-03-10T23:30:00-05:00'))).toBe('folvyn-all-books-2026-03-11.zip');
  });
});

describe('restore rows', () => {
  it.each([
    [
      'books by their stored names',
      [
        { file: 'untitled__a1.zip', title: 'حديقة الحيوان' },
        { file: 'untitled__b2.zip', title: 'البحر' },
        { file: 'untitled__c3.zip', title: 'الغابة' },
      ],
      [
        ['حديقة الحيوان', null],
        ['البحر', null],
        ['الغابة', null],
      ],
    ],
    [
      'a shared name with each archive beside it',
      [
        { file: 'sea__a1.zip', title: 'Sea' },
        { file: 'sea__b2.zip', title: 'Sea' },
        { file: 'zoo__c3.zip', title: 'Zoo' },
      ],
      [
        ['Sea', 'sea__a1.zip'],
        ['Sea', 'sea__b2.zip'],
        ['Zoo', null],
      ],
    ],
  ])('%s', (_, restorable, rows) => {
    expect(restoreRows(restorable).map((r) => [r.title, r.fileShown])).toEqual(rows);
  });
});
