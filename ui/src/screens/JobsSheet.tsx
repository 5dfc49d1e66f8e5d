// The jobs pill on every screen and the side sheet that lists and steers the jobs.
import { useEffect, useRef, useState } from 'react';
import { List, LoaderCircle, X } from 'lucide-react';
import { useT } from '../i18n/language';
import { keyFor } from '../i18n/translate';
import { cancelJob, errorText, isActiveJob, retryJob, type Job } from '../api/client';
import { listenEvent } from '../api/bridge';
import { useJobSnapshot } from '../api/useJobs';
import { useBackStep } from '../components/backStack';
import { useClosingDelay } from '../components/closingDelay';
import { useModal } from '../components/modal';
import { useToast } from '../components/toast';
import { Button, ProgressBar } from '../components/controls';
import { openPath } from '../lib/files';
import { jobErrorText, jobLabelText, jobNoteText } from '../api/backendWords';

export const jobCompletedEvent = 'quelb:job-completed';

const stoppedStatuses: ReadonlySet<string> = new Set(['failed', 'interrupted']);

/** One key per failed or interrupted job and stop: a job that fails again after a retry counts anew. */
export function stoppedJobKeys(jobs: readonly Pick<Job, 'id' | 'status' | 'updatedAt'>[]): string[] {
  return jobs.filter((j) => stoppedStatuses.has(j.status)).map((j) => `${j.id} ${j.updatedAt}`);
}

/** Book ids of jobs that turned "completed" since the statuses last recorded. */
export function newlyCompleted(
  jobs: readonly Pick<Job, 'id' | 'status' | 'projectId'>[],
  seen: Map<string, string>,
  seenList: boolean,
): string[] {
  const books: string[] = [];
  for (const job of jobs) {
    const before = seen.get(job.id);
    // A stopped job can have changed its book too (a drawing paid for before Stop is kept as a version).
    const ended = job.status === 'completed' || job.status === 'cancelled';
    if (seenList && before !== job.status && ended && job.projectId) books.push(job.projectId);
    seen.set(job.id, job.status);
  }
  return books;
}

