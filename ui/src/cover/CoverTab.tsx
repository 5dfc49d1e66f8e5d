// The cover tab: prompts, the front and back pictures, the lettering and layout
// sections, the computed size, the cover history and the live preview.
import { useCallback, useMemo, useState } from 'react';
import { api, platformInfo } from '../api/client';
import { useT } from '../i18n/language';
import { assetUrl } from '../lib/files';
import { pagePicturesKey, usePagePictures } from '../preview/support';
import { trimOf } from '../preview/model';
import type { BookDocumentStore } from '../book/store';
import { useSettingsView } from '../lib/settingsView';
import { CoverPanelPreview } from './CoverPanelPreview';
import type { CoverSheetProps, TextEditing } from './CoverSheet';
import { CoverLayoutSection, CoverSamplesPanel, CoverSizeSection, CoverSpineSection } from './CoverLayoutSections';
import { CoverTextSection } from './CoverTextSection';
import { useCoverGeneration } from './CoverGeneration';
import { CoverHistory } from './CoverHistory';
import { CoverPreviewSection } from './CoverPreviewSection';
import { CoverPromptsSection } from './CoverPromptsSection';
import { useCoverData, useCoverFonts } from './coverData';
import { canGenerateCover } from './coverDraw';
import { coverOf, isFullWrap, isTypeset, previewColours, type CoverReport, type CoverSpec } from './coverModel';
import { usePictureActions } from './usePictureActions';
import './cover.css';

export default function CoverTab({ store }: { store: BookDocumentStore }) {
  const t = useT();
  const book = store.project!;
  const cover = coverOf(book);
  const report = store.geometry as CoverReport | null;
  const mobile = platformInfo().mobile;
  const { info, versions } = useCoverData(store);
  const coverFonts = useCoverFonts();
  const { settings } = useSettingsView();
  const canGenerate = canGenerateCover(settings, mobile);
  const generation = useCoverGeneration(store);
  const pictureActions = usePictureActions(store);
  const { busySlot, busyFile, versionAction } = pictureActions;
  const pictures = usePagePictures(store.id, pagePicturesKey(book));
  const [guides, setGuides] = useState(true);
  const [selectedLayer, setSelectedLayer] = useState<string | null>(null);

  const fullWrap = isFullWrap(cover);
  const typeset = isTypeset(cover);
  const trim = trimOf(book);
  const patchCover = useCallback(
    (change: (c: CoverSpec) => void) =>
      store.patch((d) => {
        const c = d.cover;
        change(c);
      }),
    [store],
  );

  const pathOf = (file: string | null | undefined) => versions.find((v) => v.file === file)?.path ?? null;
  const frontSrc = cover.front ? pathOf(cover.front) : null;
  const backSrc = cover.back ? pathOf(cover.back) : null;
  const colours = previewColours(cover, info);

  const editing: TextEditing | null = useMemo(
    () =>
      typeset
        ? {
            selectedId: selectedLayer,
            onSelect: setSelectedLayer,
            onMove: (id, x, y) =>
              patchCover((c) => {
                const layer = c.texts?.find((l) => l.id === id);
                if (!layer) return;
                layer.x = x;
                layer.y = y;
              }),
          }
        : null,
    [typeset, selectedLayer, patchCover],
  );

  // What the whole preview draws; a panel preview (CoverPanelPreview) takes the same with its slot.
  const sheetProps: CoverSheetProps = {
    project: book,
    geometry: store.geometry,
    frontSrc: frontSrc ? assetUrl(frontSrc) : null,
    backSrc: backSrc ? assetUrl(backSrc) : null,
    assets: pictures,
    spineColor: colours.spine,
    backColor: colours.back,
    guides: guides && fullWrap,
    textEditing: editing,
  };
  const panels = report?.panels;
  const aspect = fullWrap && panels ? panels.width / panels.height : trim.width / trim.height;
  const locked = busySlot !== null || busyFile !== null || generation.running !== null;

  const history = (
    <CoverHistory
      versions={versions}
      aspect={trim.width / trim.height}
      busyFile={busyFile}
      locked={locked}
      onRestore={(v, slot) =>
        void versionAction(
          v.file,
          () => api.restoreCoverVersion(store.id, slot, v.file),
          t('cover.putBackOn', { slot: t(`cover.slotLower.${slot}`) }),
        )
      }
      onDelete={(v) => void versionAction(v.file, () => api.deleteCoverVersion(store.id, v.file))}
    />
  );

  return (
    <div className="cover-tab">
      <div className="cover-controls">
        <CoverPromptsSection
          store={store}
          book={book}
          report={report}
          canGenerate={canGenerate}
          settings={settings}
          generation={generation}
          pictures={pictureActions}
          locked={locked}
          patchCover={patchCover}
        />
        {cover.includeTitle && (
          <CoverTextSection
            store={store}
            report={report}
            coverFonts={coverFonts}
            selectedId={selectedLayer}
            onSelect={setSelectedLayer}
            renderPreview={(slot) => (
              <div className="text-layer-preview">
                <CoverPanelPreview slot={slot} {...sheetProps} />
              </div>
            )}
          />
        )}
        <CoverLayoutSection cover={cover} patchCover={patchCover} />
        {fullWrap && <CoverSpineSection cover={cover} info={info} hasBack={Boolean(cover.back)} patchCover={patchCover} />}
        {fullWrap && <CoverSamplesPanel store={store} book={book} assets={pictures} patchCover={patchCover} />}
        <CoverSizeSection cover={cover} report={report} />
        <div className="cover-history-narrow">{history}</div>
      </div>
      <div className="cover-preview-column">
        <CoverPreviewSection
          store={store}
          sheetProps={sheetProps}
          report={report}
          aspect={aspect}
          guides={guides}
          setGuides={setGuides}
          canGenerate={canGenerate}
          generation={generation}
          locked={locked}
          onPickFront={() => void pictureActions.pick('front')}
        />
        <div className="cover-history-wide">{history}</div>
      </div>
    </div>
  );
}
