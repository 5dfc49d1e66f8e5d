// The backup panel of the home screen: the state of the automatic backups in one
// line, the folder choice, backing up at once, restoring books that are only in
// the folder, and all books in one ZIP.
import { useCallback, useEffect, useRef, useState, type RefObject } from 'react';
import { createPortal } from 'react-dom';
import { CircleCheck, TriangleAlert } from 'lucide-react';
import { api } from '../../api/client';
import { exportErrorText } from '../../book/tabs/exportRefusals';
import { useT } from '../../i18n/language';
import { useToast } from '../../components/toast';
import { Button } from '../../components/controls';
import { Sheet } from '../../components/overlays';
import { pickFolder, saveBookZipAs } from '../../lib/files';
import {
  actionFailureText,
  allBooksZipName,
  readBackupStatus,
  restoreRows,
  statusLine,
  type BackupStatus,
  type FailedAction,
} from './backupModel';
import '../../book/tabs/tabs.css';

export const backupPollMs = 30_000;

// Set once per interface page: the ask dialog opens at most once per start.
let askedSinceStart = false;

type Action = 'folder' | 'now' | 'all' | 'restore';

/** Whether every collapsible section around `ref` is open. */
function useSectionsOpen(ref: RefObject<HTMLElement | null>): boolean {
  const [open, setOpen] = useState(false);
  useEffect(() => {
    const sections: HTMLDetailsElement[] = [];
    for (let el = ref.current?.parentElement; el; el = el.parentElement) if (el instanceof HTMLDetailsElement) sections.push(el);
    const update = () => setOpen(sections.every((d) => d.open));
    update();
    for (const d of sections) d.addEventListener('toggle', update);
    return () => sections.forEach((d) => d.removeEventListener('toggle', update));
  }, [ref]);
  return open;
}

