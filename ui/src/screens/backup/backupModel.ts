// The backup panel's reading of a backup status: the relative time of the last
// pass and the one status line with its buttons.
import type { BackupStatus as BackupReply } from '../../api/generated/records';
import { translate } from '../../i18n/translate';
import { bookFailureWords } from '../../book/tabs/exportRefusals';

/** A backup status with every text it may lack as null. */
export type BackupStatus = BackupReply & {
  folder: string | null;
  folderName: string | null;
  problem: string | null;
  lastRun: string | null;
  lastError: string | null;
};

/** An answer of `backup_status` with an absent or empty text as null. */
export function readBackupStatus(answer: BackupReply): BackupStatus {
  return {
    ...answer,
    folder: answer.folder || null,
    folderName: answer.folderName || null,
    problem: answer.problem || null,
    lastRun: answer.lastRun || null,
    lastError: answer.lastError || null,
  };
}

/** "just now", "{n} min ago" … for a stamp; "not yet" without one or for one that cannot be read. */
export function relativeTime(stamp: string | null, now: number = Date.now(), t = translate): string {
  if (!stamp) return t('backup.notYet');
  const at = Date.parse(stamp);
  if (Number.isNaN(at)) return t('backup.notYet');
  const seconds = Math.max(0, (now - at) / 1000);
  // Halves round up: 3590 s read "60 min ago".
  const round = (x: number) => Math.floor(x + 0.5);
  if (seconds < 60) return t('backup.justNow');
  if (seconds < 3600) return t('backup.minutesAgo', { count: round(seconds / 60) });
  if (seconds < 86400) return t('backup.hoursAgo', { count: round(seconds / 3600) });
  return t('backup.daysAgo', { count: round(seconds / 86400) });
}

export interface StatusLine {
  message: string;
  warn: boolean;
  /** Offer "Choose backup folder" in place of "Back up now" and "Change folder". */
  choose: boolean;
  restore: boolean;
  all: boolean;
}

/**
 * The status line of `status`; `failure`, when given, is why a Back up now that answered after it
 * failed, and is the line's problem until a later status comes.
 */
export function statusLine(status: BackupStatus, now: number = Date.now(), t = translate, failure: string | null = null): StatusLine {
  const noFolder = !status.folder;
  const problem =
    failure ?? status.problem ?? (status.lastError ? t('backup.lastProblem', { error: bookFailureWords(status.lastError, t) }) : null);
  const folder = status.folderName ?? '';
  const ago = relativeTime(status.lastRun, now, t);
  let message: string;
  if (noFolder) message = t('backup.none');
  else if (problem) message = problem;
  else if (status.pending > 0) message = t('backup.pending', { count: status.pending, folder, ago });
  else message = t('backup.upToDate', { count: status.books, folder, ago });
  return {
    message,
    warn: noFolder || problem !== null,
    choose: noFolder || status.problem !== null,
    restore: status.restorable.length > 0,
    all: status.books > 0,
  };
}

/** An action whose failure the status line says until a later status comes. */
export type FailedAction = 'now' | 'all';

/** The status line's problem after an action failed: Back up now says its failure as it is; the all-books ZIP names itself. */
export function actionFailureText(action: FailedAction, error: string, t = translate): string {
  return action === 'all' ? t('backup.allFailed', { error }) : error;
}

export interface RestoreRow {
  file: string;
  title: string;
  /** The archive's file name, shown beside a title that another archive shares, so that every row tells its book apart. */
  fileShown: string | null;
}

/** The restore sheet's rows: each book by its stored name, and its file when the name alone does not tell it apart. */
export function restoreRows(restorable: ReadonlyArray<{ file: string; title: string }>): RestoreRow[] {
  const seen = new Map<string, number>();
  for (const r of restorable) seen.set(r.title, (seen.get(r.title) ?? 0) + 1);
  return restorable.map((r) => ({ file: r.file, title: r.title, fileShown: (seen.get(r.title) ?? 0) > 1 ? r.file : null }));
}

/** The proposed name of the all-books ZIP, dated in UTC. */
export const allBooksZipName = (now: Date = new Date()) => `folvyn-all-books-${now.toISOString().slice(0, 10)}.zip`;
