// The back end's events that the job list follows, as typed subscriptions over
// the bridge. A "job-finished" event carries the ended job's row; an
// "export-progress" event carries the kind of export and how far it is.
import { bridge } from './bridge';
import type { Job } from './jobs';

export interface ExportProgress {
  /** "interior" or "ebook"; absent when the progress is not an export's. */
  kind?: string;
  done: number;
  total: number;
  label: string;
}

export interface JobEvents {
  'job-finished': Job;
  'export-progress': ExportProgress;
}

export type ListenJobEvent = <E extends keyof JobEvents>(event: E, handler: (payload: JobEvents[E]) => void) => () => void;

/** Subscribes to a job event of the back end; answers the unsubscribe operation. */
export const listenJobEvent: ListenJobEvent = (event, handler) =>
  bridge().listen(event, (payload) => handler(payload as JobEvents[typeof event]));
