// The cover tab's layout sections: cover type and extent, spine and back,
// the sample pages on the back, and the size the back end computed.
import type { CoverInfo } from '../api/commands';
import type { Project } from '../api/types';
import { useT } from '../i18n/language';
import { ColourField, FieldRow, Notice, Section, Segmented, StatTile, StepSlider, Switch } from '../components/controls';
import { pageDarkness } from '../preview/geometry';
import { isDrawn, pagesOf, trimOf } from '../preview/model';
import type { PicturesMap } from '../preview/support';
import type { BookDocumentStore } from '../book/store';
import {
  coverExtent,
  isFullWrap,
  maxSampleCards,
  roundTo,
  sampleGridInches,
  type CoverReport,
  type CoverSpec,
  type SampleGrid,
} from './coverModel';
import { isolated } from '../i18n/translate';

type PatchCover = (change: (c: CoverSpec) => void) => void;

export function CoverLayoutSection({ cover, patchCover }: { cover: CoverSpec; patchCover: PatchCover }) {
  const t = useT();
  const extent = coverExtent(cover);
  const extentHint = ({ bleed: 'cover.extentBleedHint', trim: 'cover.extentTrimHint', safe: 'cover.extentSafeHint' } as const)[extent];
  return (
    <Section title={t('cover.layout')}>
      <FieldRow label={t('cover.coverType')} hint={t('cover.coverTypeHint')}>
        <Segmented
          value={cover.layout ?? 'front'}
          options={[
            { value: 'full-wrap', label: t('cover.fullWrap') },
            { value: 'front', label: t('cover.frontOnly') },
          ]}
          onChange={(v) => patchCover((c) => void (c.layout = v as CoverSpec['layout']))}
        />
      </FieldRow>
      <FieldRow label={t('cover.artReaches')} hint={t(extentHint)}>
        <Segmented
          value={extent}
          options={[
            { value: 'bleed', label: t('cover.extentBleed') },
            { value: 'trim', label: t('cover.extentTrim') },
            { value: 'safe', label: t('cover.extentSafe') },
          ]}
          onChange={(v) =>
            patchCover((c) => {
              c.extent = v as CoverSpec['extent'];
              c.fullBleedPanels = v === 'bleed';
            })
          }
        />
      </FieldRow>
      <FieldRow label={t('cover.stretch')} hint={t('cover.stretchHint')}>
        <Switch
          checked={Boolean(cover.fillPanels)}
          label={t('cover.stretch')}
          onChange={(v) => patchCover((c) => void (c.fillPanels = v))}
        />
      </FieldRow>
      <FieldRow label={t('cover.canvasColour')} hint={t('cover.canvasColourHint')}>
        <ColourField value={cover.background || '#ffffff'} onChange={(v) => patchCover((c) => void (c.background = v || '#ffffff'))} />
      </FieldRow>
    </Section>
  );
}

export function CoverSpineSection(props: { cover: CoverSpec; info: CoverInfo | null; hasBack: boolean; patchCover: PatchCover }) {
  const t = useT();
  const { cover, patchCover } = props;
  const backMode = cover.backMode ?? 'image';
  return (
    <Section title={t('cover.spineAndBack')}>
      <FieldRow
        label={t('cover.spineColour')}
        hint={
          cover.spineColor
            ? t('cover.spineColourHintChosen')
            : props.info?.spineColor
              ? t('cover.spineColourHintNow', { color: props.info.spineColor })
              : t('cover.spineColourHint')
        }
      >
        <ColourField allowAuto value={cover.spineColor ?? null} onChange={(v) => patchCover((c) => void (c.spineColor = v))} />
      </FieldRow>
      <FieldRow label={t('cover.backPanel')} hint={t('cover.backPanelHint')}>
        <Segmented
          value={backMode}
          options={[
            { value: 'image', label: t('cover.backImage') },
            { value: 'solid', label: t('cover.backSolid') },
          ]}
          onChange={(v) => patchCover((c) => void (c.backMode = v as CoverSpec['backMode']))}
        />
      </FieldRow>
      {(backMode === 'solid' || !props.hasBack) && (
        <FieldRow label={t('cover.backColour')}>
          <ColourField allowAuto value={cover.backColor ?? null} onChange={(v) => patchCover((c) => void (c.backColor = v))} />
        </FieldRow>
      )}
      <StepSlider
        label={t('cover.safeMargin')}
        hint={t('cover.safeMarginHint')}
        value={cover.safeIn ?? 0.125}
        min={0.05}
        max={0.75}
        step={0.005}
        suffix="in"
        format={(v) => v.toFixed(3)}
        onChange={(v) => patchCover((c) => void (c.safeIn = v))}
      />
    </Section>
  );
}

