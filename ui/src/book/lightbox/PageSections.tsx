// The lightbox's page title, drawing checks, status and tools, print target and
// remove confirmation.
import type { ReactNode } from 'react';
import { Copy, FileImage, Trash2 } from 'lucide-react';
import type { ComposedPrompt } from '../../api/commands';
import type { Project } from '../../api/types';
import { useT } from '../../i18n/language';
import type { MessageKey } from '../../i18n/en';
import { Button, Segmented, TextArea } from '../../components/controls';
import { ConfirmDialog } from '../../components/overlays';
import type { Page, PageStatus } from '../../preview/model';
import { drawingChecks, pageArtFit, pageArtInk, removeTexts } from './art';
import { printResolution } from '../../lib/printResolution';
import { printsEmpty } from '../pages';
import { isolated } from '../../i18n/translate';

export function PageTitleSection(props: { book: Project; page: Page; onChange: (title: string) => void }) {
  const t = useT();
  const styles = props.book.textStyles;
  const noStyles = !Array.isArray(styles) || styles.length === 0;
  const title = typeof props.page.title === 'string' ? props.page.title : '';
  return (
    <section className="page-title-section">
      <div className="row">
        <h3>{t('lightbox.pageTitle')}</h3>
        <span className="hint">{t('lightbox.pageTitlePlaced')}</span>
      </div>
      {noStyles && <p className="hint amber">{t('lightbox.pageTitleNoFont')}</p>}
      <TextArea
        rows={2}
        value={title}
        ariaLabel={t('lightbox.pageTitle')}
        placeholder={t('lightbox.pageTitlePlaceholder')}
        onChange={props.onChange}
      />
      <p className="hint">{t('lightbox.pageTitleHint')}</p>
    </section>
  );
}

export function DrawingChecksLine(props: { composed: ComposedPrompt | null; page: Page }) {
  const t = useT();
  const checks = drawingChecks(props.composed, props.page);
  if (!checks) return null;
  return (
    <p className="hint drawing-checks" title={t('lightbox.drawingChecksTitle')}>
      {t('lightbox.drawingChecks', { list: checks.list })}
      {checks.guessed && ` ${t('lightbox.drawingChecksGuessed')}`}
      {checks.complexity && ` · ${checks.complexity}`}
    </p>
  );
}

const statusTitles: Record<PageStatus, MessageKey> = {
  unreviewed: 'lightbox.statusUnreviewedTitle',
  done: 'lightbox.statusDoneTitle',
  'needs-refinement': 'lightbox.statusNeedsWorkTitle',
};

export function StatusTools(props: {
  page: Page;
  locked: boolean;
  duplicating: boolean;
  replacing: boolean;
  edit: ReactNode;
  onStatus: (status: PageStatus) => void;
  onDuplicate: () => void;
  onReplace: () => void;
  onRemove: () => void;
}) {
  const t = useT();
  return (
    <section className="status-tools stack-tight">
      <Segmented
        value={props.page.status ?? 'unreviewed'}
        onChange={(v) => props.onStatus(v as PageStatus)}
        options={(Object.keys(statusTitles) as PageStatus[]).map((s) => ({
          value: s,
          label: t(`status.${s}`),
          title: t(statusTitles[s]),
        }))}
      />
      <div className="row lightbox-tools">
        {props.edit}
        <Button size="sm" busy={props.duplicating} disabled={props.locked} title={t('lightbox.duplicateTitle')} onClick={props.onDuplicate}>
          <Copy size={14} aria-hidden />
          {t('pages.duplicate')}
        </Button>
        <Button size="sm" busy={props.replacing} disabled={props.locked} title={t('lightbox.replaceTitle')} onClick={props.onReplace}>
          <FileImage size={14} aria-hidden />
          {t('lightbox.replace')}
        </Button>
        <Button
          size="sm"
          variant="ghost"
          disabled={props.locked}
          title={t('lightbox.removeTitle')}
          ariaLabel={t('lightbox.removeTitle')}
          onClick={props.onRemove}
        >
          <Trash2 size={14} aria-hidden />
        </Button>
      </div>
    </section>
  );
}

/** The page's print size and its picture's print resolution; a picture that is away has none, and it says so. */
export function PrintTarget(props: { book: Project; composed: ComposedPrompt; page: Page; away?: boolean }) {
  const t = useT();
  const { book, composed, page } = props;
  const frame = composed.target === 'frame';
  const fit = pageArtFit(composed.target, (page.title ?? '').trim() !== '');
  const inches = { width: (composed.widthIn ?? 0).toFixed(2), height: (composed.heightIn ?? 0).toFixed(2) };
  const metrics = page.metrics;
  // A page that prints empty has no resolution worth telling: what matters is the switch that fixes it.
  const empty = printsEmpty(book, page);
  const resolution =
    !empty && !props.away && page.file && metrics
      ? printResolution(metrics.width, metrics.height, composed.widthIn ?? 0, composed.heightIn ?? 0, fit, pageArtInk(book, page))
      : null;
  return (
    <section className="print-target">
      <p className="hint">
        {t(frame ? 'lightbox.targetFrame' : 'lightbox.targetLive', inches)}
        {' · '}
        {t('lightbox.targetPixels', { width: composed.widthPx, height: composed.heightPx })}
        {composed.empty && (
          <>
            {' · '}
            <span className="amber">{t('lightbox.noSubject')}</span>
          </>
        )}
      </p>
      {props.away && <p className="hint picture-away amber">{t('preflight.pictureAwayTitle')}</p>}
      {empty && <p className="hint prints-empty amber">{t('lightbox.printsEmpty', { switch: t('lightbox.traceLabel') })}</p>}
      {resolution && (
        <p className={`hint prints-at${resolution.note === 'low' ? ' amber' : ''}`}>
          {t('lightbox.printsAt', { dpi: resolution.dpi })}
          {resolution.note === 'low' && ` · ${t('lightbox.lowResolution')}`}
          {resolution.note === 'upscaled' && ` · ${t('lightbox.upscaled')}`}
        </p>
      )}
    </section>
  );
}

export function RemoveConfirm(props: {
  open: boolean;
  name: string;
  returnsBlank: boolean;
  hasBack: boolean;
  onCancel: () => void;
  onConfirm: () => void;
}) {
  const t = useT();
  const texts = removeTexts(props.returnsBlank, props.hasBack);
  return (
    <ConfirmDialog
      open={props.open}
      title={t(texts.title, { name: isolated(props.name) })}
      confirmLabel={t(texts.confirm)}
      danger={!props.returnsBlank}
      onCancel={props.onCancel}
      onConfirm={props.onConfirm}
    >
      <p>{t('lightbox.removeBody')}</p>
      <p>{t(texts.note)}</p>
    </ConfirmDialog>
  );
}
