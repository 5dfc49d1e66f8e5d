// One page shown large with arrows through the book, and its own print settings.
import type { ReactNode } from 'react';
import { ChevronLeft, ChevronRight, LoaderCircle, RotateCcw, X } from 'lucide-react';
import { useT } from '../i18n/language';
import { Button, ColourField, Segmented, Switch } from '../components/controls';
import { effectiveBorder, pageSide } from '../preview/geometry';
import { borderOf, isDesign, pagesOf, pdfOf, trimOf, type Page } from '../preview/model';
import { PagePreview } from '../preview/PagePreview';
import { inEbook } from './pages';
import { liveBoxOf, pictureAway, previewFor, showsTraced } from './pageView';
import { ArtActions } from './lightbox/ArtActions';
import { useLightbox, type Busy, type LightboxProps } from './lightbox/useLightbox';
import { isolated } from '../i18n/translate';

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

/** The lightbox in a layer of its own, so that, while it is modal, the cards behind it are inert. */
export function PageLightbox(props: LightboxProps) {
  return (
    <div className="lightbox-layer">
      <LightboxPanel {...props} />
    </div>
  );
}

function LightboxPanel(props: LightboxProps) {
  const t = useT();
  const { store, book, index, onIndex, onClose } = props;
  const pages = pagesOf(book);
  const count = pages.length;
  const page = pages[index];
  const { panel, view, setView, busy, setBusy, editWatch, rtl, step, trace, replaceBlank } = useLightbox(props);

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
  const prevKey = rtl ? '→' : '←';
  const nextKey = rtl ? '←' : '→';

  const picture = props.pictures.get(page.id);
  const preview = previewFor(book, index, store.geometry, props.pictures);
  const away = pictureAway(store.geometry, page.id);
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
              picture?.art && !away && <img className="original-art" src={picture.art} alt={page.name} />
            )}
            {away && (
              <span className="not-drawn-mark picture-away-mark">
                <span>{t('preflight.pictureAway')}</span>
              </span>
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
                  onChange={(on) => void trace(page, on)}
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
                label={t('lightbox.backOf', { name: isolated(front.name) })}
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
                        onClick={() => void replaceBlank(page)}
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
                  <button
                    type="button"
                    className="link"
                    disabled={!border.enabled}
                    onClick={() => patch((p) => void (p.borderZoom = null))}
                  >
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
                <ColourField
                  value={border.color}
                  disabled={!border.enabled}
                  onChange={(c) => patch((p) => void (p.borderColor = c ?? '#000000'))}
                />
                {page.borderColor && (
                  <button
                    type="button"
                    className="link"
                    disabled={!border.enabled}
                    onClick={() => patch((p) => void (p.borderColor = null))}
                  >
                    {t('lightbox.backToColour')}
                  </button>
                )}
              </div>
            </SettingRow>
            <dl className="facts wide-only">
              <dt>{t('lightbox.rowFile')}</dt>
              <dd className="mono-text">{page.file}</dd>
              {/* The measurements kept of a picture that is away are of a file that is not there. */}
              <dt>{t('lightbox.rowSource')}</dt>
              <dd>
                {away
                  ? t('preflight.pictureAway')
                  : metrics && metrics.width > 0
                    ? t('lightbox.sourceSize', { width: metrics.width, height: metrics.height })
                    : t('lightbox.measuring')}
              </dd>
              <dt>{t('lightbox.rowInkArea')}</dt>
              <dd>{ink && !away ? `${Math.round(ink.width * 100)}% × ${Math.round(ink.height * 100)}%` : '—'}</dd>
              <dt>{t('lightbox.rowTrim')}</dt>
              <dd>{t('cover.sizeIn', { width: trim.width, height: trim.height })}</dd>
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
