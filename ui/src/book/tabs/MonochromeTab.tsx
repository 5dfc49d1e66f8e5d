// The Monochrome tab: the art mode, the queue that traces every page needing
// it as background jobs, the tracing settings of the book or of one page, and a
// live preview of one page's trace beside its original.
import { useCallback, useEffect, useRef, useState } from 'react';
import { activeBookJobs, api, cancelJob, enqueueJobs, errorText, waitForJob } from '../../api/client';
import { useJobSnapshot } from '../../api/useJobs';
import type { Project } from '../../api/types';
import { useT } from '../../i18n/language';
import { useToast } from '../../components/toast';
import {
  Button,
  ColourField,
  EmptyState,
  FieldRow,
  Notice,
  ProgressBar,
  Section,
  Segmented,
  Select,
  StatTile,
  StepSlider,
  Switch,
} from '../../components/controls';
import { pagesOf, type Page } from '../../preview/model';
import { monoPreviewKey } from '../../preview/keys';
import { pagePicturesKey, useDebouncedValue, usePagePictures, useRenderedPreview } from '../../preview/support';
import { useStoreState } from '../useStore';
import type { BookDocumentStore } from '../store';
import {
  dotSizeShown,
  dotSizeStored,
  dotSpacingShown,
  dotSpacingStored,
  effectiveMono,
  speckleShown,
  speckleStored,
  traceSets,
  type MonoOptions,
} from './monoModel';
import './tabs.css';

const traceCommand = 'process_monochrome_page';

interface QueueRun {
  running: boolean;
  done: number;
  total: number;
  failures: string[];
}

