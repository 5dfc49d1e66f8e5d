// The Export tab: the interior and cover PDFs as jobs with their status cards,
// the print-rule warnings, the image-quality settings and the book ZIP.
import { leftToRight } from '../../i18n/translate';
import { useCallback, useEffect, useRef, useState } from 'react';
import { activeBookJobs, api, errorText } from '../../api/client';
import { useJobSnapshot } from '../../api/useJobs';
import { bounds, type ExportOptions } from '../../api/generated/records';
import { useT } from '../../i18n/language';
import { useToast } from '../../components/toast';
import { Button, FieldRow, Notice, NumberInput, ProgressBar, Section, Segmented, StatTile, StepSlider } from '../../components/controls';
import { ConfirmDialog } from '../../components/overlays';
import { formatBytes } from '../../lib/format';
import { openPath, revealInFolder, saveBookZipAs, savePdfAs } from '../../lib/files';
import { pagesOf, trimOf } from '../../preview/model';
import { useStoreState } from '../useStore';
import type { BookDocumentStore } from '../store';
import {
  actionBusy,
  clampDpi,
  defaultPdfName,
  defaultZipName,
  designsBadge,
  exportsLocked,
  interiorAsksFirst,
  readExportStatus,
  shownStamp,
  statusBadge,
  undrawnOf,
  type ExportAction,
  type ExportStatusRecord,
} from './exportModel';
import { EbookPanel } from './EbookPanel';
import { UndrawnNames } from './UndrawnNames';
import { ListingPanel } from '../publishing/ListingPanel';
import { PreflightList, type PageLink } from './PreflightList';
import { awayCoverSides, awayPages, coverPpi, weakPages } from './preflightModel';
import { exportWarningLines } from './exportWarnings';
import { missingLetterLines } from './letteringWords';
import { exportErrorText } from './exportRefusals';
import { storePpi } from '../../lib/printResolution';
import './tabs.css';

const fixed = (v: number | null, digits: number) => (v !== null && Number.isFinite(v) ? v.toFixed(digits) : '—');

export function ExportStatusCard(props: { record: ExportStatusRecord; kind: 'interior' | 'cover' }) {
  const t = useT();
  const toast = useToast();
  const { record, kind } = props;
  if (!record.exists) return null;
  const badge = statusBadge(record);
  const detail = [
    record.pageCount !== null ? t('export.pageCount', { count: record.pageCount }) : null,
    formatBytes(record.bytes),
    record.widthIn !== null && record.heightIn !== null
      ? t('cover.sizeIn', { width: record.widthIn.toFixed(3), height: record.heightIn.toFixed(3) })
      : null,
    record.at !== null ? shownStamp(record.at) : null,
  ].filter((x) => x !== null);
  const run = (action: () => Promise<void>) => action().catch((error) => toast.error(errorText(error)));
  return (
    <div className={`export-status status-${badge}`} data-kind={kind}>
      <div className="row">
        <span className={`badge ${badge === 'outOfDate' ? 'badge-amber' : badge === 'upToDate' ? 'badge-green' : 'badge-grey'}`}>
          {t(`export.${badge}`)}
        </span>
        <span className="hint num">{detail.join(' · ')}</span>
      </div>
      <div className="row">
        <Button size="sm" onClick={() => void run(() => openPath(record.path))}>
          {t('export.open')}
        </Button>
        <Button size="sm" onClick={() => void run(() => revealInFolder(record.path))}>
          {t('export.show')}
        </Button>
      </div>
      <div className="hint path" dir="ltr">
        {record.path}
      </div>
      {record.stale && <Notice kind="warn">{t(kind === 'interior' ? 'export.staleInterior' : 'export.staleCover')}</Notice>}
      {!record.known && <Notice>{t('export.unknownFile')}</Notice>}
    </div>
  );
}

