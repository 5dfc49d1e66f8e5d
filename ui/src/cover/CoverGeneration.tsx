// Drawing the cover panels as queued jobs: starting a run (front, back or
// both, front first), following it, stopping it, and the row of buttons that
// shows either the drawing in progress or what can be drawn now.
import { useEffect, useMemo, useState } from 'react';
import { LoaderCircle, Sparkles } from 'lucide-react';
import { activeBookJobs, cancelJob, enqueueJobs, errorText, waitForJob } from '../api/client';
import { listenBookAgentNote } from '../api/bridge';
import type { Project } from '../api/types';
import { useJobSnapshot } from '../api/useJobs';
import { useT } from '../i18n/language';
import { useToast } from '../components/toast';
import { Button } from '../components/controls';
import type { BookDocumentStore } from '../book/store';
import { coverDrawJobs, drawButtons, drawRequests, runningTarget, slotsOf, type DrawTarget } from './coverDraw';
import type { CoverSpec } from './coverModel';
import './coverDraw.css';

export interface CoverGeneration {
  running: DrawTarget | null;
  note: string | null;
  generate: (target: DrawTarget) => Promise<void>;
  stop: () => Promise<void>;
}

// A run belongs to the book rather than to one showing of the tab: a Stop pressed
// after the tab was left and opened again reaches the run the first showing
// started, which then ends quietly like one stopped in place.
interface Run {
  stopRequested: boolean;
  enqueuedIds: string[];
}
const runs = new Map<string, Run>();

export function useCoverGeneration(store: BookDocumentStore): CoverGeneration {
  const t = useT();
  const toast = useToast();
  const snapshot = useJobSnapshot();
  const active = useMemo(
    () => coverDrawJobs(activeBookJobs(store.id)),
    // The snapshot is what activeBookJobs reads.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [snapshot.jobs, store.id],
  );
  const [localTarget, setLocalTarget] = useState<DrawTarget | null>(null);
  const [note, setNote] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    let unlisten: (() => void) | undefined;
    void listenBookAgentNote((payload) => setNote(String(payload ?? ''))).then((off) => {
      if (live) unlisten = off;
      else off();
    });
    return () => {
      live = false;
      unlisten?.();
    };
  }, []);

  const generate = async (target: DrawTarget) => {
    // A second press before the running row replaces the buttons starts nothing.
    if (runs.has(store.id)) return;
    const slots = slotsOf(target);
    const run: Run = { stopRequested: false, enqueuedIds: [] };
    runs.set(store.id, run);
    setLocalTarget(target);
    setNote(null);
    try {
      await store.flush();
      const jobs = await enqueueJobs(drawRequests(store.id, target), true);
      run.enqueuedIds = jobs.map((j) => j.id);
      if (run.stopRequested) await Promise.allSettled(jobs.map((j) => cancelJob(j.id)));
      toast.ok(t('cover.queued'));
      for (const [k, job] of jobs.entries()) {
        const book = await waitForJob<Project>(job.id);
        await store.replace(book);
        toast.ok(t('cover.slotGenerated', { slot: t(`cover.slot.${slots[k]}`) }));
      }
    } catch (error) {
      if (!run.stopRequested) toast.error(errorText(error));
    } finally {
      if (runs.get(store.id) === run) runs.delete(store.id);
      setLocalTarget(null);
      setNote(null);
    }
  };

  const stop = async () => {
    const run = runs.get(store.id);
    if (run) run.stopRequested = true;
    const ids = new Set([...(run?.enqueuedIds ?? []), ...active.map((j) => j.id)]);
    try {
      await Promise.all([...ids].map((id) => cancelJob(id)));
    } catch (error) {
      toast.error(errorText(error));
    }
  };

  return { running: runningTarget(localTarget, active), note, generate, stop };
}

/** The drawing in progress with its Stop, or the three drawing buttons. */
export function CoverGenerationRow(props: { generation: CoverGeneration; cover: CoverSpec; canGenerate: boolean }) {
  const t = useT();
  const { running, note } = props.generation;
  if (running)
    return (
      <div className="cover-generation row" role="status">
        <LoaderCircle className="spin" size={16} aria-hidden />
        <span className="cover-generation-note">
          {note || t('cover.drawing', { slot: t(running === 'back' ? 'cover.slotLower.back' : 'cover.slotLower.front') })}
        </span>
        <Button size="sm" variant="danger" onClick={() => void props.generation.stop()}>
          {t('cover.stop')}
        </Button>
      </div>
    );
  if (!props.canGenerate) return null;
  const buttons = drawButtons(props.cover, props.canGenerate);
  const draw = (target: DrawTarget) => void props.generation.generate(target);
  return (
    <div className="cover-generation row">
      <Button
        size="sm"
        variant="primary"
        disabled={!buttons.front.enabled}
        title={buttons.front.title ? t(buttons.front.title) : undefined}
        onClick={() => draw('front')}
      >
        <Sparkles size={14} aria-hidden />
        {t(buttons.front.label)}
      </Button>
      <Button
        size="sm"
        disabled={!buttons.back.enabled}
        title={buttons.back.title ? t(buttons.back.title) : undefined}
        onClick={() => draw('back')}
      >
        {t(buttons.back.label)}
      </Button>
      <Button size="sm" disabled={!buttons.both.enabled} onClick={() => draw('both')}>
        {t(buttons.both.label)}
      </Button>
    </div>
  );
}
