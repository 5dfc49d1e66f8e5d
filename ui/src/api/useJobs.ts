import { useEffect, useState } from 'react';
import { jobs, subscribeJobs, type JobSnapshot } from './client';

/** The shared job snapshot; subscribing keeps the once-a-second poll running. */
export function useJobSnapshot(): JobSnapshot {
  const [snapshot, setSnapshot] = useState<JobSnapshot>(jobs.current());
  useEffect(() => subscribeJobs(setSnapshot), []);
  return snapshot;
}