export function JobsSheet({ onOpenBook }: { onOpenBook: (bookId: string) => void }) {
  const t = useT();
  const toast = useToast();
  const snapshot = useJobSnapshot();
  const [open, setOpen] = useState(false);
  const drawn = useClosingDelay(open);
  const panel = useRef<HTMLDivElement>(null);
  // Failed jobs the user has seen in the open sheet; the pill's dot is for the others.
  const [seenStopped, setSeenStopped] = useState<ReadonlySet<string>>(() => new Set());
  const seen = useRef(new Map<string, string>());
  const seenList = useRef(false);
  const firstSnapshot = useRef(snapshot);

  const close = () => setOpen(false);
  useBackStep(open ? 'global-jobs' : null, close);
  useModal(open, panel, close);

  useEffect(() => {
    let stop: (() => void) | null = null;
    let gone = false;
    listenEvent('jobs-error', (payload) => toast.error(t('jobs.queueError', { error: String(payload) }))).then(
      (unlisten) => (gone ? unlisten() : (stop = unlisten)),
      () => undefined,
    );
    return () => {
      gone = true;
      stop?.();
    };
  }, [toast, t]);

  useEffect(() => {
    // The empty snapshot that exists before the first reply is not a list.
    if (snapshot === firstSnapshot.current && snapshot.jobs.length === 0) return;
    for (const bookId of newlyCompleted(snapshot.jobs, seen.current, seenList.current)) {
      window.dispatchEvent(new CustomEvent(jobCompletedEvent, { detail: bookId }));
    }
    seenList.current = true;
  }, [snapshot]);

  useEffect(() => {
    if (!open) return;
    const ids = stoppedJobKeys(snapshot.jobs);
    setSeenStopped((before) => (ids.every((id) => before.has(id)) ? before : new Set([...before, ...ids])));
  }, [open, snapshot]);

  const active = snapshot.jobs.filter(isActiveJob);
  const stopped = stoppedJobKeys(snapshot.jobs).some((id) => !seenStopped.has(id));
  const ordered = [...active, ...snapshot.jobs.filter((j) => !isActiveJob(j))];

  const act = (action: () => Promise<unknown>) => action().catch((error) => toast.error(errorText(error)));

  return (
    <>
      <button type="button" className="jobs-pill" aria-label={t('jobs.pillLabel', { count: active.length })} onClick={() => setOpen(true)}>
        {active.length > 0 ? <LoaderCircle className="spin" size={14} aria-hidden /> : <List size={14} aria-hidden />}
        <span>{t('jobs.pill')}</span>
        {active.length > 0 && <span className="num">({active.length})</span>}
        {stopped && <span className="pill-dot" aria-hidden />}
      </button>
      {drawn && (
        <div className="sheet-layer jobs-layer" data-state={open ? 'open' : 'closed'} data-side="right" aria-hidden={!open || undefined}>
          <button type="button" className="sheet-backdrop" tabIndex={-1} aria-label={t('common.close')} onClick={close} />
          <div
            ref={panel}
            tabIndex={-1}
            className="sheet-panel sheet-right jobs-panel"
            role="dialog"
            aria-modal="true"
            aria-label={t('jobs.dialog')}
          >
            <header className="sheet-header">
              <div>
                <h2 className="sheet-title">{t('jobs.pill')}</h2>
                <p className="hint">{t('jobs.hint')}</p>
              </div>
              <button type="button" className="icon-btn" title={t('jobs.close')} aria-label={t('jobs.close')} onClick={close}>
                <X size={16} />
              </button>
            </header>
            <div className="sheet-body">
              {snapshot.error !== null && (
                <div className="alert" role="alert">
                  {t('jobs.readError', { error: snapshot.error })}
                </div>
              )}
              {snapshot.jobs.length === 0 ? (
                <p className="hint">{t('jobs.empty')}</p>
              ) : (
                <ul className="job-list">
                  {ordered.map((job) => (
                    <JobCard
                      key={job.id}
                      job={job}
                      onOpenBook={(id) => {
                        onOpenBook(id);
                        close();
                      }}
                      act={act}
                    />
                  ))}
                </ul>
              )}
            </div>
          </div>
        </div>
      )}
    </>
  );
}

function JobCard({ job, onOpenBook, act }: { job: Job; onOpenBook: (id: string) => void; act: (a: () => Promise<unknown>) => void }) {
  const t = useT();
  const total = job.total ?? 0;
  const line = job.dependsOn && job.status === 'queued' ? t('jobs.waiting') : jobNoteText(job.note, t);
  return (
    <li className="job-card" data-status={job.status} data-job-id={job.id}>
      <div className="job-head">
        <span className="job-label">{jobLabelText(job, t)}</span>
        <span className={`badge status-${job.status}`}>{t(keyFor('jobs.status.', job.status))}</span>
      </div>
      {line && <div className="hint">{line}</div>}
      {isActiveJob(job) && total > 0 && <ProgressBar done={job.done ?? 0} total={total} label="" />}
      {job.error && <div className="job-error selectable">{jobErrorText(job.error, t)}</div>}
      {job.status === 'interrupted' && <div className="warn-text">{t('jobs.retryWarning')}</div>}
      <div className="job-actions">
        {job.projectId && (
          <Button size="sm" onClick={() => onOpenBook(job.projectId!)}>
            {t('jobs.openBook')}
          </Button>
        )}
        {job.output && (
          <Button size="sm" onClick={() => act(() => openPath(job.output!))}>
            {t('jobs.openFile')}
          </Button>
        )}
        {job.status === 'queued' && (
          <Button size="sm" onClick={() => act(() => cancelJob(job.id))}>
            {t('common.cancel')}
          </Button>
        )}
        {job.status === 'running' && (
          <Button size="sm" onClick={() => act(() => cancelJob(job.id))}>
            {t('jobs.stop')}
          </Button>
        )}
        {(job.status === 'failed' || job.status === 'interrupted' || job.status === 'cancelled') && (
          <Button size="sm" onClick={() => act(() => retryJob(job.id))}>
            {t('jobs.retry')}
          </Button>
        )}
      </div>
    </li>
  );
}