export function BackupPanel(props: { onRestored: () => void }) {
  const t = useT();
  const toast = useToast();
  const [status, setShownStatus] = useState<BackupStatus | null>(null);
  // Why the last Back up now or Back up all books failed, shown in the status line until a later status comes.
  const [failed, setFailed] = useState<{ action: FailedAction; error: unknown } | null>(null);
  // How many actions have answered: a status asked for before an action answered says what was before it.
  const answers = useRef(0);
  const setStatus = (next: BackupStatus) => {
    setShownStatus(next);
    setFailed(null);
  };
  const [action, setAction] = useState<Action | null>(null);
  const [askOpen, setAskOpen] = useState(false);
  const [restoreOpen, setRestoreOpen] = useState(false);
  const [selected, setSelected] = useState<ReadonlySet<string>>(new Set());
  const root = useRef<HTMLDivElement>(null);
  // The sheets show once the Backups section is opened; the status loads and polls regardless.
  const shown = useSectionsOpen(root);
  // A book the backup could not archive is named with its reason in the interface's words.
  const lasting = (error: unknown) => toast.error(exportErrorText(error, t), { persistent: true, copyable: true });

  const load = useCallback(async () => {
    const asked = answers.current;
    try {
      const next = readBackupStatus(await api.backupStatus());
      if (answers.current !== asked) return;
      setShownStatus(next);
      setFailed(null);
      if (!next.folder && !askedSinceStart) {
        askedSinceStart = true;
        setAskOpen(true);
      }
    } catch {
      // The last status stays.
    }
  }, []);
  useEffect(() => {
    void load();
    const timer = setInterval(() => void load(), backupPollMs);
    return () => clearInterval(timer);
  }, [load]);

  const run = async (kind: Action, body: () => Promise<void>, onError = lasting) => {
    setAction(kind);
    try {
      await body();
    } catch (error) {
      onError(error);
    } finally {
      setAction(null);
    }
  };

  const chooseFolder = () =>
    run('folder', async () => {
      const folder = await pickFolder(t('backup.pickTitle'));
      if (!folder) return;
      const next = readBackupStatus(await api.setBackupFolder(folder));
      answers.current += 1;
      setStatus(next);
      setAskOpen(false);
      toast.ok(t('backup.willBackUp', { folder: next.folderName ?? t('backup.thatFolder') }));
      if (next.restorable.length > 0) {
        setSelected(new Set(next.restorable.map((r) => r.file)));
        setRestoreOpen(true);
      }
    });

  const failedAction = (kind: FailedAction, error: unknown) => {
    answers.current += 1;
    setFailed({ action: kind, error });
    lasting(error);
  };

  // The status line says what Back up now answered at once, a failure too: the next poll is up to 30 s away.
  const backUpNow = () =>
    run(
      'now',
      async () => {
        const next = readBackupStatus(await api.backupNow());
        answers.current += 1;
        setStatus(next);
        // Some books backed up, others not: the pass's failure, not a success.
        const after = statusLine(next, Date.now(), t);
        if (after.warn) toast.error(after.message, { persistent: true, copyable: true });
        else toast.ok(t('backup.allBackedUp'));
      },
      (error) => failedAction('now', error),
    );

  const saveAll = () =>
    run(
      'all',
      async () => {
        const path = await saveBookZipAs(allBooksZipName());
        if (!path) return;
        const count = await api.exportAllBooks(path);
        toast.ok(t('backup.savedZip', { count }));
      },
      (error) => failedAction('all', error),
    );

  const restore = () =>
    run('restore', async () => {
      const [books, errors] = await api.restoreBackups([...selected]);
      setRestoreOpen(false);
      if (books.length > 0) toast.ok(t('backup.restored', { count: books.length }));
      for (const error of errors) lasting(error);
      props.onRestored();
      await load();
    });

  if (!status) return <div ref={root} />;
  const line = statusLine(status, Date.now(), t, failed && actionFailureText(failed.action, exportErrorText(failed.error, t), t));
  const busy = action !== null;
  const folderShown = status.folderName ?? t('backup.theFolder');
  return (
    <div className="backup-panel" ref={root}>
      <p className={`backup-line row${line.warn ? ' warn' : ''}`} role="status">
        {line.warn ? <TriangleAlert size={16} aria-hidden /> : <CircleCheck size={16} aria-hidden />}
        <span dir="auto">{line.message}</span>
      </p>
      <div className="row">
        {line.choose ? (
          <Button size="sm" variant="primary" disabled={busy} busy={action === 'folder'} onClick={() => void chooseFolder()}>
            {t('backup.choose')}
          </Button>
        ) : (
          <>
            <Button size="sm" disabled={busy} busy={action === 'now'} title={t('backup.nowTitle')} onClick={() => void backUpNow()}>
              {t('backup.now')}
            </Button>
            <Button
              size="sm"
              disabled={busy}
              busy={action === 'folder'}
              title={t('backup.changeTitle')}
              onClick={() => void chooseFolder()}
            >
              {t('backup.change')}
            </Button>
          </>
        )}
        {line.restore && (
          <Button
            size="sm"
            disabled={busy}
            busy={action === 'restore'}
            title={t('backup.restoreTitle')}
            onClick={() => {
              setSelected(new Set(status.restorable.map((r) => r.file)));
              setRestoreOpen(true);
            }}
          >
            {t('backup.restoreCount', { count: status.restorable.length })}
          </Button>
        )}
        {line.all && (
          <Button size="sm" disabled={busy} busy={action === 'all'} title={t('backup.allTitle')} onClick={() => void saveAll()}>
            {t('backup.all')}
          </Button>
        )}
      </div>

      {/* Overlays of the whole window, drawn while the Backups section is open. */}
      {createPortal(
        <>
          <Sheet
            open={askOpen && shown}
            title={t('backup.askTitle')}
            description={t('backup.askDescription')}
            onClose={() => setAskOpen(false)}
            footer={
              <>
                <Button variant="ghost" onClick={() => setAskOpen(false)}>
                  {t('backup.notNow')}
                </Button>
                <Button variant="primary" disabled={busy} busy={action === 'folder'} onClick={() => void chooseFolder()}>
                  {t('backup.choose')}
                </Button>
              </>
            }
          >
            <p>{t('backup.askDesktop')}</p>
            <p>{t('backup.askExisting')}</p>
            <p className="hint">{t('backup.askUntil')}</p>
          </Sheet>

          <Sheet
            open={restoreOpen && shown}
            title={t('backup.restoreSheetTitle')}
            description={t('backup.restoreDescription', { count: status.restorable.length, folder: folderShown })}
            onClose={() => setRestoreOpen(false)}
            footer={
              <>
                <Button variant="ghost" onClick={() => setRestoreOpen(false)}>
                  {t('backup.notNow')}
                </Button>
                <Button variant="primary" disabled={busy || selected.size === 0} busy={action === 'restore'} onClick={() => void restore()}>
                  {t('backup.restoreCount', { count: selected.size })}
                </Button>
              </>
            }
          >
            <ul className="restore-list">
              {restoreRows(status.restorable).map((r) => (
                <li key={r.file}>
                  <label className="row">
                    <input
                      type="checkbox"
                      checked={selected.has(r.file)}
                      onChange={(e) => {
                        const next = new Set(selected);
                        if (e.target.checked) next.add(r.file);
                        else next.delete(r.file);
                        setSelected(next);
                      }}
                    />
                    <span dir="auto">{r.title}</span>
                    {r.fileShown && (
                      <span className="restore-file" dir="ltr">
                        {r.fileShown}
                      </span>
                    )}
                  </label>
                </li>
              ))}
            </ul>
          </Sheet>
        </>,
        document.body,
      )}
    </div>
  );
}
