// The job client: one shared copy of the job list, polled and kept current by the
// back end's job events, and the operations to enqueue, cancel, retry and wait for jobs.
import { keyFor, translate } from '../i18n/translate';
import { noteBookStep } from './bookSteps';
import type { ArgsOf, ReplyOf } from './commands';
import type { ExportProgress, ListenJobEvent } from './events';
import type { JobRequest } from './generated/commands';
import type { Job } from './generated/records';
import { pageDrawingCommands } from './jobKinds';

export type { Job, JobStatus } from './generated/records';
export type { JobRequest };

export interface JobSnapshot {
  jobs: Job[];
  error: string | null;
}

export interface BatchProgress {
  total: number;
  done: number;
  active: number;
  completed: number;
  failed: number;
  cancelled: number;
  interrupted: number;
}

/** The job commands the client sends. */
type JobCommand = 'list_jobs' | 'enqueue_jobs' | 'get_job' | 'cancel_job' | 'retry_job';
/** Sends one job command, typed by the command table. */
export type Invoke = <K extends JobCommand>(command: K, args: ArgsOf<K>) => Promise<ReplyOf<K>>;
type Listener = (snapshot: JobSnapshot) => void;

export const pollIntervalMs = 1000;

/** The job commands whose progress an "export-progress" event of each kind reports. */
const exportProgressCommands: Readonly<Record<string, string>> = { interior: 'export_interior', ebook: 'export_ebook_pdf' };

export { pageDrawingCommands };

export function isActiveJob(job: Pick<Job, 'status'>): boolean {
  return job.status === 'queued' || job.status === 'running' || job.status === 'cancelling';
}

/**
 * The sentence an error shows. Back-end chains often start with a lower-case step
 * ("cannot open …", "background task failed: …"); shown on its own it starts a sentence.
 */
export function errorText(error: unknown): string {
  return sentenceCase(rawErrorText(error));
}

/** The back end's sentence of an error as it came, without `errorText`'s capital. */
export function rawErrorText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  if (error && typeof error === 'object' && 'message' in error && typeof error.message === 'string') return error.message;
  return String(error);
}

/** Upper-cases a leading a–z letter; names, paths and numbers are left as they are. */
function sentenceCase(text: string): string {
  return /^[a-z][a-z]* /.test(text) ? text[0].toUpperCase() + text.slice(1) : text;
}

export function activeJobsOf(jobs: readonly Job[], bookId: string | null | undefined): Job[] {
  if (!bookId) return [];
  return jobs.filter((job) => job.projectId === bookId && isActiveJob(job));
}

/** The counts of a book's current page-drawing batch, or null. */
export function batchProgressOf(jobs: readonly Job[], bookId: string | null | undefined): BatchProgress | null {
  if (!bookId) return null;
  const groups = new Map<string, Job[]>();
  for (const job of jobs) {
    if (job.projectId !== bookId || !pageDrawingCommands.has(job.command)) continue;
    const key = job.batchId ? `batch:${job.batchId}` : `legacy:${job.createdAt ?? ''}`;
    const group = groups.get(key);
    if (group) group.push(job);
    else groups.set(key, [job]);
  }
  const list = [...groups.values()];
  const chosen = list.find((g) => g.length > 1 && g.some(isActiveJob)) ?? list.find((g) => g.some(isActiveJob)) ?? list[0];
  if (!chosen) return null;
  const count = (status: string) => chosen.filter((j) => j.status === status).length;
  const active = chosen.filter(isActiveJob).length;
  return {
    total: chosen.length,
    done: chosen.length - active,
    active,
    completed: count('completed'),
    failed: count('failed'),
    cancelled: count('cancelled'),
    interrupted: count('interrupted'),
  };
}

export class JobClient {
  private snapshot: JobSnapshot = { jobs: [], error: null };
  private readonly listeners = new Set<Listener>();
  private timer: ReturnType<typeof setInterval> | null = null;
  private pending: Promise<void> | null = null;
  private unlisten: (() => void)[] = [];
  // Rows that ended while a list read was on its way: the read may have begun
  // before the end, and must not bring the job back as running.
  private readonly endedDuringRead = new Map<string, Job>();

  /** `listen`, when given, follows the back end's job events between the polls. */
  constructor(
    private readonly invoke: Invoke,
    private readonly listen?: ListenJobEvent,
  ) {}

  // Bound, for useSyncExternalStore.
  readonly current = (): JobSnapshot => this.snapshot;

  private publish(snapshot: JobSnapshot): void {
    this.snapshot = snapshot;
    for (const listener of [...this.listeners]) listener(snapshot);
  }

