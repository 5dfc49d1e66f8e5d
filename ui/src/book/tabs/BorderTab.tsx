// The Border tab: the page frame and page numbers of the whole book, with a live
// preview of one page drawn with the book's settings.
import { useState } from 'react';
import { useT } from '../../i18n/language';
import { isolated } from '../../i18n/translate';
import {
  Button,
  ColourField,
  EmptyState,
  FieldRow,
  Notice,
  NumberInput,
  Section,
  Select,
  StepSlider,
  Switch,
} from '../../components/controls';
import { bounds } from '../../api/generated/records';
import { borderOf, pagesOf, type BorderSpec } from '../../preview/model';
import { PagePreview } from '../../preview/PagePreview';
import { pagePicturesKey, useBookFonts, usePagePictures } from '../../preview/support';
import { previewFor } from '../pageView';
import { useStoreState } from '../useStore';
import type { BookDocumentStore } from '../store';
import { overridesOf, withEnd, withStart } from './borderModel';
import './tabs.css';

export function BorderTab(props: { store: BookDocumentStore }) {
  const t = useT();
  const { store } = props;
  useStoreState(store);
  const [chosen, setChosen] = useState<string | null>(null);
  const book = store.project;
  const pictures = usePagePictures(store.id, pagePicturesKey(book));
  const fonts = useBookFonts(book);
  if (!book) return null;
  const pages = pagesOf(book);
  const border = borderOf(book);
  const geometry = store.geometry;
  const interiorPages = geometry?.interiorPageCount ?? 9999;
  const outer = geometry?.outerMarginIn ?? null;
  const set = (change: (b: BorderSpec) => void) =>
    store.patch((d) => {
      const b = { ...borderOf(d) };
      change(b);
      d.border = b;
    });
  const range = { start: border.numberStartPage, end: border.numberEndPage ?? null };
  const setRange = (next: { start: number; end: number | null }) =>
    set((b) => {
      b.numberStartPage = next.start;
      b.numberEndPage = next.end;
    });
  const index = Math.max(
    0,
    pages.findIndex((p) => p.id === chosen),
  );
  const page = pages[index] ?? null;
  const overrides = page ? overridesOf(page) : [];
  const off = !border.enabled;
  // The sliders' figures with their units in the interface's language.
  const points = (v: number) => t('border.points', { value: v, count: v });
  const inches = (v: number) => t('cover.inches', { value: v.toFixed(3) });

  return (
    <div className="tab-page border-tab">
      <div className="side-column">
        <Section
          title={t('border.frame')}
          hint={t('border.frameHint')}
          right={<Switch checked={border.enabled} label={t('border.frame')} onChange={(on) => set((b) => void (b.enabled = on))} />}
        >
          <div className={`frame-body${off ? ' off' : ''}`} aria-disabled={off || undefined}>
            <FieldRow label={t('border.pageNumbers')} hint={t('border.pageNumbersHint')}>
              <Switch
                checked={border.pageNumbers}
                disabled={off}
                label={t('border.pageNumbers')}
                onChange={(on) => set((b) => void (b.pageNumbers = on))}
              />
            </FieldRow>
            {border.pageNumbers && (
              <>
                <FieldRow label={t('border.numberStyle')} hint={t('border.numberStyleHint')}>
                  <Select
                    value={border.numberStyle === 'circle' ? 'circle' : 'corner'}
                    disabled={off}
                    ariaLabel={t('border.numberStyle')}
                    options={[
                      { value: 'corner', label: t('border.numberCorner') },
                      { value: 'circle', label: t('border.numberCircle') },
                    ]}
                    onChange={(v) => set((b) => void (b.numberStyle = v))}
                  />
                </FieldRow>
                {border.numberStyle !== 'circle' && (
                  <FieldRow label={t('border.matchRadius')} hint={t('border.matchRadiusHint')}>
                    <Switch
                      checked={border.numberMatchRadius}
                      disabled={off}
                      label={t('border.matchRadius')}
                      onChange={(on) => set((b) => void (b.numberMatchRadius = on))}
                    />
                  </FieldRow>
                )}
                <StepSlider
                  label={t('border.numberFontSize')}
                  value={border.numberFontSizePt}
                  min={bounds.BorderSpec.numberFontSizePt.min}
                  max={bounds.BorderSpec.numberFontSizePt.max}
                  step={1}
                  format={points}
                  disabled={off}
                  onChange={(v) => set((b) => void (b.numberFontSizePt = v))}
                />
                <StepSlider
                  label={t('border.numberPadding')}
                  hint={t('border.numberPaddingHint')}
                  value={border.numberPaddingPt}
                  min={bounds.BorderSpec.numberPaddingPt.min}
                  max={bounds.BorderSpec.numberPaddingPt.max}
                  step={0.25}
                  format={points}
                  disabled={off}
                  onChange={(v) => set((b) => void (b.numberPaddingPt = v))}
                />
                <FieldRow label={t('border.numberStart')} hint={t('border.numberStartHint')}>
                  <NumberInput
                    value={range.start}
                    min={1}
                    max={interiorPages}
                    disabled={off}
                    ariaLabel={t('border.numberStart')}
                    onChange={(v) => setRange(withStart(range, v))}
                  />
                </FieldRow>
                <FieldRow label={t('border.numberEnd')} hint={t('border.numberEndHint')}>
                  <NumberInput
                    value={range.end}
                    min={range.start}
                    max={interiorPages}
                    nullable
                    placeholder={t('border.lastPage')}
                    disabled={off}
                    ariaLabel={t('border.numberEnd')}
                    onChange={(v) => setRange(withEnd(range, v))}
                  />
                </FieldRow>
              </>
            )}
            <StepSlider
              label={t('border.thickness')}
              value={border.thicknessPt}
              min={0.5}
              max={20}
              step={0.5}
              format={points}
              disabled={off}
              onChange={(v) => set((b) => void (b.thicknessPt = v))}
            />
            <StepSlider
              label={t('border.radius')}
              value={border.radiusPt}
              min={0}
              max={120}
              step={1}
              format={(v) => (v === 0 ? t('border.square') : points(Math.round(v)))}
              disabled={off}
              onChange={(v) => set((b) => void (b.radiusPt = v))}
            />
            <StepSlider
              label={t('border.inset')}
              hint={outer !== null ? t('border.insetHint', { margin: outer.toFixed(3) }) : undefined}
              value={border.insetIn}
              min={0}
              max={1.5}
              step={0.005}
              format={inches}
              disabled={off}
              onChange={(v) => set((b) => void (b.insetIn = v))}
            />
            <StepSlider
              label={t('border.padding')}
              hint={t('border.paddingHint')}
              value={border.paddingIn}
              min={0}
              max={1}
              step={0.005}
              format={inches}
              disabled={off}
              onChange={(v) => set((b) => void (b.paddingIn = v))}
            />
            <StepSlider
              label={t('border.zoom')}
              hint={t('border.zoomHint')}
              value={border.zoom}
              min={0.4}
              max={2}
              step={0.01}
              format={(v) => `${v.toFixed(2)}×`}
              disabled={off}
              onChange={(v) => set((b) => void (b.zoom = v))}
            />
            <FieldRow label={t('lightbox.frameColour')}>
              <ColourField value={border.color} disabled={off} onChange={(c) => set((b) => void (b.color = c ?? '#000000'))} />
            </FieldRow>
          </div>
        </Section>
        <Notice>{t(off ? 'border.unframedNotice' : 'border.framedNotice')}</Notice>
      </div>

      <Section
        title={t('border.preview')}
        hint={t('border.previewHint')}
        right={
          page && (
            <Select
              value={page.id}
              ariaLabel={t('border.preview')}
              options={pages.map((p, i) => ({ value: p.id, label: `${i + 1}. ${isolated(p.name)}` }))}
              onChange={setChosen}
            />
          )
        }
      >
        {page ? (
          <>
            {fonts.errors.length > 0 && <Notice kind="warn">{t('border.fontsFailed', { errors: fonts.errors.join('; ') })}</Notice>}
            {overrides.length > 0 && (
              <div className="row">
                <Notice kind="warn">
                  <strong>
                    <bdi>{page.name}</bdi>
                  </strong>{' '}
                  {t('border.overridesNotice', { list: overrides.map((o) => t(o.key, o.params)).join(t('pages.listSeparator')) })}
                </Notice>
                <Button
                  size="sm"
                  onClick={() =>
                    store.patch(
                      (d) =>
                        void (d.pages = pagesOf(d).map((p) =>
                          p.id === page.id ? { ...p, borderEnabled: null, borderZoom: null, borderColor: null } : p,
                        )),
                    )
                  }
                >
                  {t('pages.clearSelection')}
                </Button>
              </div>
            )}
            <div className="border-preview">
              {(() => {
                const view = previewFor(book, index, store.geometry, pictures);
                return <PagePreview {...view} border={view.nativePage ? view.border : border} showLiveBox={off} />;
              })()}
            </div>
          </>
        ) : (
          <EmptyState title={t('border.nothingToPreview')} hint={t('border.nothingToPreviewHint')} />
        )}
      </Section>
    </div>
  );
}
