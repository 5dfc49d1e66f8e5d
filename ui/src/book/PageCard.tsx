// One design in the pages grid: its preview (a small picture from the back end,
// fetched once the card is on screen), badges, status and name.
import { useEffect, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { Check, ClipboardPaste, Copy, Frame, Trash2 } from 'lucide-react';
import { copyText } from '../lib/files';
import { useToast } from '../components/toast';
import type { Project } from '../api/types';
import { useT } from '../i18n/language';
import type { MessageKey } from '../i18n/en';
import { withoutDirectionControls } from '../i18n/translate';
import { Button } from '../components/controls';
import { effectiveBorder, pageSide } from '../preview/geometry';
import { borderOf, isDrawn, pagesOf, pdfOf, type Page, type PageStatus } from '../preview/model';
import { PagePreview } from '../preview/PagePreview';
import { artVersion, thumbnailSize, usePageThumbnail, type PicturesMap } from '../preview/support';
import { isStaleOutline, traceKeptLittle, traceKeptNothing } from './pages';
import { pictureAway, previewFor, showsTraced } from './pageView';
import type { BookDocumentStore } from './store';
import type { EditWatchHandle } from './lightbox/OutsideEdit';
import { CardEditButton, CardPromptCopy, EarlierDrawingsButton, EarlierDrawingsStrip } from './card/CardTools';
import { ExplainedBadge } from './card/ExplainedBadge';
import { weakPages } from './tabs/preflightModel';
import { resolutionNote } from '../lib/printResolution';

type BadgeKey = 'Framed' | 'Stale' | 'Mono' | 'EmptyTrace' | 'ThinTrace' | 'Original' | 'Back' | 'FullInk' | 'NoBlank';

/** The badges whose explanation says what to do next: they take the focus and show it. */
const explainedBadges: ReadonlySet<BadgeKey> = new Set(['EmptyTrace', 'ThinTrace']);

export interface Badge {
  key: BadgeKey;
  label: MessageKey;
  title: MessageKey;
  tone: 'plain' | 'ok' | 'warn';
}

const nextStatus: Record<PageStatus, PageStatus> = { unreviewed: 'done', done: 'needs-refinement', 'needs-refinement': 'unreviewed' };

/** The badges of a design card as message keys, in their order. */
export function pageBadges(book: Project, page: Page, index: number): Badge[] {
  const out: Badge[] = [];
  const pages = pagesOf(book);
  const pdf = pdfOf(book);
  const badge = (key: Exclude<BadgeKey, 'Framed'>, tone: Badge['tone'] = 'plain') =>
    out.push({ key, label: `pages.badge${key}`, title: `pages.badge${key}Title`, tone });
  // The frame shows as an icon: its label is the title.
  if (effectiveBorder(borderOf(book), page).enabled)
    out.push({ key: 'Framed', label: 'pages.badgeFramedTitle', title: 'pages.badgeFramedTitle', tone: 'plain' });
  if (page.monoProcessed) {
    if (isStaleOutline(book, page)) badge('Stale', 'warn');
    else badge('Mono', 'ok');
    if (traceKeptNothing(page.metrics)) badge('EmptyTrace', 'warn');
    else if (traceKeptLittle(page.metrics)) badge('ThinTrace', 'warn');
    // The back end marks a trace that kept little of the drawing, or put a colour picture's colour areas under
    // the tint: named as little kept too, saying why for a colour picture.
    else if (page.monoColourScreened && !page.metrics?.hasColor) badge('ThinTrace', 'warn');
    else if (page.monoColourScreened)
      out.push({ key: 'ThinTrace', label: 'pages.badgeThinTrace', title: 'pages.badgeColourScreenedTitle', tone: 'warn' });
  } else if (book.artMode === 'monochrome' && page.monoSkip) badge('Original');
  if (page.backOf) badge('Back');
  if (page.inkDarknessSkip && book.artMode !== 'color' && typeof book.inkDarkness === 'number' && book.inkDarkness < 100) badge('FullInk');
  const hasBack = pages.some((p) => p.backOf === page.id);
  if (pdf.blankPageBetween && page.skipBlankAfter && !page.backOf && !hasBack && index < pages.length - 1) badge('NoBlank');
  return out;
}

export function PageCard(props: {
  store: BookDocumentStore;
  book: Project;
  page: Page;
  index: number;
  pictures: PicturesMap;
  stack: boolean;
  cardWidth: number;
  selected: boolean;
  drawing: boolean;
  confirming: boolean;
  handle: ReactNode;
  badges: Badge[];
  editWatch: EditWatchHandle;
  onToggle: () => void;
  onOpen: () => void;
  onRename: (name: string) => void;
  onStatus: (status: PageStatus) => void;
  onRemove: () => void;
  onPaste: () => void;
}) {
  const t = useT();
  const toast = useToast();
  const [copied, setCopied] = useState(false);
  const [historyOpen, setHistoryOpen] = useState(false);
  const copySubject = async () => {
    const prompt = (props.page.prompt ?? '').trim();
    if (!prompt) {
      toast.warn(t('pages.noPrompt'));
      return;
    }
    try {
      await copyText(props.page.prompt ?? '');
      setCopied(true);
      setTimeout(() => setCopied(false), 1400);
    } catch {
      toast.error(t('common.couldNotCopy'));
    }
  };
  const { book, page, index } = props;
  const ref = useRef<HTMLDivElement>(null);
  const [visible, setVisible] = useState(false);
  useEffect(() => {
    const el = ref.current;
    if (!el || visible) return;
    const observer = new IntersectionObserver((entries) => entries.some((e) => e.isIntersecting) && setVisible(true), {
      rootMargin: '400px',
    });
    observer.observe(el);
    return () => observer.disconnect();
  }, [visible]);
  const traced = showsTraced(book, page, props.pictures);
  // A picture that is away is not asked for; once the report says it is back, the changed version asks again.
  const away = pictureAway(props.store.geometry, page.id);
  const thumb = usePageThumbnail(
    props.store.id,
    page.id,
    page.file,
    thumbnailSize(props.cardWidth),
    visible && !traced && !away,
    `${artVersion(page)}${away ? '|away' : ''}`,
  );
  const preview = previewFor(book, index, props.store.geometry, props.pictures, traced ? undefined : thumb);
  const status = page.status ?? 'unreviewed';
  const side = pageSide(book, index);
  const drawn = isDrawn(page);
  const earlier = page.history?.length ?? 0;
  const editingElsewhere = props.editWatch.watching.includes(page.id);
  const ppi = weakPages(props.store.geometry).get(page.id);
  return (
    <div ref={ref} className={`page-card status-${status}${props.selected ? ' selected' : ''}${drawn ? '' : ' undrawn'}`}>
      <div className="card-top">
        <input
          type="checkbox"
          aria-label={t('pages.selectForBatch')}
          title={t('pages.selectForBatch')}
          checked={props.selected}
          onChange={props.onToggle}
        />
        <span className="num">{index + 1}</span>
      </div>
      <div className="card-stage">
        <button
          type="button"
          className={`preview-button${props.stack ? ' roomy' : ''}`}
          aria-label={t('pages.openFullSize')}
          title={t('pages.openFullSize')}
          onClick={props.onOpen}
        >
          {visible ? (
            <PagePreview {...preview} />
          ) : (
            <div className="page-placeholder" style={{ aspectRatio: `${preview.trim.width} / ${preview.trim.height}` }} />
          )}
        </button>
        {!drawn && !props.drawing && (
          <span className="not-drawn-mark">
            <span>{t('pages.notDrawn')}</span>
          </span>
        )}
        {drawn && away && !props.drawing && (
          <span className="not-drawn-mark picture-away-mark" title={t('preflight.pictureAwayTitle')}>
            <span>{t('preflight.pictureAway')}</span>
          </span>
        )}
        {props.drawing && <span className="card-overlay">{t('pages.drawing')}</span>}
        {editingElsewhere && <span className="card-overlay passive">{t('pages.editingElsewhere')}</span>}
        <div className="hover-bar">
          <button
            type="button"
            className="icon-btn"
            aria-label={t('pages.copySubjectTitle')}
            title={t('pages.copySubjectTitle')}
            onClick={() => void copySubject()}
          >
            {copied ? <Check size={14} aria-hidden /> : <Copy size={14} aria-hidden />}
          </button>
          <CardPromptCopy bookId={props.store.id} pageId={page.id} />
        </div>
      </div>
      {/* Below the picture, not over it: nothing covers the art, its page number or each other. */}
      <div className="card-meta">
        <div className="badges">
          {props.badges.map((b) =>
            explainedBadges.has(b.key) ? (
              <ExplainedBadge key={b.key} label={b.label} title={b.title} tone={b.tone} />
            ) : (
              <span key={b.key} className={`badge badge-${b.tone}`} title={t(b.title)}>
                {b.key === 'Framed' ? <Frame size={12} aria-label={t(b.title)} /> : t(b.label)}
              </span>
            ),
          )}
          {ppi !== undefined && (
            <span
              className={`badge ppi-chip ${resolutionNote(ppi) === 'low' ? 'badge-low' : 'badge-warn'}`}
              title={t('preflight.chipTitle', { ppi: Math.round(ppi) })}
            >
              {t('preflight.chip', { ppi: Math.round(ppi) })}
            </span>
          )}
        </div>
        <span className="side-chip">
          {status === 'unreviewed' ? (
            t(side === 'right' ? 'pages.recto' : 'pages.verso')
          ) : (
            <span className={`status-chip chip-${status}`}>{t(`status.${status}`)}</span>
          )}
        </span>
      </div>
      {historyOpen && earlier > 0 && <EarlierDrawingsStrip store={props.store} page={page} />}
      <PageNameField name={page.name} label={t('pages.pageName')} onRename={props.onRename} />
      <div className="card-bar">
        {props.handle}
        <span className="grow" />
        {earlier > 0 && <EarlierDrawingsButton count={earlier} open={historyOpen} onToggle={() => setHistoryOpen(!historyOpen)} />}
        {drawn && (
          <button
            type="button"
            className={`status-button chip-${status}`}
            aria-label={t(`status.${status}`)}
            title={t('pages.statusCycle', { status: t(`status.${status}`), next: t(`status.${nextStatus[status]}`) })}
            onClick={() => props.onStatus(nextStatus[status])}
          >
            <span className="dot" aria-hidden />
          </button>
        )}
        {drawn && <CardEditButton watch={props.editWatch} pageId={page.id} />}
        <CardPromptCopy bookId={props.store.id} pageId={page.id} inBar />
        <Button
          size="sm"
          variant="ghost"
          ariaLabel={t('pages.pastePicture')}
          title={t('pages.pasteClipboardTitle')}
          onClick={props.onPaste}
        >
          <ClipboardPaste size={14} aria-hidden />
        </Button>
        <Button
          size="sm"
          variant={props.confirming ? 'danger' : 'ghost'}
          ariaLabel={props.confirming ? t('pages.confirmRemove') : t('pages.removePage')}
          title={t('pages.removePage')}
          onClick={props.onRemove}
        >
          <Trash2 size={14} aria-hidden />
          {props.confirming && t('pages.confirmRemove')}
        </Button>
      </div>
    </div>
  );
}

/**
 * The page's name on a row of its own, wrapped onto as many lines as it needs so the whole name
 * shows (a field of one line cut "Giraffe at the waterhole 03" to its start). A name has no line
 * breaks: Enter inserts none and pasted ones become spaces. Nor does it keep a pasted direction
 * control, which the book would refuse.
 */
function PageNameField(props: { name: string; label: string; onRename: (name: string) => void }) {
  const ref = useRef<HTMLTextAreaElement>(null);
  useLayoutEffect(() => {
    const field = ref.current;
    if (!field) return;
    const fit = () => {
      field.style.height = 'auto';
      field.style.height = `${field.scrollHeight + field.offsetHeight - field.clientHeight}px`;
    };
    fit();
    // A narrower card wraps the name again; only a change of width refits, so the refit's own
    // change of height never calls it back.
    let width = field.clientWidth;
    const observer = new ResizeObserver(() => {
      if (field.clientWidth === width) return;
      width = field.clientWidth;
      fit();
    });
    observer.observe(field);
    return () => observer.disconnect();
  }, [props.name]);
  return (
    <textarea
      ref={ref}
      rows={1}
      className="input page-name"
      aria-label={props.label}
      title={props.name}
      dir="auto"
      value={props.name}
      onKeyDown={(e) => {
        if (e.key === 'Enter') e.preventDefault();
      }}
      onChange={(e) => props.onRename(withoutDirectionControls(e.target.value.replace(/[\r\n]+/g, ' ')))}
    />
  );
}
