// The ebook section of the Export tab: the pages of the Print Replica PDF, its
// export, and the front cover alone as a JPEG.
import { useEffect, useState } from 'react';
import { activeBookJobs, api, errorText } from '../../api/client';
import { useJobSnapshot } from '../../api/useJobs';
import { useT } from '../../i18n/language';
import { useToast } from '../../components/toast';
import { Button, FieldRow, Notice, ProgressBar, Section, StatTile, Switch, TextInput } from '../../components/controls';
import { ConfirmDialog } from '../../components/overlays';
import { formatBytes } from '../../lib/format';
import { bookFileSlug } from '../../lib/slug';
import { openPath, saveJpegAs, savePdfAs } from '../../lib/files';
import { pagesOf, type Page } from '../../preview/model';
import { useStoreState } from '../useStore';
import type { BookDocumentStore } from '../store';
import { defaultExcluded, ebookIncluded, ebookSelection, matchingPages, mentionsContents } from './ebookModel';
import { exportWarningLines, type ExportAnswer } from './exportWarnings';
import { exportErrorText } from './exportRefusals';
import { ebookAsksFirst, undrawnOf } from './exportModel';
import { UndrawnNames } from './UndrawnNames';

interface EbookResult {
  path: string;
  summary: string;
  answer: ExportAnswer;
}

