import { useSyncExternalStore } from 'react';
import { jobs, subscribeJobs, type JobSnapshot } from './client';

/** The shared job snapshot; subscribing keeps the once-a-second poll and the job events followed. */
export function useJobSnapshot(): JobSnapshot {
  return useSyncExternalStore(subscribeJobs, jobs.current);
}
