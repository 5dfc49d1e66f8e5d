// One page shown large with arrows through the book, and its own print settings.
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { ChevronLeft, ChevronRight, LoaderCircle, RotateCcw, X } from 'lucide-react';
import { api, errorText } from '../api/client';
import type { Project } from '../api/types';
import { useLanguage } from '../i18n/language';
import { useToast } from '../components/toast';
import { useBackStep } from '../components/backStack';
import { useModal } from '../components/modal';
import { Button, ColourField, Segmented, Switch, isTypingTarget } from '../components/controls';
import { effectiveBorder, pageSide } from '../preview/geometry';
import { borderOf, isDesign, pagesOf, pdfOf, trimOf, type Page } from '../preview/model';
import { PagePreview } from '../preview/PagePreview';
import { useBookFonts, type PicturesMap } from '../preview/support';
import { inEbook, lightboxKey, wrapStep } from './pages';
import { liveBoxOf, previewFor, showsTraced } from './pageView';
import type { BookDocumentStore } from './store';
import { useEditWatch } from './lightbox/OutsideEdit';
import { ArtActions, type ArtBusy } from './lightbox/ArtActions';

function SettingRow(props: { label: string; hint?: ReactNode; children: ReactNode; dim?: boolean }) {
  return (
    <div className={`setting-row${props.dim ? ' dim' : ''}`}>
      <div className="setting-text">
        <div className="setting-label">{props.label}</div>
        {props.hint && <div className="hint">{props.hint}</div>}
      </div>
      <div className="setting-control">{props.children}</div>
    </div>
  );
}

type Busy = null | 'trace' | 'back' | ArtBusy;

interface LightboxProps {
  store: BookDocumentStore;
  book: Project;
  index: number;
  pictures: PicturesMap;
  drawing: ReadonlySet<string>;
  onIndex: (index: number) => void;
  onClose: () => void;
  onPatchPage: (id: string, change: (page: Page) => void) => void;
}

/** The lightbox in a layer of its own, so that, while it is modal, the cards behind it are inert. */
export function PageLightbox(props: LightboxProps) {
  return (
    <div className="lightbox-layer">
      <LightboxPanel {...props} />
    </div>
  );
}

