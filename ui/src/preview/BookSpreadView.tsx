// The interior as the reader holds it: facing pages in printed order, with the
// automatic blanks and cover placeholders, and a fullscreen viewer with zoom.
import { useEffect, useMemo, useState, type ReactNode } from 'react';
import { BookOpen, ChevronLeft, ChevronRight, Eye, EyeOff, Maximize2, Minimize2 } from 'lucide-react';
import type { Project } from '../api/types';
import { useT } from '../i18n/language';
import { useBackStep } from '../components/backStack';
import { topmostModalPanel } from '../components/modal';
import { isTypingTarget } from '../components/controls';
import { LiveAreaGuide, PagePreview } from './PagePreview';
import { pagesOf, pdfOf, trimOf, defaultBorder, type LiveBox } from './model';
import { clampSpread, interiorSlots, lastSpread, spreadNumbers, spreadOfPage } from './spreads';
import { ZoomPane } from './ZoomPane';

export function SharedBlankPreview(props: { project: Project; src: string | null; liveBox?: LiveBox | null; guides: boolean }) {
  const t = useT();
  const pdf = pdfOf(props.project);
  const page = pdf.blankReplacement?.page;
  return (
    <PagePreview
      trim={trimOf(props.project)}
      border={{ ...defaultBorder, enabled: false, pageNumbers: false }}
      background={pdf.background}
      metrics={page?.metrics}
      trimWhitespace={Boolean(pdf.trimWhitespace)}
      src={props.src}
      grayscale={Boolean(pdf.grayscaleInterior)}
      darkness={100}
      liveBox={props.liveBox}
      showLiveBox={props.guides}
      alt={t('bookView.sharedBlankAlt')}
    />
  );
}

