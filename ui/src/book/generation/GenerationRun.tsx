// The "Generate pages" sheet and its run button: queues one drawing job per page,
// follows the batch, stops it, and shows what the book costs.
import { useEffect, useMemo, useRef, useState } from 'react';
import { LoaderCircle, Sparkles } from 'lucide-react';
import { useT } from '../../i18n/language';
import {
  activeBookJobs,
  api,
  cancelJob,
  enqueueJobs,
  errorText,
  pageBatchProgress,
  pageDrawingCommands,
  waitForJob,
} from '../../api/client';
import type { CostEstimate } from '../../api/commands';
import type { Project } from '../../api/types';
import { useJobSnapshot } from '../../api/useJobs';
import { useToast } from '../../components/toast';
import { Button, FieldRow, Notice, NumberInput, ProgressBar, Segmented, StatTile } from '../../components/controls';
import { Sheet } from '../../components/overlays';
import { formatUsd } from '../../lib/format';
import { useSettingsView } from '../../lib/settingsView';
import type { Page } from '../../preview/model';
import type { BookDocumentStore } from '../store';
import { pageCounts, type Scope, type ViewSettings } from '../pages';
import { batchState, costFigures, providerInForce, runPages, runRequests, type ImageSource } from './run';

export function GenerationRun(props: {
  store: BookDocumentStore;
  pages: readonly Page[];
  selected: readonly string[];
  view: ViewSettings;
  setView: (update: (v: ViewSettings) => ViewSettings) => void;
}) {
  const t = useT();
  const toast = useToast();
  const { store, pages, view } = props;
  const book = store.project!;
  const { settings } = useSettingsView();
  const source = ((settings?.imageSource as string | undefined) ?? 'provider') as ImageSource;
  const imageReady = settings?.imageReady === true;
  const snapshot = useJobSnapshot();
  const [open, setOpen] = useState(false);
  const [runChoice, setRunChoice] = useState<string | null>(null);
  const [following, setFollowing] = useState(false);
  const [stopAsked, setStopAsked] = useState(false);
  const stopRef = useRef(false);
  const runJobs = useRef<string[]>([]);
  const [estimate, setEstimate] = useState<CostEstimate | null>(null);

  const drawingJobs = useMemo(
    () => activeBookJobs(store.id).filter((j) => pageDrawingCommands.has(j.command)),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [snapshot.jobs, store.id],
  );
  const active = following || drawingJobs.length > 0;
  const stopping = active && (stopAsked || drawingJobs.some((j) => j.status === 'cancelling'));
  const batch = pageBatchProgress(store.id);
  const provider = providerInForce(drawingJobs, runChoice, settings?.cindralProvider as string | undefined);
  const run = runPages(pages, view.scope, view.limit, props.selected);

  useEffect(() => {
    let live = true;
    api
      .estimateBookCost(store.id)
      .then((e) => live && setEstimate(e))
      .catch(() => live && setEstimate(null));
    return () => {
      live = false;
    };
  }, [store.id, store.revision]);

  const start = async () => {
    if (run.length === 0 || active) return;
    stopRef.current = false;
    setStopAsked(false);
    setFollowing(true);
    try {
      await store.flush();
      const jobs = await enqueueJobs(runRequests(store.id, run, source, provider), false);
      runJobs.current = jobs.map((j) => j.id);
      if (stopRef.current) await Promise.allSettled(jobs.map((j) => cancelJob(j.id)));
      toast.ok(t('pages.queued', { count: jobs.length }));
      await Promise.all(
        jobs.map((job) =>
          waitForJob<Project>(job.id).then(
            (doc) => store.replace(doc),
            (e) => {
              if (!stopRef.current) toast.error(errorText(e));
            },
          ),
        ),
      );
    } catch (e) {
      toast.error(errorText(e));
    } finally {
      runJobs.current = [];
      setFollowing(false);
      setStopAsked(false);
    }
  };

  const stop = async () => {
    stopRef.current = true;
    setStopAsked(true);
    const ids = new Set([...runJobs.current, ...drawingJobs.map((j) => j.id)]);
    try {
      await Promise.all([...ids].map((id) => cancelJob(id)));
    } catch (e) {
      toast.error(errorText(e));
    }
  };

  // As the Designs tab's filter counts them.
  const needsWork = pageCounts(pages).needsWork;
  const scopeOptions: { value: Scope; label: string }[] = [
    { value: 'undrawn', label: t('pages.scopeUndrawn') },
    { value: 'needs-work', label: t('pages.showNeedsWork', { count: needsWork }) },
    { value: 'selected', label: t('pages.scopeSelected', { count: props.selected.length }) },
    { value: 'all', label: t('pages.scopeAll') },
  ];
  const state = batch ? batchState(batch, stopping) : null;
  const problems = state?.problems.map(([key, count]) => t(key, { count })).join(t('pages.listSeparator')) ?? '';
  const figures = estimate && source === 'provider' && imageReady ? costFigures(estimate, run.length) : null;
  const providerName = provider === 'gemini' ? 'Gemini' : provider === 'chatgpt' ? 'ChatGPT' : provider || t('pages.yourProvider');

  return (
    <>
      <Button size="sm" variant={active ? 'default' : 'primary'} onClick={() => setOpen(true)}>
        {active ? <LoaderCircle className="spin" size={14} aria-hidden /> : <Sparkles size={14} aria-hidden />}
        {active && batch ? t('pages.viewGeneration', { done: batch.done, total: batch.total }) : t('pages.generatePages')}
      </Button>
      <Sheet
        open={open}
        title={t('pages.generatePages')}
        description={book.name}
        onClose={() => setOpen(false)}
        footer={
          active ? (
            <Button variant="danger" busy={stopping} disabled={stopping} onClick={() => void stop()}>
              {stopping ? t('pages.stopping') : t('pages.stopGeneration')}
            </Button>
          ) : (
            <Button variant="primary" disabled={run.length === 0 || !imageReady} onClick={() => void start()}>
              {t('pages.generateCount', { count: run.length })}
            </Button>
          )
        }
      >
        <div className="stack generation-run">
          {source === 'cindral' && (
            <FieldRow label={t('pages.generateWithCindral')} hint={t('pages.providerRunHint')}>
              <Segmented
                value={provider}
                disabled={active}
                onChange={setRunChoice}
                options={[
                  { value: 'chatgpt', label: 'ChatGPT' },
                  { value: 'gemini', label: 'Gemini' },
                ]}
              />
            </FieldRow>
          )}
          <FieldRow label={t('pages.whichPages')} wide>
            <Segmented
              value={view.scope}
              onChange={(scope) => props.setView((v) => ({ ...v, scope: scope as Scope }))}
              options={scopeOptions}
            />
          </FieldRow>
          <FieldRow label={t('pages.limit')}>
            <NumberInput
              ariaLabel={t('pages.limit')}
              value={view.limit}
              nullable
              min={1}
              max={200}
              integer
              placeholder={t('pages.scopeAll')}
              onChange={(limit) => props.setView((v) => ({ ...v, limit }))}
            />
          </FieldRow>
          {!imageReady && <Notice kind="warn">{t('pages.noImageSource')}</Notice>}
          {source === 'chat-app' && <Notice>{t('pages.chatAppNotice')}</Notice>}
          {source === 'cindral' && <Notice>{t('pages.cindralNotice', { provider: providerName })}</Notice>}
          {batch && state && (
            <ProgressBar
              done={batch.done}
              total={batch.total}
              label={problems ? t('pages.batchWithProblems', { state: t(state.state), problems }) : t(state.state)}
            />
          )}
          {stopping && <p className="hint">{t('pages.stoppingHint')}</p>}
          {figures && estimate && (
            <>
              <div className="stat-grid">
                <StatTile
                  emphasis
                  label={t('pages.costSpent')}
                  value={formatUsd(figures.spent)}
                  hint={
                    estimate.imagesDrawn === 0 ? t('pages.costNothingDrawn') : t('pages.costImagesDrawn', { count: estimate.imagesDrawn })
                  }
                />
                <StatTile label={t('pages.costThisRun')} value={formatUsd(figures.thisRun)} hint={t('pages.costEstimate')} />
                <StatTile
                  label={t('pages.costLeft')}
                  value={formatUsd(figures.left)}
                  hint={t('pages.costUndrawn', { count: estimate.remaining })}
                />
                <StatTile label={t('pages.costBookTotal')} value={formatUsd(figures.bookTotal)} hint={t('pages.costSpentPlusLeft')} />
                <StatTile
                  label={t('pages.costPerPage')}
                  value={formatUsd(figures.perPage)}
                  hint={estimate.quality ? t('pages.costQuality', { quality: estimate.quality }) : undefined}
                />
                <StatTile
                  label={t('pages.costRequestedSize')}
                  value={`${estimate.width} × ${estimate.height}`}
                  hint={estimate.sizePriced ? undefined : t('pages.costSizeFree')}
                />
              </div>
              {figures.highQualityWarning && (
                <Notice kind="warn">
                  {t('pages.costHighQualityWarn', {
                    perPage: formatUsd(figures.perPage),
                    medium: formatUsd(figures.mediumTotal),
                    high: formatUsd(figures.left),
                  })}
                </Notice>
              )}
              {figures.clampedNote && <Notice>{t('pages.costClamped', { width: estimate.width, height: estimate.height })}</Notice>}
            </>
          )}
          {source === 'provider' && imageReady && <p className="hint">{t('pages.costExplain')}</p>}
        </div>
      </Sheet>
    </>
  );
}