export function CoverSamplesPanel(props: { store: BookDocumentStore; book: Project; assets: PicturesMap; patchCover: PatchCover }) {
  const t = useT();
  const { book, patchCover } = props;
  const samples = book.cover.samples;
  const pages = pagesOf(book);
  const trim = trimOf(book);
  const picked = (samples.pages ?? []).filter((id) => pages.some((p) => p.id === id));
  const full = picked.length >= maxSampleCards;
  const missing = picked.filter((id) => !isDrawn(pages.find((p) => p.id === id)!)).length;
  const grid = sampleGridInches(book, picked.length);
  const patchSamples = (change: (s: SampleGrid) => void) => patchCover((c) => change(c.samples));
  const toggle = (id: string) =>
    patchSamples((s) => {
      const list = s.pages ?? (s.pages = []);
      const at = list.indexOf(id);
      if (at >= 0) list.splice(at, 1);
      else if (list.length < maxSampleCards) list.push(id);
    });
  return (
    <Section title={t('cover.samplesTitle')} hint={t('cover.samplesHint')}>
      <FieldRow
        label={t('cover.showSamples')}
        hint={samples.enabled ? t('cover.showSamplesHintOn', { max: maxSampleCards }) : t('cover.showSamplesHintOff')}
      >
        <Switch
          checked={Boolean(samples.enabled)}
          label={t('cover.showSamples')}
          onChange={(v) => patchSamples((s) => void (s.enabled = v))}
        />
      </FieldRow>
      {samples.enabled && (
        <>
          <div className="row spread">
            <strong>{t('cover.samplePages')}</strong>
            <span className="hint">{t('cover.samplesPicked', { count: picked.length, max: maxSampleCards })}</span>
          </div>
          {pages.length === 0 ? (
            <p className="hint">{t('cover.samplesNoPages')}</p>
          ) : (
            <div className="sample-pick-grid">
              {pages.map((page, index) => {
                const order = picked.indexOf(page.id);
                const chosen = order >= 0;
                const pictures = props.assets.get(page.id);
                const mono = !samples.originalArt && book.artMode === 'monochrome' && page.monoProcessed && pictures?.mono;
                const src = mono ? pictures?.mono : pictures?.art;
                const darkness = samples.originalArt ? 100 : pageDarkness(book, page);
                const title =
                  full && !chosen
                    ? t('cover.samplesFull', { max: maxSampleCards })
                    : isDrawn(page)
                      ? page.name
                      : t('cover.sampleNoArtwork', { name: isolated(page.name) });
                return (
                  <button
                    key={page.id}
                    type="button"
                    className={`sample-pick${chosen ? ' picked' : ''}`}
                    style={{ aspectRatio: `${trim.width} / ${trim.height}` }}
                    title={title}
                    aria-pressed={chosen}
                    disabled={full && !chosen}
                    onClick={() => toggle(page.id)}
                  >
                    {src ? (
                      <img
                        src={src}
                        alt=""
                        loading="lazy"
                        style={darkness < 100 ? { filter: `invert(1) brightness(${darkness / 100}) invert(1)` } : undefined}
                      />
                    ) : (
                      <span className="hint">{t('cover.noArt')}</span>
                    )}
                    <span className="sample-pick-index">{index + 1}</span>
                    {chosen && <span className="sample-pick-order">{order + 1}</span>}
                  </button>
                );
              })}
            </div>
          )}
          {missing > 0 && <Notice kind="warn">{t('cover.samplesMissing', { count: missing })}</Notice>}
          <FieldRow
            label={t('cover.cardsShow')}
            hint={t(samples.originalArt ? 'cover.cardsShowOriginalHint' : 'cover.cardsShowFinishedHint')}
          >
            <Segmented
              value={samples.originalArt ? 'original' : 'finished'}
              options={[
                { value: 'finished', label: t('cover.finishedPage') },
                { value: 'original', label: t('cover.originalArt') },
              ]}
              onChange={(v) => patchSamples((s) => void (s.originalArt = v === 'original'))}
            />
          </FieldRow>
          <FieldRow
            label={t('cover.rows')}
            hint={picked.length ? t('cover.rowsHint', { cols: grid.cols, rows: grid.rows }) : t('cover.rowsHintEmpty')}
          >
            <Segmented
              value={(samples.rows ?? 1) >= 2 ? '2' : '1'}
              options={[
                { value: '1', label: t('cover.oneRow') },
                { value: '2', label: t('cover.twoRows') },
              ]}
              onChange={(v) => patchSamples((s) => void (s.rows = Number(v)))}
            />
          </FieldRow>
          <StepSlider
            label={t('cover.spaceBetween')}
            value={samples.gapIn ?? 0}
            min={0}
            max={1}
            step={0.01}
            suffix="in"
            format={(v) => v.toFixed(2)}
            onChange={(v) => patchSamples((s) => void (s.gapIn = v))}
          />
          <StepSlider
            label={t('cover.cornerRadius')}
            hint={t('cover.cornerRadiusHint')}
            value={samples.radiusIn ?? 0}
            min={0}
            max={0.5}
            step={0.005}
            suffix="in"
            format={(v) => v.toFixed(3)}
            onChange={(v) => patchSamples((s) => void (s.radiusIn = v))}
          />
          <FieldRow
            label={t('cover.cardWidth')}
            hint={
              samples.cardWidthIn == null ? t('cover.cardWidthAutoHint', { width: grid.cardWidth.toFixed(2) }) : t('cover.cardWidthSetHint')
            }
          >
            <Segmented
              value={samples.cardWidthIn == null ? 'auto' : 'set'}
              options={[
                { value: 'auto', label: t('common.auto') },
                { value: 'set', label: t('cover.set') },
              ]}
              onChange={(v) =>
                patchSamples((s) => void (s.cardWidthIn = v === 'auto' ? null : Number(roundTo(grid.cardWidth, 0.05).toFixed(2))))
              }
            />
          </FieldRow>
          {samples.cardWidthIn != null && (
            <StepSlider
              label={t('cover.widthOfCard')}
              value={samples.cardWidthIn}
              min={0.3}
              max={trim.width}
              step={0.05}
              suffix="in"
              format={(v) => v.toFixed(2)}
              onChange={(v) => patchSamples((s) => void (s.cardWidthIn = v))}
            />
          )}
          {(['x', 'y'] as const).map((axis) => {
            const key = axis === 'x' ? 'xIn' : 'yIn';
            const span = axis === 'x' ? trim.width : trim.height;
            const gridSpan = axis === 'x' ? grid.gridWidth : grid.gridHeight;
            const value = samples[key];
            const base = axis === 'x' ? 'across' : 'down';
            return (
              <div key={axis}>
                <FieldRow label={t(`cover.${base}`)} hint={t(value == null ? `cover.${base}CentreHint` : `cover.${base}PositionHint`)}>
                  <Segmented
                    value={value == null ? 'centre' : 'position'}
                    options={[
                      { value: 'centre', label: t('cover.centre') },
                      { value: 'position', label: t('cover.position') },
                    ]}
                    onChange={(v) =>
                      patchSamples(
                        (s) => void (s[key] = v === 'centre' ? null : Math.max(0, Number(roundTo((span - gridSpan) / 2, 0.05).toFixed(2)))),
                      )
                    }
                  />
                </FieldRow>
                {value != null && (
                  <StepSlider
                    label={t(axis === 'x' ? 'cover.leftEdge' : 'cover.topEdge')}
                    value={value}
                    min={0}
                    max={span}
                    step={0.05}
                    suffix="in"
                    format={(v) => v.toFixed(2)}
                    onChange={(v) => patchSamples((s) => void (s[key] = v))}
                  />
                )}
              </div>
            );
          })}
          <p className="hint">{t('cover.samplesNote')}</p>
        </>
      )}
    </Section>
  );
}

export function CoverSizeSection({ cover, report }: { cover: CoverSpec; report: CoverReport | null }) {
  const t = useT();
  const size = report?.cover;
  const dash = '—';
  const inches = (v: number | null) => (v === null ? dash : v.toFixed(3));
  return (
    <Section title={t('cover.computedSize')}>
      <div className="cover-size-tiles">
        <StatTile
          emphasis
          label={t('cover.fullCover')}
          value={size ? t('cover.sizeIn', { width: inches(size.widthIn), height: inches(size.heightIn) }) : dash}
        />
        <StatTile label={t('cover.interiorPages')} value={report?.interiorPageCount ?? dash} />
        <StatTile label={t('cover.spine')} value={size ? t('cover.inches', { value: inches(size.spineIn) }) : dash} />
        <StatTile label={t('cover.pixelsAt300')} value={size ? <span dir="ltr">{`${size.widthPx} × ${size.heightPx}`}</span> : dash} />
      </div>
      {isFullWrap(cover) && size && size.spineTextAllowed === false && (
        <Notice kind="warn">{t('cover.thinSpine', { pages: report?.interiorPageCount ?? 0, width: inches(size.spineIn) })}</Notice>
      )}
    </Section>
  );
}