export function BookSpreadView(props: {
  project: Project;
  renderPage: (index: number, guides: boolean) => ReactNode;
  renderBlank?: (printed: number, guides: boolean) => ReactNode;
  liveBoxRecto?: LiveBox | null;
  liveBoxVerso?: LiveBox | null;
}) {
  const t = useT();
  const { project } = props;
  const slots = useMemo(() => interiorSlots(project), [project]);
  const pages = pagesOf(project);
  const trim = trimOf(project);
  const [spread, setSpread] = useState(0);
  const [guides, setGuides] = useState(false);
  const [fullscreen, setFullscreen] = useState(false);
  const [controls, setControls] = useState(true);
  const shown = clampSpread(spread, slots.length);
  const last = lastSpread(slots.length);
  const go = (s: number) => setSpread(clampSpread(s, slots.length));
  useBackStep(fullscreen ? 'book-fullscreen' : null, () => setFullscreen(false));

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.defaultPrevented || e.altKey || e.ctrlKey || e.metaKey || e.shiftKey) return;
      const target = e.target as Element | null;
      if (isTypingTarget(e.target) || target?.closest?.('[role="dialog"], [role="alertdialog"]')) return;
      if (e.key === 'Escape' && fullscreen) {
        if (topmostModalPanel()) return;
        setFullscreen(false);
        return;
      }
      if (topmostModalPanel()) return;
      if (e.key === 'ArrowRight') go(shown + 1);
      else if (e.key === 'ArrowLeft') go(shown - 1);
      else return;
      e.preventDefault();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  });

  if (pages.length === 0) return null;
  const [left, right] = spreadNumbers(shown, slots.length);
  const numbers = [left, right].filter((n): n is number => n !== null);
  const enrolled = pdfOf(project).blankReplacement?.enabled;

  const position = (printed: number | null, where: 'left' | 'right') => {
    if (printed === null) {
      const front = where === 'left';
      return (
        <div
          className="spread-placeholder"
          style={{ aspectRatio: `${trim.width} / ${trim.height}` }}
          role="img"
          aria-label={t(front ? 'bookView.frontPlaceholder' : 'bookView.backPlaceholder')}
        >
          <BookOpen size={22} aria-hidden />
          <span>{t(front ? 'bookView.frontCover' : 'bookView.backCover')}</span>
        </div>
      );
    }
    const slot = slots[printed - 1];
    if (slot.kind === 'page') return props.renderPage(slot.index, guides);
    if (enrolled && slot.sharedArt && props.renderBlank) return props.renderBlank(printed, guides);
    return (
      <div
        className="spread-blank"
        style={{ aspectRatio: `${trim.width} / ${trim.height}` }}
        role="img"
        aria-label={t('bookView.blankPage', { page: printed })}
      >
        {guides && <LiveAreaGuide trim={trim} liveBox={printed % 2 === 1 ? props.liveBoxRecto : props.liveBoxVerso} />}
      </div>
    );
  };

  const spreadBody = (
    <div className="spread" dir="ltr">
      <div className="spread-side">{position(left, 'left')}</div>
      <div className="spread-side">{position(right, 'right')}</div>
    </div>
  );
  const aspect = (2 * trim.width) / trim.height;
  const selected = left ?? right ?? 1;
  const bar = (
    <div className={`spread-controls${fullscreen ? ' floating' : ''}`} dir="ltr">
      <button
        type="button"
        className="btn btn-sm btn-default"
        title={t('bookView.previousSpread')}
        aria-label={t('bookView.previousSpread')}
        disabled={shown <= 0}
        onClick={() => go(shown - 1)}
      >
        <ChevronLeft size={14} aria-hidden />
        <span className="wide-only">{t('lightbox.previous')}</span>
      </button>
      <select
        className="input spread-select"
        title={t('bookView.goToPage')}
        aria-label={t('bookView.bookPage')}
        value={selected}
        onChange={(e) => go(spreadOfPage(Number(e.target.value)))}
      >
        {slots.map((slot, i) => (
          <option key={i} value={i + 1}>
            {i + 1}. {slot.kind === 'page' ? pages[slot.index].name : t('pages.blankPage')}
          </option>
        ))}
      </select>
      <span className="spread-status">
        {t(numbers.length === 2 ? 'bookView.pagesOfBefore' : 'bookView.pageOfBefore')} {numbers.join('–')}{' '}
        {t('bookView.ofTotal', { total: slots.length })}
      </span>
      <label className="row spread-guides">
        <input type="checkbox" checked={guides} onChange={(e) => setGuides(e.target.checked)} />
        {t('bookView.guides')}
      </label>
      <button
        type="button"
        className="btn btn-sm btn-default"
        title={t('bookView.nextSpread')}
        aria-label={t('bookView.nextSpread')}
        disabled={shown >= last}
        onClick={() => go(shown + 1)}
      >
        <span className="wide-only">{t('lightbox.next')}</span>
        <ChevronRight size={14} aria-hidden />
      </button>
      {!fullscreen && (
        <button
          type="button"
          className="btn btn-sm btn-ghost"
          title={t('bookView.fullscreen')}
          aria-label={t('bookView.fullscreen')}
          onClick={() => (setControls(true), setFullscreen(true))}
        >
          <Maximize2 size={14} aria-hidden />
        </button>
      )}
    </div>
  );

  if (fullscreen) {
    return (
      <div className="spread-fullscreen" role="region" aria-label={t('bookView.preview')}>
        <div className="spread-fullscreen-top">
          <button
            type="button"
            className="btn btn-sm btn-ghost"
            aria-label={t(controls ? 'bookView.hideControls' : 'bookView.showControls')}
            title={t(controls ? 'bookView.hideControls' : 'bookView.showControls')}
            onClick={() => setControls(!controls)}
          >
            {controls ? <EyeOff size={14} aria-hidden /> : <Eye size={14} aria-hidden />}
          </button>
          <button
            type="button"
            className="btn btn-sm btn-ghost"
            aria-label={t('bookView.exitFullscreen')}
            title={t('bookView.exitFullscreen')}
            onClick={() => setFullscreen(false)}
          >
            <Minimize2 size={14} aria-hidden />
          </button>
        </div>
        <div className="spread-fullscreen-stage" style={{ width: `min(100%, calc((100vh - 24px) * ${aspect}))` }}>
          <ZoomPane key={shown} aspect={aspect} onSwipe={(d) => go(shown + (d === 'next' ? 1 : -1))}>
            {spreadBody}
          </ZoomPane>
        </div>
        {controls ? (
          bar
        ) : (
          <>
            <button
              type="button"
              className="round-arrow at-left"
              aria-label={t('bookView.previousSpread')}
              title={t('bookView.previousSpread')}
              disabled={shown <= 0}
              onClick={() => go(shown - 1)}
            >
              <ChevronLeft size={18} aria-hidden />
            </button>
            <button
              type="button"
              className="round-arrow at-right"
              aria-label={t('bookView.nextSpread')}
              title={t('bookView.nextSpread')}
              disabled={shown >= last}
              onClick={() => go(shown + 1)}
            >
              <ChevronRight size={18} aria-hidden />
            </button>
          </>
        )}
      </div>
    );
  }
  return (
    <div className="spread-view" role="region" aria-label={t('bookView.preview')}>
      {bar}
      <div className="spread-stage" style={{ width: `min(100%, calc(72vh * ${aspect}))` }}>
        {spreadBody}
      </div>
      <p className="hint spread-footer">
        {numbers.join('–')} · {t('bookView.footer')}
      </p>
    </div>
  );
}
