// The selected text layer's editor: its words, then the fields of the field
// table; the font, weight and "sit under" fields read the fonts and the other
// layers, so they are drawn here.
import { useEffect } from 'react';
import type { Project } from '../api/types';
import { useT } from '../i18n/language';
import { keyFor, withoutDirectionControls } from '../i18n/translate';
import { FieldRow, Notice, Select, Switch, TextArea } from '../components/controls';
import type { BookDocumentStore } from '../book/store';
import { CoverFontPicker, GoogleFontSearch } from '../fonts/FontPickers';
import { coverFaceWords } from '../fonts/coverFaceWords';
import { coverOf, layerWords, type CoverText } from './coverModel';
import type { CoverFont } from '../api/commands';
import { defaultFace, fieldContext, layerFields } from './layerFields';
import { LayerFieldControl } from './LayerFieldControl';
import { patchTexts, weightChoices, weightNeedsReset } from './textLayers';

export function TextLayerEditor(props: {
  store: BookDocumentStore;
  project: Project;
  layer: CoverText;
  issues: string[];
  coverFonts: CoverFont[];
}) {
  const t = useT();
  const { store, project, layer } = props;
  const cover = coverOf(project);
  const context = fieldContext(layer);
  const update = (change: (l: CoverText) => void) =>
    patchTexts(store, (all) => {
      const own = all.find((l) => l.id === layer.id);
      if (own) change(own);
    });
  const bookSubtitle = String(project.subtitle ?? '').trim();
  const words = layerWords(project, layer);
  const ownText = (layer.text ?? '').trim() !== '';
  const bookWords = ['title', 'subtitle', 'author'].includes(layer.role);
  const candidates = (cover.texts ?? []).filter((o) => o.id !== layer.id && o.slot === layer.slot && !o.stackAfter && !context.spine);
  const display = props.coverFonts.filter((f) => !f.isCompanion);
  const texts = cover.texts ?? [];
  const reference =
    texts.find((l) => l.role === 'title' && l.slot === 'front' && l.visible !== false && !l.customFont) ??
    texts.find((l) => l.role === 'title' && !l.customFont);
  const referenceFace = display.find((f) => f.family === reference?.font) ?? display.find((f) => f.family === defaultFace);
  const layerDefault = (['title', 'custom'].includes(layer.role) ? referenceFace?.family : referenceFace?.companion) ?? defaultFace;
  const sampleWords = layer.role === 'subtitle' ? String(project.subtitle ?? '').trim() : words;
  const curated = props.coverFonts.find((f) => f.family === layer.font);
  // The curated face the layer is set in: the one it names, else its default.
  const faceWeight = layer.customFont ? null : (props.coverFonts.find((f) => f.family === (layer.font || layerDefault))?.weight ?? null);
  const resetWeight = weightNeedsReset(layer, faceWeight);
  useEffect(() => {
    if (resetWeight) update((l) => void (l.weight = null));
    // `update` is rebuilt each drawing; the reset depends only on the layer and its face.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [resetWeight, layer.id]);

  const own = (key: 'font' | 'weight' | 'stackAfter') => {
    if (key === 'font')
      return (
        <FieldRow
          label={t('coverText.font')}
          hint={
            layer.customFont
              ? t('coverText.fontHintCustom')
              : curated?.why
                ? `${coverFaceWords(curated, t).useFor} — ${coverFaceWords(curated, t).why}`
                : t('coverText.fontHintDefault')
          }
        >
          <CoverFontPicker
            value={layer.font ?? ''}
            fonts={[...display, ...props.coverFonts.filter((f) => f.isCompanion)]}
            previewText={layer.uppercase ? sampleWords.toUpperCase() : sampleWords}
            defaultFont={layerDefault}
            customFont={Boolean(layer.customFont)}
            customWeight={layer.weight}
            onChange={(family, custom, weight) =>
              update((l) => {
                l.weight = custom ? weight : null;
                l.font = family;
                l.customFont = custom;
              })
            }
          />
          <GoogleFontSearch
            projectId={project.id}
            value={layer.customFont ? (layer.font ?? '') : ''}
            buttonLabel={layer.customFont && layer.font ? layer.font : t('coverText.searchAllFonts')}
            previewText={layer.role === 'subtitle' ? String(project.subtitle ?? '') : words}
            onChange={(family, weight) =>
              update((l) => {
                l.weight = weight;
                l.font = family;
                l.customFont = family.trim() !== '';
              })
            }
          />
        </FieldRow>
      );
    if (key === 'weight')
      return (
        <FieldRow
          label={t('coverText.weight')}
          hint={!layer.customFont && faceWeight != null ? t('coverText.bundledWeight', { weight: faceWeight }) : undefined}
        >
          <Select
            value={layer.weight == null ? '' : String(layer.weight)}
            ariaLabel={t('coverText.weight')}
            options={weightChoices(Boolean(layer.customFont), faceWeight, layer.weight).map((w) => ({
              value: w == null ? '' : String(w),
              label: w == null ? t('coverText.facesOwn') : String(w),
            }))}
            onChange={(w) => update((l) => void (l.weight = w === '' ? null : Number(w)))}
          />
        </FieldRow>
      );
    if (!context.stacked && candidates.length === 0) return null;
    return (
      <FieldRow label={t('coverText.sitUnder')} hint={t('coverText.sitUnderHint')}>
        <Select
          value={layer.stackAfter ?? ''}
          ariaLabel={t('coverText.sitUnder')}
          options={[
            { value: '', label: t('coverText.ownPlace') },
            ...candidates.map((c) => ({ value: c.id, label: `${t(keyFor('coverText.role.', c.role))} (${c.id})` })),
          ]}
          onChange={(id) => update((l) => void (l.stackAfter = id || null))}
        />
      </FieldRow>
    );
  };

  return (
    <div className="stack text-layer-editor">
      {props.issues.length > 0 && <Notice kind="warn">{props.issues.join(' · ')}</Notice>}
      {!words && (
        <Notice>
          {t(
            layer.role === 'subtitle' && !ownText && !cover.includeSubtitle && bookSubtitle ? 'coverText.subtitleOff' : 'coverText.noWords',
          )}
        </Notice>
      )}
      {layer.role === 'subtitle' && !ownText && bookSubtitle && (
        <FieldRow label={t('coverText.useBookSubtitle')} hint={bookSubtitle}>
          <Switch
            checked={Boolean(cover.includeSubtitle)}
            label={t('coverText.useBookSubtitle')}
            onChange={(on) => store.patch((d) => void (d.cover.includeSubtitle = on))}
          />
        </FieldRow>
      )}
      {layer.role === 'author' && project.authorId ? (
        <FieldRow label={t('cover.author')} hint={t('coverText.authorHint')}>
          <TextArea value={String(project.author ?? '')} readOnly rows={1} ariaLabel={t('cover.author')} onChange={() => undefined} />
        </FieldRow>
      ) : (
        <FieldRow label={t('coverText.words')} hint={t(bookWords ? 'coverText.wordsHintBook' : 'coverText.wordsHintFree')} wide>
          <TextArea
            value={layer.text ?? ''}
            rows={2}
            ariaLabel={t('coverText.words')}
            placeholder={
              bookWords
                ? layerWords(project, { ...layer, text: '' }) || t('coverText.wordsPlaceholderBook')
                : t('coverText.wordsPlaceholderFree')
            }
            onChange={(text) => update((l) => void (l.text = withoutDirectionControls(text)))}
          />
        </FieldRow>
      )}
      {layerFields.map((field) => (
        <LayerFieldControl key={`${field.kind} ${field.key}`} field={field} layer={layer} context={context} update={update} own={own} />
      ))}
    </div>
  );
}
