// The Monochrome tab's queue: every page that needs tracing as a background job,
// how far the run is, and stopping it.
import { useCallback, useRef, useState } from 'react';
import { activeBookJobs, cancelJob, enqueueJobs, errorText, waitForJob } from '../../api/client';
import { useJobSnapshot } from '../../api/useJobs';
import type { Project } from '../../api/types';
import { useT } from '../../i18n/language';
import { useToast } from '../../components/toast';
import type { BookDocumentStore } from '../store';
import { traceSets } from './monoModel';

const traceCommand = 'process_monochrome_page';

interface QueueRun {
  running: boolean;
  done: number;
  total: number;
  failures: string[];
}

export function useTraceQueue(store: BookDocumentStore) {
  const t = useT();
  const toast = useToast();
  useJobSnapshot();
  const [run, setRun] = useState<QueueRun>({ running: false, done: 0, total: 0, failures: [] });
  const ids = useRef<string[]>([]);
  const stopped = useRef(false);
  const active = activeBookJobs(store.id).filter((j) => j.command === traceCommand);

  const cancelAll = useCallback(
    async (list: string[]) => {
      await Promise.all(list.map((id) => cancelJob(id).catch((error: unknown) => toast.error(errorText(error)))));
    },
    [toast],
  );

  const start = useCallback(async () => {
    await store.flush();
    const pages = traceSets(store.project).toTrace;
    if (pages.length === 0) return;
    stopped.current = false;
    setRun({ running: true, done: 0, total: pages.length, failures: [] });
    let jobs;
    try {
      jobs = await enqueueJobs(pages.map((p) => ({ command: traceCommand, args: { id: store.id, pageId: p.id } })));
    } catch (error) {
      toast.error(errorText(error));
      setRun((r) => ({ ...r, running: false }));
      return;
    }
    ids.current = jobs.map((j) => j.id);
    if (stopped.current) await cancelAll(ids.current);
    await Promise.all(
      jobs.map(async (job, i) => {
        let failure: string | null = null;
        try {
          const [book] = await waitForJob<[Project, unknown]>(job.id);
          await store.replace(book);
        } catch (error) {
          failure = `${pages[i]?.name ?? ''}: ${errorText(error)}`;
        }
        setRun((r) => ({ ...r, done: r.done + 1, failures: failure ? [...r.failures, failure] : r.failures }));
      }),
    );
    ids.current = [];
    setRun((r) => ({ ...r, running: false }));
    if (!stopped.current) toast.ok(t('mono.finished'));
  }, [store, toast, t, cancelAll]);

  const stop = useCallback(async () => {
    stopped.current = true;
    const list = [
      ...new Set([
        ...ids.current,
        ...activeBookJobs(store.id)
          .filter((j) => j.command === traceCommand)
          .map((j) => j.id),
      ]),
    ];
    setRun((r) => ({ ...r, running: false }));
    await cancelAll(list);
  }, [store, cancelAll]);

  const own = run.running;
  return {
    running: own || active.length > 0,
    done: own ? run.done : 0,
    total: own ? run.total : active.length,
    current: active.find((j) => j.status === 'running')?.pageId ?? null,
    failures: run.failures,
    start,
    stop,
  };
}