function LightboxPanel(props: LightboxProps) {
  const { t, dir } = useLanguage();
  const toast = useToast();
  const { store, book, index, onIndex, onClose } = props;
  const pages = pagesOf(book);
  const count = pages.length;
  const page = pages[index];
  const [view, setView] = useState<'page' | 'original'>('page');
  const [busy, setBusy] = useState<Busy>(null);
  const [waitFor, setWaitFor] = useState<string | null>(null);
  useBackStep('page-viewer', onClose);
  // The key handler below closes on Escape; the shared one only meets Escape
  // pressed in a text field, where the lightbox leaves the key to the field.
  const panel = useRef<HTMLDivElement>(null);
  useModal(true, panel, () => undefined);
  useBookFonts(store.saved);
  const editWatch = useEditWatch(store);
  const rtl = dir === 'rtl';

  useEffect(() => {
    if (!waitFor) return;
    const found = pages.findIndex((p) => p.id === waitFor);
    if (found >= 0) {
      setWaitFor(null);
      onIndex(found);
    }
  }, [waitFor, pages, onIndex]);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (isTypingTarget(e.target)) return;
      // A dialog over the lightbox handles its own keys.
      if (document.querySelector('.dialog-layer')) return;
      const action = lightboxKey(e.key, rtl);
      if (!action) return;
      e.preventDefault();
      e.stopPropagation();
      if (action === 'close') onClose();
      else if (action === 'first') onIndex(0);
      else if (action === 'last') onIndex(count - 1);
      else onIndex(wrapStep(index, action === 'next' ? 1 : -1, count));
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [rtl, index, count, onIndex, onClose]);

  if (!page) return null;
  const pdf = pdfOf(book);
  const patch = (change: (p: Page) => void) => props.onPatchPage(page.id, change);

  if (!isDesign(page)) {
    const preview = previewFor(book, index, store.geometry, props.pictures);
    return (
      <div ref={panel} tabIndex={-1} className="lightbox plain" role="dialog" aria-modal="true" aria-label={page.name}>
        <header className="lightbox-head">
          <h2 className="grow" dir="auto">
            {index + 1}. <bdi>{page.name}</bdi>
          </h2>
          <Button size="sm" disabled={index === 0} onClick={() => onIndex(index - 1)}>
            {t('lightbox.previous')}
          </Button>
          <Button size="sm" disabled={index === count - 1} onClick={() => onIndex(index + 1)}>
            {t('lightbox.next')}
          </Button>
          <Button size="sm" onClick={onClose}>
            {t('common.close')}
          </Button>
        </header>
        <div className="lightbox-plain-stage">
          <PagePreview {...preview} fitHeight="80vh" eager />
        </div>
      </div>
    );
  }

  const border = effectiveBorder(borderOf(book), page);
  const side = pageSide(book, index);
  const traced = showsTraced(book, page, props.pictures);
  const drawingHere = props.drawing.has(page.id);
  const shownBusy: Busy = busy ?? (drawingHere ? 'generate' : null);
  const front = page.backOf ? pages.find((p) => p.id === page.backOf) : undefined;
  const back = pages.find((p) => p.backOf === page.id);
  const last = index === count - 1;
  const returnsBlank = Boolean(page.backOf) && Boolean(pdf.blankPageBetween) && !last;
  const sharedArt = Boolean(pdf.blankReplacement?.enabled);
  const liveBox = liveBoxOf(store.geometry, index);
  const metrics = page.metrics;
  const ink = metrics?.ink;
  const trim = trimOf(book);
  const step = (delta: number) => onIndex(wrapStep(index, delta, count));
  const prevKey = rtl ? '→' : '←';
  const nextKey = rtl ? '←' : '→';

  const trace = async (on: boolean) => {
    patch((p) => void (p.monoSkip = !on));
    if (!on || !page.file) return;
    setBusy('trace');
    try {
      await new Promise((r) => setTimeout(r, 0));
      await store.flush();
      const [traced] = await api.processMonochromePage(store.id, page.id);
      await store.replace(traced);
      toast.ok(t('lightbox.traced'));
    } catch (error) {
      toast.error(errorText(error));
    } finally {
      setBusy(null);
    }
  };

  const replaceBlank = async () => {
    setBusy('back');
    try {
      await store.flush();
      const answer = await api.replaceBlankAfter(store.id, page.id);
      const added = pagesOf(answer).find((p) => p.backOf === page.id);
      await store.replace(answer);
      if (added) setWaitFor(added.id);
    } catch (error) {
      toast.error(errorText(error));
    } finally {
      setBusy(null);
    }
  };

  const picture = props.pictures.get(page.id);
  const preview = previewFor(book, index, store.geometry, props.pictures);
  return (
    <div ref={panel} tabIndex={-1} className="lightbox" role="dialog" aria-modal="true" aria-label={page.name}>
      <header className="lightbox-head">
        <h2 className="lightbox-name" dir="auto">
          {page.name}
        </h2>
        <span className="hint num">
          {index + 1} / {count}
        </span>
        <span className="chip">{t(side === 'right' ? 'lightbox.rectoBinding' : 'lightbox.versoBinding')}</span>
        {traced && <span className="chip">{t('lightbox.monoOutline')}</span>}
        <span className="grow" />
        <Segmented
          value={view}
          options={[
            { value: 'page', label: t('lightbox.viewPage'), title: t('lightbox.viewPageTitle') },
            { value: 'original', label: t('lightbox.viewOriginal'), title: t('lightbox.viewOriginalTitle') },
          ]}
          onChange={(next) => setView(next as typeof view)}
        />
        <Button
          size="sm"
          variant="ghost"
          ariaLabel={t('lightbox.previousKey', { key: prevKey })}
          title={t('lightbox.previousKey', { key: prevKey })}
          onClick={() => step(-1)}
        >
          <ChevronLeft size={16} className="flip-rtl" aria-hidden />
        </Button>
        <Button
          size="sm"
          variant="ghost"
          ariaLabel={t('lightbox.nextKey', { key: nextKey })}
          title={t('lightbox.nextKey', { key: nextKey })}
          onClick={() => step(1)}
        >
          <ChevronRight size={16} className="flip-rtl" aria-hidden />
        </Button>
        <Button size="sm" variant="ghost" ariaLabel={t('common.close')} title={t('lightbox.closeKey')} onClick={onClose}>
          <X size={16} aria-hidden />
        </Button>
      </header>
      <div className="lightbox-body">
        <div className="lightbox-stage">
          <button type="button" className="round-arrow at-start" aria-label={t('lightbox.previous')} onClick={() => step(-1)}>
            <ChevronLeft size={18} className="flip-rtl" aria-hidden />
          </button>
          <div className="lightbox-picture">
            {view === 'page' ? (
              <PagePreview {...preview} showLiveBox={!border.enabled} fitHeight="var(--paper-fit)" eager />
            ) : (
              picture?.art && <img className="original-art" src={picture.art} alt={page.name} />
            )}
            {(shownBusy === 'generate' || shownBusy === 'refine') && (
              <div className="card-overlay">
                <LoaderCircle className="spin" size={18} aria-hidden />
                {t('lightbox.drawing')}
              </div>
            )}
          </div>
          <button type="button" className="round-arrow at-end" aria-label={t('lightbox.next')} onClick={() => step(1)}>
            <ChevronRight size={18} className="flip-rtl" aria-hidden />
          </button>
        </div>
        <aside className="lightbox-side">
          <ArtActions
            store={store}
            book={book}
            pages={pages}
            page={page}
            view={view}
            pictures={props.pictures}
            busy={shownBusy}
            setBusy={setBusy}
            onPatchPage={props.onPatchPage}
            editWatch={editWatch}
            returnsBlank={returnsBlank}
            hasBack={back !== undefined}
            onClose={onClose}
          />
          <hr className="divider" />
          <div className="page-settings">
            {book.artMode === 'monochrome' && (
              <SettingRow
                label={t('lightbox.traceLabel')}
                hint={busy === 'trace' ? t('lightbox.tracing') : page.monoSkip ? t('lightbox.traceOff') : t('lightbox.traceOn')}
              >
                <Switch
                  checked={!page.monoSkip}
                  disabled={shownBusy !== null}
                  label={t('lightbox.traceLabel')}
                  onChange={(on) => void trace(on)}
                />
              </SettingRow>
            )}
            {book.artMode !== 'color' && (
              <SettingRow
                label={t('lightbox.darknessLabel')}
                hint={page.inkDarknessSkip ? t('lightbox.darknessOff') : t('lightbox.darknessOn', { percent: book.inkDarkness })}
              >
                <Switch
                  checked={!page.inkDarknessSkip}
                  label={t('lightbox.darknessLabel')}
                  onChange={(on) => patch((p) => void (p.inkDarknessSkip = !on))}
                />
              </SettingRow>
            )}
            <SettingRow label={t('lightbox.ebookLabel')} hint={t('lightbox.ebookHint')}>
              <Switch
                checked={inEbook(page)}
                label={t('lightbox.ebookLabel')}
                onChange={(on) => patch((p) => void (p.ebookExcluded = !on))}
              />
            </SettingRow>
            {front ? (
              <SettingRow
                label={t('lightbox.backOf', { name: front.name })}
                hint={
                  returnsBlank
                    ? sharedArt
                      ? t('lightbox.backReplacesShared')
                      : t('lightbox.backReplacesBlank')
                    : t('lightbox.backAttached')
                }
              >
                <Button size="sm" onClick={() => onIndex(pages.indexOf(front))}>
                  {t('lightbox.openFront')}
                </Button>
              </SettingRow>
            ) : back ? (
              <SettingRow label={t('lightbox.artworkAfter')} hint={t('lightbox.artworkAfterHint')}>
                <Button size="sm" onClick={() => onIndex(pages.indexOf(back))}>
                  {t('lightbox.editBack')}
                </Button>
              </SettingRow>
            ) : (
              pdf.blankPageBetween &&
              !last && (
                <SettingRow
                  label={t('lightbox.blankAfterLabel')}
                  hint={
                    page.skipBlankAfter
                      ? t('lightbox.blankAfterOff')
                      : sharedArt
                        ? t('lightbox.blankAfterShared')
                        : t('lightbox.blankAfterOn')
                  }
                >
                  <div className="stack-tight">
                    <Switch
                      checked={!page.skipBlankAfter}
                      label={t('lightbox.blankAfterLabel')}
                      onChange={(on) => patch((p) => void (p.skipBlankAfter = !on))}
                    />
                    {!page.skipBlankAfter && (
                      <Button
                        size="sm"
                        busy={busy === 'back'}
                        disabled={shownBusy !== null && busy !== 'back'}
                        onClick={() => void replaceBlank()}
                      >
                        {t('lightbox.replaceBlank')}
                      </Button>
                    )}
                  </div>
                </SettingRow>
              )
            )}
            <SettingRow
              label={t('lightbox.borderLabel')}
              hint={
                <>
                  {page.borderEnabled === null || page.borderEnabled === undefined
                    ? t('lightbox.followingSetting')
                    : t('lightbox.overridingSetting')}
                  {page.borderEnabled !== null && page.borderEnabled !== undefined && (
                    <button type="button" className="link" onClick={() => patch((p) => void (p.borderEnabled = null))}>
                      <RotateCcw size={12} aria-hidden /> {t('lightbox.backToSetting')}
                    </button>
                  )}
                </>
              }
            >
              <Switch
                checked={border.enabled}
                label={t('lightbox.borderLabel')}
                onChange={(on) => patch((p) => void (p.borderEnabled = on))}
              />
            </SettingRow>
            <SettingRow label={t('lightbox.borderZoom')} dim={!border.enabled}>
              <div className="row">
                <input
                  type="range"
                  min={0.4}
                  max={2}
                  step={0.01}
                  value={border.zoom}
                  disabled={!border.enabled}
                  aria-label={t('lightbox.borderZoom')}
                  onChange={(e) => patch((p) => void (p.borderZoom = Number(e.target.value)))}
                />
                <span className="num" dir="ltr">
                  {border.zoom.toFixed(2)}×
                </span>
                {page.borderZoom !== null && page.borderZoom !== undefined && (
                  <button type="button" className="link" onClick={() => patch((p) => void (p.borderZoom = null))}>
                    {t('lightbox.backToZoom')}
                  </button>
                )}
              </div>
            </SettingRow>
            <SettingRow
              label={t('lightbox.frameColour')}
              dim={!border.enabled}
              hint={page.borderColor ? t('lightbox.overridingColour') : t('lightbox.followingColour')}
            >
              <div className="row">
                <ColourField value={border.color} onChange={(c) => patch((p) => void (p.borderColor = c ?? '#000000'))} />
                {page.borderColor && (
                  <button type="button" className="link" onClick={() => patch((p) => void (p.borderColor = null))}>
                    {t('lightbox.backToColour')}
                  </button>
                )}
              </div>
            </SettingRow>
            <dl className="facts wide-only">
              <dt>{t('lightbox.rowFile')}</dt>
              <dd className="mono-text">{page.file}</dd>
              <dt>{t('lightbox.rowSource')}</dt>
              <dd>{metrics && metrics.width > 0 ? `${metrics.width} × ${metrics.height} px` : t('lightbox.measuring')}</dd>
              <dt>{t('lightbox.rowInkArea')}</dt>
              <dd>{ink ? `${Math.round(ink.width * 100)}% × ${Math.round(ink.height * 100)}%` : '—'}</dd>
              <dt>{t('lightbox.rowTrim')}</dt>
              <dd>{`${trim.width} × ${trim.height} in`}</dd>
              <dt>{t('lightbox.rowPlacedIn')}</dt>
              <dd>
                {border.enabled
                  ? t('lightbox.placedFrame')
                  : liveBox
                    ? t('lightbox.placedLive', { width: liveBox[2].toFixed(2), height: liveBox[3].toFixed(2) })
                    : t('lightbox.placedPage')}
              </dd>
              <dt>{t('lightbox.rowWhitespace')}</dt>
              <dd>{pdf.trimWhitespace ? t('lightbox.whitespaceTrimmed') : t('lightbox.whitespaceKept')}</dd>
            </dl>
            <p className="hint wide-only">{t('lightbox.frameProjectWide')}</p>
          </div>
        </aside>
      </div>
    </div>
  );
}