export function EbookPanel(props: { store: BookDocumentStore; tabBusy: boolean }) {
  const t = useT();
  const toast = useToast();
  const { store } = props;
  useStoreState(store);
  useJobSnapshot();
  const [action, setAction] = useState<'pdf' | 'cover' | null>(null);
  const [search, setSearch] = useState('');
  const [result, setResult] = useState<EbookResult | null>(null);
  const [asking, setAsking] = useState(false);
  const book = store.project;
  const id = store.id;
  // A reload that brings no change keeps the result; a stored change clears it.
  const stamp = store.saved?.updatedAt;
  useEffect(() => setResult(null), [id, stamp]);
  if (!book) return null;

  const active = activeBookJobs(id);
  const pdfJob = active.find((j) => j.command === 'export_ebook_pdf');
  const coverJob = active.find((j) => j.command === 'export_ebook_cover');
  const busy = props.tabBusy || action !== null || Boolean(pdfJob) || Boolean(coverJob);
  const pages = pagesOf(book);
  const selection = ebookSelection(pages);
  const hasFront = Boolean(book.cover.front);
  const coverText = book.export.ebookCoverText;
  const pdfDisabled = busy || selection.included.length === 0 || selection.undrawn > 0;
  const undrawn = undrawnOf(book);

  const setExcluded = (decide: (page: Page) => boolean) =>
    store.patch((d) => void (d.pages = pagesOf(d).map((p) => ({ ...p, ebookExcluded: decide(p) }))));

  const run = async (kind: 'pdf' | 'cover', withLocation: boolean) => {
    // With no design drawn there is nothing to export: the question only says so, as Generate interior's does.
    if (kind === 'pdf' && ebookAsksFirst(undrawn)) {
      setAsking(true);
      return;
    }
    setAction(kind);
    setResult(null);
    try {
      await store.flush();
      let outPath: string | undefined;
      if (kind === 'cover') outPath = (await saveJpegAs(`${bookFileSlug(book.name, id)}-ebook-cover.jpg`)) ?? undefined;
      else if (withLocation) outPath = (await savePdfAs(`${bookFileSlug(book.name, id)}-ebook.pdf`)) ?? undefined;
      if ((kind === 'cover' || withLocation) && !outPath) return;
      const answer = kind === 'pdf' ? await api.exportEbookPdf(id, outPath) : await api.exportEbookCover(id, outPath);
      const size = formatBytes(answer.bytes);
      const summary =
        'pageCount' in answer
          ? t('ebook.pdfSummary', { count: answer.pageCount, size })
          : t('ebook.coverSummary', { width: answer.width, height: answer.height, size });
      setResult({ path: outPath ?? answer.path, summary, answer });
      toast.ok(t(kind === 'pdf' ? 'ebook.pdfSaved' : 'ebook.coverSaved'));
    } catch (error) {
      const names = pages.map((p) => p.name);
      toast.error(exportErrorText(error, t, names));
    } finally {
      setAction(null);
    }
  };

  const shown = matchingPages(pages, search);
  return (
    <Section title={t('ebook.title')} hint={t('ebook.hint')} right={<span className="badge badge-sky">Print Replica</span>}>
      <div className="two-cards ebook-panel">
        <div>
          <h3>{t('ebook.manuscript')}</h3>
          <div className="stat-row">
            <StatTile label={t('ebook.pages')} value={selection.included.length} emphasis />
            <StatTile label={t('ebook.excluded')} value={selection.excluded} />
          </div>
          <p className="hint">{t('ebook.omittedNote')}</p>
          <details className="disclosure">
            <summary>{t('ebook.choosePages', { selected: selection.included.length, total: pages.length })}</summary>
            <TextInput value={search} onChange={setSearch} placeholder={t('ebook.searchPlaceholder')} ariaLabel={t('ebook.searchAria')} />
            <div className="row">
              <Button size="sm" disabled={busy} onClick={() => setExcluded(defaultExcluded)}>
                {t('ebook.includeReading')}
              </Button>
              <Button size="sm" disabled={busy} onClick={() => setExcluded(() => true)}>
                {t('ebook.excludeAll')}
              </Button>
            </div>
            <ul className="ebook-pages">
              {shown.map((p) => (
                <li key={p.id}>
                  <label>
                    <input
                      type="checkbox"
                      checked={ebookIncluded(p)}
                      disabled={busy}
                      onChange={(e) => {
                        const included = e.target.checked;
                        setExcluded((q) => (q.id === p.id ? !included : !ebookIncluded(q)));
                      }}
                    />
                    <span>{p.name}</span>
                  </label>
                  {p.kind === 'blank' ? (
                    <div className="hint">{t('ebook.explicitBlank')}</div>
                  ) : p.backOf ? (
                    <div className="hint">{t('ebook.replacementBack')}</div>
                  ) : null}
                  {mentionsContents(p.name ?? '') && <div className="hint warn">{t('ebook.contentsNote')}</div>}
                </li>
              ))}
              {shown.length === 0 && <li className="hint">{t('ebook.noMatch')}</li>}
            </ul>
          </details>
          {selection.undrawn > 0 && <Notice kind="warn">{t('ebook.undrawn', { count: selection.undrawn })}</Notice>}
          <div className="row">
            <Button
              variant="primary"
              disabled={pdfDisabled}
              busy={action === 'pdf' || Boolean(pdfJob)}
              onClick={() => void run('pdf', false)}
            >
              {t('ebook.exportPdf')}
            </Button>
            <Button disabled={pdfDisabled} onClick={() => void run('pdf', true)}>
              {t('ebook.savePdfAs')}
            </Button>
          </div>
          {pdfJob && <ProgressBar done={pdfJob.done ?? 0} total={pdfJob.total ?? 0} label={pdfJob.note ?? undefined} />}
        </div>
        <div className="divided">
          <h3>{t('ebook.frontJpeg')}</h3>
          <p className="hint">{t('ebook.frontJpegHint')}</p>
          <FieldRow label={t('ebook.includeLettering')} hint={t('ebook.includeLetteringHint')}>
            <Switch
              checked={coverText}
              disabled={busy}
              label={t('ebook.includeLettering')}
              onChange={(on) => store.patch((d) => void (d.export = { ...d.export, ebookCoverText: on }))}
            />
          </FieldRow>
          <Button disabled={busy || !hasFront} busy={action === 'cover' || Boolean(coverJob)} onClick={() => void run('cover', true)}>
            {t('ebook.exportFrontJpeg')}
          </Button>
          {!hasFront && <Notice>{t('export.chooseFrontFirst')}</Notice>}
          <p className="hint">{t('ebook.kindleCreateNote')}</p>
        </div>
      </div>
      {result && (
        <div className="ebook-result">
          <div className="row">
            <span>{result.summary}</span>
            <Button size="sm" onClick={() => void openPath(result.path).catch((error: unknown) => toast.error(errorText(error)))}>
              {t('ebook.openExported')}
            </Button>
          </div>
          {exportWarningLines(result.answer, new Map(pages.map((p) => [p.id, p.name])), t).map((w, i) => (
            <Notice key={i} kind="warn">
              {w.english ? <span dir="ltr">{w.text}</span> : w.text}
            </Notice>
          ))}
        </div>
      )}
      <ConfirmDialog open={asking} title={t('export.nothingTitle')} onCancel={() => setAsking(false)}>
        <p>{t('export.nothingDrawn', { count: undrawn.total })}</p>
        <UndrawnNames undrawn={undrawn} />
      </ConfirmDialog>
    </Section>
  );
}