export function ExportTab(props: { store: BookDocumentStore; onOpenPage: (link: PageLink) => void; onOpenCover?: () => void }) {
  const t = useT();
  const toast = useToast();
  const { store } = props;
  useStoreState(store);
  useJobSnapshot();
  const [local, setLocal] = useState<ExportAction | null>(null);
  const [status, setStatus] = useState<[ExportStatusRecord, ExportStatusRecord] | null>(null);
  const [asking, setAsking] = useState<{ withLocation: boolean } | null>(null);
  const book = store.project;
  const id = store.id;
  const revision = store.revision;

  // Answers for an earlier book or revision are dropped.
  const latest = useRef('');
  const loadStatus = useCallback(async () => {
    const key = `${id}#${store.revision}`;
    latest.current = key;
    try {
      const answer = readExportStatus(await api.exportStatus(id));
      if (latest.current === key) setStatus(answer);
    } catch {
      if (latest.current === key) setStatus(null);
    }
  }, [id, store]);
  useEffect(() => void loadStatus(), [loadStatus, revision]);

  if (!book) return null;
  const active = activeBookJobs(id);
  const locked = exportsLocked(local, active);
  const pages = pagesOf(book);
  const undrawn = undrawnOf(book);
  const geometry = store.geometry;
  const coverFacts = geometry?.cover ?? null;
  const weak = weakPages(geometry);
  const frontPpi = coverPpi(geometry, 'front');
  const frontWeak = frontPpi !== null && frontPpi < storePpi;
  const cover = book.cover;
  const hasFront = Boolean(cover.front);
  const frontAway = hasFront && awayCoverSides(geometry).has('front');
  // Lettering in a face without its letters prints without them: the Cover tab warns of it, so does this one.
  const lettersMissing = missingLetterLines(geometry?.coverTexts, t);
  const trim = trimOf(book);
  const options = book.export;
  const encoding = options.interiorEncoding;
  const maxDpi = options.maxDpi;
  const setOption = (change: (o: ExportOptions) => void) =>
    store.patch((d) => {
      const o = { ...d.export };
      change(o);
      d.export = o;
    });
  const interiorJob = active.find((j) => j.command === 'export_interior');
  // A refusal that lists pages names them as the book does.
  const pageNames = pages.map((p) => p.name);
  const failed = (error: unknown) => toast.error(exportErrorText(error, t, pageNames));

  const exportPdf = async (kind: 'interior' | 'cover', withLocation: boolean, skipUndrawn: boolean) => {
    if (kind === 'interior' && !skipUndrawn && interiorAsksFirst(undrawn)) {
      setAsking({ withLocation });
      return;
    }
    setLocal(kind);
    try {
      await store.flush();
      let outPath: string | null = null;
      if (withLocation) {
        outPath = await savePdfAs(defaultPdfName(book.name, id, kind));
        if (!outPath) return;
      }
      const result = kind === 'interior' ? await api.exportInterior(id, outPath, skipUndrawn) : await api.exportCover(id, outPath);
      void loadStatus();
      const size = formatBytes(result.bytes);
      toast.ok(t(kind === 'interior' ? 'export.interiorWritten' : 'export.coverWritten', { count: result.pageCount, size }));
      const names = new Map(pages.map((p) => [p.id, p.name]));
      for (const line of exportWarningLines(result, names, t)) toast.warn(line.text);
    } catch (error) {
      failed(error);
    } finally {
      setLocal(null);
    }
  };

  const exportPng = async () => {
    setLocal('png');
    try {
      await store.flush();
      const path = await api.exportCoverPng(id, null);
      toast.ok(t('export.coverPngWritten', { path: leftToRight(path) }));
    } catch (error) {
      failed(error);
    } finally {
      setLocal(null);
    }
  };

  const exportZip = async () => {
    setLocal('zip');
    try {
      await store.flush();
      const path = await saveBookZipAs(defaultZipName(book.name, id));
      if (!path) return;
      const written = await api.exportBookZip(id, path);
      toast.ok(t('export.zipSaved', { path: leftToRight(written) }));
    } catch (error) {
      failed(error);
    } finally {
      setLocal(null);
    }
  };

  const openFolder = async () => {
    try {
      await revealInFolder(await api.projectFolder(id));
    } catch (error) {
      toast.error(errorText(error));
    }
  };

  const interiorPages = geometry?.interiorPageCount ?? null;
  const busy = (action: ExportAction) => actionBusy(action, local, active);
  const interiorDisabled = pages.length === 0 || locked;
  const nothingDrawn = undrawn.drawn === 0;
  const away = awayPages(geometry);
  const designs = designsBadge(undrawn, weak.size, away.size);
  const coverDisabled = !hasFront || locked;
  return (
    <div className="tab-page export-tab">
      <header className="tab-header">
        <div>
          <h2>{t('export.heading')}</h2>
          <p className="hint">{t('export.subheading')}</p>
        </div>
        <div className="row">
          {designs === 'unfinished' ? (
            <span className="badge badge-amber">{t('export.designsUnfinished', { count: undrawn.undrawn })}</span>
          ) : designs === 'away' ? (
            <span className="badge badge-amber">{t('preflight.awayDesigns', { count: away.size, total: undrawn.total })}</span>
          ) : designs === 'weak' ? (
            <span className="badge badge-amber">{t('preflight.weakDesigns', { count: weak.size, total: undrawn.total })}</span>
          ) : designs === 'none' ? (
            <span className="badge badge-grey">{t('export.nothingTitle')}</span>
          ) : (
            <span className="badge badge-green">{t('export.pagesReady', { count: undrawn.total })}</span>
          )}
          {frontAway ? (
            <span className="badge badge-amber">{t('preflight.frontAway')}</span>
          ) : hasFront && lettersMissing.length > 0 ? (
            <span className="badge badge-amber">{t('export.frontLettersMissing')}</span>
          ) : hasFront && frontWeak ? (
            <span className="badge badge-amber">{t('preflight.frontWeak', { ppi: Math.round(frontPpi) })}</span>
          ) : (
            <span className={`badge ${hasFront ? 'badge-green' : 'badge-grey'}`}>
              {t(hasFront ? 'export.frontReady' : 'export.frontNeeded')}
            </span>
          )}
        </div>
      </header>

      <PreflightList report={geometry} lettering={lettersMissing} pages={pages} onOpenPage={props.onOpenPage} />

      <section className="export-region" aria-label={t('export.paperbackFiles')}>
        <h3>{t('export.paperback')}</h3>
        <p className="hint">{t('export.paperbackHint')}</p>
        <div className="two-cards">
          <Section title={t('export.interiorPdf')} hint={t('export.interiorHint')}>
            <div className="stat-row">
              <StatTile label={t('export.designs')} value={undrawn.total} />
              <StatTile label={t('export.pdfPages')} value={interiorPages ?? 0} emphasis />
              <StatTile label={t('export.pageSize')} value={t('cover.sizeIn', { width: trim.width, height: trim.height })} />
            </div>
            <div className="row">
              <Button
                variant="primary"
                disabled={interiorDisabled}
                busy={busy('interior')}
                onClick={() => void exportPdf('interior', false, false)}
              >
                {t('export.generateInterior')}
              </Button>
              <Button disabled={interiorDisabled} onClick={() => void exportPdf('interior', true, false)}>
                {t('export.saveAs')}
              </Button>
            </div>
            {interiorJob && busy('interior') && (
              <ProgressBar done={interiorJob.done ?? 0} total={interiorJob.total ?? 0} label={interiorJob.note ?? undefined} />
            )}
            {status && <ExportStatusCard record={status[0]} kind="interior" />}
          </Section>
          <Section title={t('export.coverPdf')} hint={t('export.coverHint')}>
            <div className="stat-row">
              <StatTile
                label={t('export.coverSize')}
                value={
                  coverFacts && coverFacts.widthIn !== null && coverFacts.heightIn !== null
                    ? t('cover.sizeIn', { width: fixed(coverFacts.widthIn, 3), height: fixed(coverFacts.heightIn, 3) })
                    : '—'
                }
                emphasis
              />
              <StatTile
                label={t('export.spine')}
                value={coverFacts && coverFacts.spineIn !== null ? t('cover.inches', { value: fixed(coverFacts.spineIn, 3) }) : '—'}
              />
              <StatTile label={t('export.type')} value={t(cover.layout === 'full-wrap' ? 'cover.fullWrap' : 'cover.frontOnly')} />
            </div>
            <div className="row">
              <Button variant="primary" disabled={coverDisabled} busy={busy('cover')} onClick={() => void exportPdf('cover', false, false)}>
                {t('export.generateCover')}
              </Button>
              <Button disabled={coverDisabled} onClick={() => void exportPdf('cover', true, false)}>
                {t('export.saveAs')}
              </Button>
              <Button size="sm" disabled={coverDisabled} busy={busy('png')} title={t('export.pngTitle')} onClick={() => void exportPng()}>
                PNG
              </Button>
            </div>
            {!hasFront && <Notice>{t('export.chooseFrontFirst')}</Notice>}
            {status && <ExportStatusCard record={status[1]} kind="cover" />}
          </Section>
        </div>
      </section>

      <details className="card disclosure">
        <summary>
          {t('export.imageQuality')}{' '}
          <span className="hint">
            {encoding === 'jpeg' ? 'JPEG' : t('export.lossless')} / {maxDpi} DPI
          </span>
        </summary>
        <p className="hint">{t('export.qualityHint')}</p>
        <FieldRow label={t('export.interiorEncoding')}>
          <Segmented
            value={encoding}
            onChange={(v) => setOption((o) => void (o.interiorEncoding = v))}
            options={[
              { value: 'lossless', label: t('export.lossless'), title: t('export.losslessTitle') },
              { value: 'jpeg', label: 'JPEG', title: t('export.jpegTitle') },
            ]}
          />
        </FieldRow>
        <FieldRow label={t('export.resolutionCap')} hint={t('export.resolutionCapHint')}>
          <NumberInput
            value={maxDpi}
            min={bounds.ExportOptions.maxDpi.min}
            max={bounds.ExportOptions.maxDpi.max}
            suffix="DPI"
            ariaLabel={t('export.resolutionCap')}
            onChange={(v) => v !== null && setOption((o) => void (o.maxDpi = clampDpi(v)))}
          />
        </FieldRow>
        {encoding === 'jpeg' && (
          <StepSlider
            label={t('export.interiorJpegQuality')}
            value={options.jpegQuality}
            min={40}
            max={100}
            step={1}
            onChange={(v) => setOption((o) => void (o.jpegQuality = Math.round(v)))}
          />
        )}
        <StepSlider
          label={t('export.coverJpegQuality')}
          hint={t('export.coverJpegHint')}
          value={options.coverJpegQuality}
          min={60}
          max={100}
          step={1}
          onChange={(v) => setOption((o) => void (o.coverJpegQuality = Math.round(v)))}
        />
      </details>

      <EbookPanel store={store} tabBusy={local !== null} />

      <ListingPanel store={store} onOpenCover={props.onOpenCover} />

      <Section title={t('export.backupTitle')} hint={t('export.backupHint')}>
        <div className="row">
          <Button disabled={locked} busy={busy('zip')} onClick={() => void exportZip()}>
            {t('export.exportZip')}
          </Button>
          <Button onClick={() => void openFolder()}>{t('export.openFolder')}</Button>
        </div>
      </Section>

      {/* With no page drawn there is nothing to leave out and nothing to export: the question only says so. */}
      <ConfirmDialog
        open={asking !== null}
        title={t(nothingDrawn ? 'export.nothingTitle' : 'export.skipTitle')}
        confirmLabel={nothingDrawn ? undefined : t('export.exportPages', { count: undrawn.kept })}
        onCancel={() => setAsking(null)}
        onConfirm={
          nothingDrawn
            ? undefined
            : () => {
                const withLocation = asking?.withLocation ?? false;
                setAsking(null);
                void exportPdf('interior', withLocation, true);
              }
        }
      >
        {nothingDrawn ? (
          <p>{t('export.nothingDrawn', { count: undrawn.total })}</p>
        ) : (
          <p>
            <strong>{t('export.skipCount', { count: undrawn.total, undrawn: undrawn.undrawn, total: undrawn.total })}</strong>{' '}
            {t('export.skipBody', { count: undrawn.undrawn, drawn: undrawn.drawn })}
          </p>
        )}
        <UndrawnNames undrawn={undrawn} />
        {!nothingDrawn && <Notice kind="warn">{t('export.proofWarning', { count: interiorPages ?? pages.length })}</Notice>}
      </ConfirmDialog>
    </div>
  );
}
