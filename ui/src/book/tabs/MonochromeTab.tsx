// The Monochrome tab: the art mode, the queue that traces every page needing
// it as background jobs, the tracing settings of the book or of one page, and a
// live preview of one page's trace beside its original.
import { useEffect, useRef, useState } from 'react';
import { api, errorText } from '../../api/client';
import { useT } from '../../i18n/language';
import { isolated, joinNames } from '../../i18n/translate';
import { useToast } from '../../components/toast';
import { Button, EmptyState, FieldRow, Notice, ProgressBar, Section, Segmented, Select, StatTile } from '../../components/controls';
import { pagesOf } from '../../preview/model';
import { useStoreState } from '../useStore';
import type { BookDocumentStore } from '../store';
import { traceSets } from './monoModel';
import { TracePreviewPane } from './TracePreviewPane';
import { TracingSettings } from './TracingSettings';
import { useTraceQueue } from './useTraceQueue';
import './tabs.css';

export function MonochromeTab(props: { store: BookDocumentStore }) {
  const t = useT();
  const toast = useToast();
  const { store } = props;
  useStoreState(store);
  const queue = useTraceQueue(store);
  const [chosen, setChosen] = useState<string | null>(null);
  const [figures, setFigures] = useState<Record<string, number> | null>(null);
  const autoStarted = useRef(false);
  const book = store.project;
  const sets = traceSets(book);
  const artMode = book?.artMode;
  const toTrace = sets.toTrace.length;
  // The queue knows the running job's page by its id; the bar names the page.
  const tracedName = pagesOf(book)
    .find((p) => p.id === queue.current)
    ?.name.trim();

  const { running, start } = queue;
  useEffect(() => {
    if (artMode !== 'monochrome' || toTrace === 0 || running || autoStarted.current) return;
    autoStarted.current = true;
    void start();
  }, [artMode, toTrace, running, start]);

  if (!book) return null;
  const pages = pagesOf(book);
  const page = sets.traceable.find((p) => p.id === chosen) ?? sets.traceable[0] ?? null;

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
          {sets.empty.length > 0 && (
            <Notice kind="warn">
              {t('preflight.emptyTrace', { count: sets.empty.length })}{' '}
              {joinNames(
                sets.empty.map((p) => isolated(p.name)),
                t,
              )}
            </Notice>
          )}
          {queue.running ? (
            <div className="row">
              <ProgressBar done={queue.done} total={queue.total} label={tracedName ? isolated(tracedName) : t('mono.tracing')} />
              <Button size="sm" onClick={() => void queue.stop()}>
                {t('mono.stop')}
              </Button>
            </div>
          ) : (
            <Button variant="primary" disabled={toTrace === 0} onClick={() => void queue.start()}>
              {toTrace > 0 ? t('mono.traceCount', { count: toTrace }) : t(sets.empty.length > 0 ? 'mono.allTraced' : 'mono.upToDate')}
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

        <TracingSettings store={store} book={book} page={page} />
      </div>

      <Section
        title={t('mono.preview')}
        hint={t('mono.previewHint')}
        right={
          page && (
            <Select
              value={page.id}
              ariaLabel={t('mono.preview')}
              options={sets.traceable.map((p) => ({ value: p.id, label: `${pages.indexOf(p) + 1}. ${isolated(p.name)}` }))}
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
