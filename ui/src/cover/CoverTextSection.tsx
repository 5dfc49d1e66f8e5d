// The cover tab's "Title and text" section: who letters the cover, and for
// typeset lettering the title's face and the list of text layers per panel with
// the selected layer's editor. The back end lays the layers out; this only edits
// cover.texts.
import type { ReactNode } from 'react';
import { api, errorText } from '../api/client';
import { useT } from '../i18n/language';
import { useToast } from '../components/toast';
import { FieldRow, Section, Segmented } from '../components/controls';
import type { BookDocumentStore } from '../book/store';
import { CoverFontPicker } from '../fonts/FontPickers';
import { coverFaceWords } from '../fonts/coverFaceWords';
import { coverOf, shortTitle, type CoverReport, type CoverText, type TextSlot } from './coverModel';
import type { CoverFont } from '../api/commands';
import { defaultFace } from './layerFields';
import { TextLayerList } from './TextLayerList';

export function CoverTextSection(props: {
  store: BookDocumentStore;
  report: CoverReport | null;
  coverFonts: CoverFont[];
  selectedId: string | null;
  onSelect: (id: string | null) => void;
  /** Draws one panel of the cover; the touch layout's layer sheets show it at their top. */
  renderPreview?: (slot: TextSlot) => ReactNode;
}) {
  const t = useT();
  const toast = useToast();
  const { store } = props;
  const book = store.project!;
  const cover = coverOf(book);
  const typeset = cover.lettering?.mode === 'typeset';

  const setMode = async (mode: 'drawn' | 'typeset') => {
    let texts: CoverText[] | null = null;
    if (mode === 'typeset' && (cover.texts ?? []).length === 0) {
      try {
        texts = await api.coverTextDefaults(cover);
      } catch (error) {
        toast.error(errorText(error));
      }
    }
    store.patch((d) => {
      const c = d.cover;
      c.lettering = { ...(c.lettering ?? {}), mode };
      if (texts) c.texts = texts;
    });
  };

  const texts = cover.texts ?? [];
  const frontTitle = texts.find((l) => l.role === 'title' && l.slot === 'front');
  const face = texts.length ? (frontTitle?.font ?? '') : (cover.lettering?.font ?? '');
  const reportFamily = frontTitle && props.report?.coverTexts?.layers.find((l) => l.id === frontTitle.id)?.lines[0]?.family;
  const titleWords = (frontTitle?.text ?? '').trim() || (cover.title ?? '').trim() || shortTitle(book.name);
  const display = props.coverFonts.filter((f) => !f.isCompanion);
  const ordered = [...display, ...props.coverFonts.filter((f) => f.isCompanion)];
  const faceHint = frontTitle?.customFont
    ? t('cover.titleFaceCustomHint', { font: frontTitle.font ?? '' })
    : coverFaceWords(display.find((f) => f.family === face) ?? { family: face }, t).why || t('cover.titleFaceDefaultHint');
  const chooseFace = async (family: string, custom: boolean, weight: number) => {
    let layers = texts;
    try {
      if (layers.length === 0) layers = await api.coverTextDefaults(cover);
      if (!layers.some((l) => l.role === 'title' && l.slot === 'front'))
        layers = [...layers, await api.coverTextPreset('title', 'front', layers)];
    } catch (error) {
      toast.error(errorText(error));
      return;
    }
    store.patch((d) => {
      const c = d.cover;
      c.texts = structuredClone(layers);
      for (const l of c.texts)
        if (l.role === 'title' && l.slot === 'front') {
          l.font = family;
          l.customFont = custom;
          l.weight = custom ? weight : null;
        }
    });
  };

  return (
    <Section title={t('cover.textTitle')} hint={t(typeset ? 'cover.textHintTypeset' : 'cover.textHintDrawn')}>
      <FieldRow label={t('cover.lettering')} hint={t(typeset ? 'cover.letteringHintTypeset' : 'cover.letteringHintDrawn')}>
        <Segmented
          value={typeset ? 'typeset' : 'drawn'}
          options={[
            { value: 'drawn', label: t('cover.letteringDrawn') },
            { value: 'typeset', label: t('cover.letteringTypeset') },
          ]}
          onChange={(v) => void setMode(v as 'drawn' | 'typeset')}
        />
      </FieldRow>
      {typeset && (
        <FieldRow label={t('cover.titleFace')} hint={faceHint}>
          <CoverFontPicker
            value={face}
            fonts={ordered}
            previewText={frontTitle?.uppercase ? titleWords.toUpperCase() : titleWords}
            defaultFont={defaultFace}
            defaultLabel={reportFamily && !face ? t('cover.defaultFontNamed', { face: reportFamily }) : t('cover.defaultFont')}
            customFont={Boolean(frontTitle?.customFont)}
            customWeight={frontTitle?.weight}
            onChange={(family, custom, weight) => void chooseFace(family, custom, weight)}
          />
        </FieldRow>
      )}
      {typeset && (
        <FieldRow label={t('cover.textLayers')} wide>
          <TextLayerList
            store={store}
            report={props.report}
            coverFonts={props.coverFonts}
            selectedId={props.selectedId}
            onSelect={props.onSelect}
            renderPreview={props.renderPreview}
          />
        </FieldRow>
      )}
    </Section>
  );
}
