// The back end's events that the job list follows, as typed subscriptions over
// the bridge. A "job-finished" event carries the ended job's row; an
// "export-progress" event carries the kind of work and how far it is. The
// payloads come from the back end's event table (./generated/events.ts).
import { bridge } from './bridge';
import type { EventTable } from './generated/events';

export type { ExportProgress } from './generated/records';

export type JobEvents = Pick<EventTable, 'job-finished' | 'export-progress'>;

export type ListenJobEvent = <E extends keyof JobEvents>(event: E, handler: (payload: JobEvents[E]) => void) => () => void;

/** Subscribes to a job event of the back end; answers the unsubscribe operation. */
export const listenJobEvent: ListenJobEvent = (event, handler) =>
  bridge().listen(event, (payload) => handler(payload as JobEvents[typeof event]));