  refreshJobs(): Promise<void> {
    if (this.pending) return this.pending;
    this.endedDuringRead.clear();
    const run = (async () => {
      let next: JobSnapshot;
      try {
        const jobs = await this.invoke('list_jobs', {});
        const listed = Array.isArray(jobs) ? jobs : [];
        next = { jobs: listed.map((j) => (isActiveJob(j) ? (this.endedDuringRead.get(j.id) ?? j) : j)), error: null };
      } catch (error) {
        next = { jobs: this.snapshot.jobs, error: errorText(error) };
      }
      this.endedDuringRead.clear();
      this.pending = null;
      this.publish(next);
    })();
    this.pending = run;
    return run;
  }

  subscribeJobs(listener: Listener): () => void {
    this.listeners.add(listener);
    if (!this.timer) {
      this.timer = setInterval(() => void this.refreshJobs(), pollIntervalMs);
      this.follow();
      void this.refreshJobs();
    }
    return () => {
      this.listeners.delete(listener);
      if (this.listeners.size === 0 && this.timer) {
        clearInterval(this.timer);
        this.timer = null;
        for (const stop of this.unlisten.splice(0)) stop();
      }
    };
  }

  private follow(): void {
    if (!this.listen) return;
    try {
      this.unlisten = [this.listen('job-finished', (job) => this.ended(job)), this.listen('export-progress', (p) => this.progressed(p))];
    } catch {
      // Without the events the poll alone keeps the list, and reports what fails.
    }
  }

  /** A job ended: its row takes the place of the listed one at once; an unknown job is asked for. */
  private ended(job: Job): void {
    const at = this.snapshot.jobs.findIndex((j) => j.id === job.id);
    if (at < 0) {
      // The read it asks for may answer from before the end: the job must not come back as running.
      void this.refreshJobs();
      this.endedDuringRead.set(job.id, job);
      return;
    }
    if (this.pending) this.endedDuringRead.set(job.id, job);
    const jobs = [...this.snapshot.jobs];
    jobs[at] = job;
    this.publish({ ...this.snapshot, jobs });
  }

  /**
   * An export moved on. The event names the kind of export, not the job: it goes
   * to the one running job of that kind, and with two of them the poll tells.
   */
  private progressed(progress: ExportProgress): void {
    const command = progress.kind === undefined ? undefined : exportProgressCommands[progress.kind];
    const running = this.snapshot.jobs.filter((j) => j.command === command && (j.status === 'running' || j.status === 'cancelling'));
    if (!command || running.length !== 1) return;
    const [job] = running;
    const moved: Job = { ...job, done: progress.done, total: progress.total, note: progress.label !== '' ? progress.label : job.note };
    this.publish({ ...this.snapshot, jobs: this.snapshot.jobs.map((j) => (j === job ? moved : j)) });
  }

  async enqueueJobs(requests: JobRequest[], sequential = false): Promise<Job[]> {
    const jobs = await this.invoke('enqueue_jobs', { requests, sequential });
    await this.refreshJobs();
    return jobs;
  }

  async cancelJob(id: string): Promise<void> {
    await this.invoke('cancel_job', { id });
    await this.refreshJobs();
  }

  async retryJob(id: string): Promise<void> {
    await this.invoke('retry_job', { id });
    await this.refreshJobs();
  }

  /** Resolves with the result of a completed job; rejects with a text once it ended otherwise. */
  waitForJob<T = unknown>(id: string): Promise<T> {
    return new Promise<T>((resolve, reject) => {
      let settled = false;
      let unsubscribe: (() => void) | null = null;
      const check = (snapshot: JobSnapshot) => {
        if (settled) return;
        const job = snapshot.jobs.find((j) => j.id === id);
        if (!job || isActiveJob(job)) return;
        settled = true;
        unsubscribe?.();
        if (job.status === 'completed') {
          // The result is the finished command's reply: T, as the caller named it. The step the job made
          // in the book it answered goes with that book, as a command's does.
          this.invoke('get_job', { id }).then((reply) => {
            noteBookStep(reply.result, reply.step);
            resolve(reply.result as T);
          }, reject);
          return;
        }
        reject(job.error || job.note || translate('jobs.ended', { status: translate(keyFor('jobs.status.', job.status)) }));
      };
      unsubscribe = this.subscribeJobs(check);
      if (settled) unsubscribe();
      check(this.snapshot);
    });
  }

  async runAsJob<T = unknown>(command: string, args: object): Promise<T> {
    const [job] = await this.enqueueJobs([{ command, args }]);
    if (!job) throw translate('jobs.ended', { status: translate('jobs.status.failed') });
    return this.waitForJob<T>(job.id);
  }

  activeBookJobs(bookId: string | null | undefined): Job[] {
    return activeJobsOf(this.snapshot.jobs, bookId);
  }

  pageBatchProgress(bookId: string | null | undefined): BatchProgress | null {
    return batchProgressOf(this.snapshot.jobs, bookId);
  }
}