function useTraceQueue(store: BookDocumentStore) {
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

export function MonochromeTab(props: { store: BookDocumentStore }) {
  const t = useT();
  const toast = useToast();
  const { store } = props;
  useStoreState(store);
  const queue = useTraceQueue(store);
  const [chosen, setChosen] = useState<string | null>(null);
  const [scope, setScope] = useState<'project' | 'page'>('project');
  const [figures, setFigures] = useState<Record<string, number> | null>(null);
  const autoStarted = useRef(false);
  const book = store.project;
  const sets = traceSets(book);
  const artMode = book?.artMode;
  const toTrace = sets.toTrace.length;

  const { running, start } = queue;
  useEffect(() => {
    if (artMode !== 'monochrome' || toTrace === 0 || running || autoStarted.current) return;
    autoStarted.current = true;
    void start();
  }, [artMode, toTrace, running, start]);

  if (!book) return null;
  const pages = pagesOf(book);
  const page = sets.traceable.find((p) => p.id === chosen) ?? sets.traceable[0] ?? null;
  const pageScope = scope === 'page' && page !== null;
  const shown = effectiveMono(book, pageScope ? page : null);
  const ownSettings = Boolean(page?.mono);

  const setMono = (change: (m: MonoOptions) => void) =>
    store.patch((d) => {
      if (pageScope && page) {
        d.pages = pagesOf(d).map((p) => {
          if (p.id !== page.id) return p;
          const mono = { ...((p.mono as MonoOptions | null) ?? (d.mono as MonoOptions | undefined) ?? {}) };
          change(mono);
          return { ...p, mono };
        });
      } else {
        const mono = { ...((d.mono as MonoOptions | undefined) ?? {}) };
        change(mono);
        d.mono = mono;
      }
    });

  const clear = async () => {
    await queue.stop();
    try {
      const answer = await api.clearMonochrome(store.id);
      await store.replace(answer);
      autoStarted.current = false;
      toast.ok(t('mono.cleared'));
    } catch (error) {
      toast.error(errorText(error));
    }
  };

  const dots = shown.pattern !== 'solid';
  const allTraced = sets.traced > 0 && toTrace === 0;
  return (
    <div className="tab-page mono-tab">
      <div className="side-column">
        <Section title={t('mono.artMode')} hint={t('mono.artModeHint')}>
          <FieldRow label={t('mono.interiorIs')}>
            <Segmented
              value={artMode === 'line-art' || artMode === 'monochrome' ? artMode : ''}
              options={[
                { value: 'line-art', label: t('artMode.line-art'), title: t('style.modeLineArtTitle') },
                { value: 'monochrome', label: t('artMode.monochrome'), title: t('mono.monochromeTitle') },
              ]}
              onChange={(mode) => {
                autoStarted.current = false;
                store.patch((d) => void (d.artMode = mode));
              }}
            />
          </FieldRow>
          <div className="stat-row">
            <StatTile label={t('mono.statPages')} value={pages.length} />
            <StatTile label={t('mono.statTraced')} value={`${sets.traced} / ${sets.traceable.length}`} emphasis={allTraced} />
            <StatTile label={t('mono.statStale')} value={sets.stale.length} emphasis={sets.stale.length > 0} />
          </div>
        </Section>

        <Section title={t('mono.queue')}>
          {!queue.running && sets.stale.length > 0 && <Notice kind="warn">{t('mono.staleWarn', { count: sets.stale.length })}</Notice>}
          {queue.running ? (
            <div className="row">
              <ProgressBar done={queue.done} total={queue.total} label={queue.current ?? t('mono.tracing')} />
              <Button size="sm" onClick={() => void queue.stop()}>
                {t('mono.stop')}
              </Button>
            </div>
          ) : (
            <Button variant="primary" disabled={toTrace === 0} onClick={() => void queue.start()}>
              {toTrace === 0 ? t('mono.upToDate') : t('mono.traceCount', { count: toTrace })}
            </Button>
          )}
          <div className="row">
            <Button size="sm" disabled={sets.traced === 0} onClick={() => void clear()}>
              {t('mono.clear')}
            </Button>
          </div>
          <p className="hint">{t('mono.queueHint')}</p>
          {!queue.running &&
            queue.failures.map((line, i) => (
              <p key={i} className="error-line">
                {line}
              </p>
            ))}
        </Section>

        <Section
          title={t('mono.tracingPanel')}
          hint={pageScope ? t('mono.pageScopeHint', { name: page?.name ?? '' }) : t('mono.projectScopeHint')}
          right={
            <Segmented
              value={scope}
              options={[
                { value: 'project', label: t('mono.scopeAll') },
                { value: 'page', label: t('mono.scopePage') },
              ]}
              onChange={(v) => setScope(v as 'project' | 'page')}
            />
          }
        >
          {pageScope && page && (
            <div className="row scope-bar">
              <span>
                <strong>{page.name}</strong> {t(ownSettings ? 'mono.ownSettings' : 'mono.followsProject')}
              </span>
              {ownSettings && (
                <Button
                  size="sm"
                  title={t('mono.resetTitle')}
                  onClick={() => store.patch((d) => void (d.pages = pagesOf(d).map((p) => (p.id === page.id ? { ...p, mono: null } : p))))}
                >
                  {t('mono.reset')}
                </Button>
              )}
            </div>
          )}
          <StepSlider
            label={t('mono.threshold')}
            hint={t('mono.thresholdHint')}
            value={Number(shown.threshold)}
            min={16}
            max={240}
            step={1}
            onChange={(v) => setMono((m) => void (m.threshold = Math.round(v)))}
          />
          <FieldRow label={t('mono.contour')}>
            <Segmented
              value={shown.strokePx === null || shown.strokePx === undefined ? 'auto' : 'set'}
              options={[
                { value: 'auto', label: t('common.auto') },
                { value: 'set', label: t('layout.set') },
              ]}
              onChange={(v) => setMono((m) => void (m.strokePx = v === 'auto' ? null : 6))}
            />
          </FieldRow>
          {shown.strokePx === null || shown.strokePx === undefined ? (
            <p className="hint">{t('mono.contourAuto')}</p>
          ) : (
            <StepSlider
              label={t('mono.contour')}
              value={Number(shown.strokePx)}
              min={2}
              max={30}
              step={1}
              suffix="px"
              onChange={(v) => setMono((m) => void (m.strokePx = v))}
            />
          )}
          <StepSlider
            label={t('mono.keepThin')}
            hint={t('mono.keepThinHint')}
            value={Number(shown.thinFactor)}
            min={0}
            max={6}
            step={0.1}
            format={(v) => v.toFixed(1)}
            onChange={(v) => setMono((m) => void (m.thinFactor = v))}
          />
          <StepSlider
            label={t('mono.speckle')}
            hint={t('mono.speckleHint')}
            value={speckleShown(Number(shown.minAreaFrac))}
            min={0}
            max={50}
            step={0.5}
            format={(v) => `${v.toFixed(1)}e-5`}
            onChange={(v) => setMono((m) => void (m.minAreaFrac = speckleStored(v)))}
          />
          <FieldRow label={t('mono.tint')} hint={t('mono.tintHint')}>
            <Switch checked={Boolean(shown.tint)} label={t('mono.tint')} onChange={(on) => setMono((m) => void (m.tint = on))} />
          </FieldRow>
          <FieldRow label={t('mono.pattern')} hint={t(dots ? 'mono.patternDotsHint' : 'mono.patternSolidHint')}>
            <Segmented
              value={dots ? 'dots' : 'solid'}
              options={[
                { value: 'dots', label: t('mono.patternDots') },
                { value: 'solid', label: t('mono.patternSolid') },
              ]}
              onChange={(v) => setMono((m) => void (m.pattern = v))}
            />
          </FieldRow>
          {dots && (
            <>
              <StepSlider
                label={t('mono.dotSpacing')}
                hint={t('mono.dotSpacingHint')}
                value={dotSpacingShown(Number(shown.dotPitch))}
                min={10}
                max={60}
                step={1}
                suffix="/in"
                onChange={(v) => setMono((m) => void (m.dotPitch = dotSpacingStored(v)))}
              />
              <StepSlider
                label={t('mono.dotSize')}
                hint={t('mono.dotSizeHint')}
                value={dotSizeShown(Number(shown.dotSize))}
                min={15}
                max={80}
                step={5}
                suffix="%"
                onChange={(v) => setMono((m) => void (m.dotSize = dotSizeStored(v)))}
              />
            </>
          )}
          <FieldRow
            label={t(dots ? 'mono.dotColour' : 'mono.fillShade')}
            hint={t(pageScope ? 'mono.colourPageHint' : 'mono.colourProjectHint')}
          >
            <ColourField
              value={String(dots ? shown.dotColor : shown.fill)}
              onChange={(c) =>
                setMono((m) => {
                  if (dots) m.dotColor = c ?? '#444444';
                  else m.fill = c ?? '#e4e4e7';
                })
              }
            />
          </FieldRow>
        </Section>
      </div>

      <Section
        title={t('mono.preview')}
        hint={t('mono.previewHint')}
        right={
          page && (
            <Select
              value={page.id}
              ariaLabel={t('mono.preview')}
              options={sets.traceable.map((p) => ({ value: p.id, label: `${pages.indexOf(p) + 1}. ${p.name}` }))}
              onChange={setChosen}
            />
          )
        }
      >
        {page ? (
          <TracePreviewPane store={store} page={page} stale={sets.stale.includes(page)} figures={figures} onFigures={setFigures} />
        ) : (
          <EmptyState title={t('mono.nothingToTrace')} hint={t('mono.nothingToTraceHint')} />
        )}
      </Section>
    </div>
  );
}

export function TracePreviewPane(props: {
  store: BookDocumentStore;
  page: Page;
  stale: boolean;
  figures: Record<string, number> | null;
  onFigures: (figures: Record<string, number>) => void;
}) {
  const t = useT();
  const { store, page, figures, onFigures } = props;
  const [side, setSide] = useState<'traced' | 'original'>('traced');
  const key = useDebouncedValue(monoPreviewKey(store.saved, page.id), 220);
  const pictures = usePagePictures(store.id, pagePicturesKey(store.project));
  const preview = useRenderedPreview(
    'mono-pane',
    async () => {
      const [url, found] = await api.monoPreview(store.id, page.id, 1100);
      onFigures(found as Record<string, number>);
      return url;
    },
    [store.id, page.id, key],
    side === 'traced',
  );
  const src = side === 'traced' ? preview.url : (pictures.get(page.id)?.art ?? null);
  const outlined = figures?.outlinedShapes ?? 0;
  const solid = figures?.solidShapes ?? 0;
  const colourable = figures?.colorableFraction;
  return (
    <div className="trace-preview">
      <div className="row">
        <Segmented
          value={side}
          options={[
            { value: 'traced', label: t('mono.sideTraced') },
            { value: 'original', label: t('mono.sideOriginal') },
          ]}
          onChange={(v) => setSide(v as 'traced' | 'original')}
        />
        {figures && <span className="hint num">{t('mono.stats', { outlined, solid, percent: ((colourable ?? 0) * 100).toFixed(1) })}</span>}
      </div>
      {props.stale && (
        <Notice kind="warn">
          {t('mono.staleBefore')} <strong>{page.name}</strong> {t('mono.staleAfter')}
        </Notice>
      )}
      {src ? (
        <img className="trace-image" src={src} alt={page.name} />
      ) : (
        <p className="hint">{side === 'traced' && preview.error ? preview.error : t('lightbox.tracing')}</p>
      )}
      {figures && solid > outlined && (
        <Notice kind="warn">
          {t('mono.tooSolidBefore')} <strong>{t('mono.keepThin')}</strong>
          {t('mono.tooSolidAfter')}
        </Notice>
      )}
      {figures && typeof colourable === 'number' && colourable < 0.005 && (
        <Notice kind="warn">
          {t('mono.nothingColourableBefore')} <strong>{t('artMode.line-art')}</strong>
          {t('mono.nothingColourableAfter')}
        </Notice>
      )}
      <p className="hint">{t('mono.contourExplain')}</p>
    </div>
  );
}
