// The cover tab: prompts, the front and back pictures, the lettering and layout
// sections, the computed size, the cover history and the live preview.
import { useCallback, useEffect, useMemo, useState, type ReactNode } from 'react';
import { Clipboard, Copy, ImagePlus, LoaderCircle, Trash2 } from 'lucide-react';
import { api, errorText, platformInfo } from '../api/client';
import type { CoverInfo, CoverVersion } from '../api/commands';
import { useT } from '../i18n/language';
import type { MessageKey } from '../i18n/en';
import { useToast } from '../components/toast';
import { Button, CopyField, FieldRow, Section, Switch, TextArea, TextInput } from '../components/controls';
import { assetUrl, pickImages } from '../lib/files';
import { storageGet, storageSet } from '../lib/storage';
import { ZoomPane } from '../preview/ZoomPane';
import { pagePicturesKey, usePagePictures } from '../preview/support';
import { trimOf } from '../preview/model';
import type { BookDocumentStore } from '../book/store';
import { CoverPanelPreview } from './CoverPanelPreview';
import { CoverSheet, type CoverSheetProps, type TextEditing } from './CoverSheet';
import { CoverLayoutSection, CoverSamplesPanel, CoverSizeSection, CoverSpineSection } from './CoverLayoutSections';
import { CoverTextSection, type CoverFontRow } from './CoverTextSection';
import { PromptCopyButton } from '../components/PromptCopyButton';
import { AuthorPicker } from '../screens/authors';
import { useSettingsView } from '../lib/settingsView';
import { CoverGenerationRow, useCoverGeneration } from './CoverGeneration';
import { LayoutGuideButton } from './LayoutGuideButton';
import { canGenerateCover, drawButtons } from './coverDraw';
import {
  coverOf,
  isFullWrap,
  isTypeset,
  previewColours,
  shortTitle,
  summaryAuthor,
  summaryFace,
  type CoverReport,
  type CoverSpec,
} from './coverModel';
import './cover.css';

type Slot = 'front' | 'back';
export const coverPreviewKey = 'quelb.coverPreview';

const versionTime = (at: string) => at.replace('T', ' ').replace('Z', '');

function useCoverData(store: BookDocumentStore) {
  const saved = coverOf(store.saved);
  const working = coverOf(store.project);
  const [info, setInfo] = useState<CoverInfo | null>(null);
  const [versions, setVersions] = useState<CoverVersion[]>([]);
  const infoKey = JSON.stringify([saved.front, saved.spineColor, saved.backColor, saved.layout, saved.background]);
  const hasFront = Boolean(working.front);
  useEffect(() => {
    if (!hasFront) {
      setInfo(null);
      return;
    }
    let current = true;
    api.coverInfo(store.id).then(
      (answer) => current && setInfo(answer),
      () => current && setInfo(null),
    );
    return () => {
      current = false;
    };
  }, [store.id, infoKey, hasFront]);
  const versionsKey = JSON.stringify([saved.front, saved.back, (saved.versions as unknown[] | undefined)?.length ?? 0]);
  const reloadVersions = useCallback(() => {
    let current = true;
    api.coverVersions(store.id).then(
      (answer) => current && setVersions(answer),
      () => current && setVersions([]),
    );
    return () => {
      current = false;
    };
  }, [store.id]);
  useEffect(() => reloadVersions(), [reloadVersions, versionsKey]);
  return { info, versions };
}

function CoverPanelCard(props: {
  slot: Slot;
  file: string | null | undefined;
  busy: boolean;
  disabled: boolean;
  getPrompt: () => Promise<string>;
  onPick: () => void;
  onPaste: () => void;
  onCopy: () => void;
  onClear: () => void;
  guide: ReactNode;
}) {
  const t = useT();
  return (
    <div className="cover-panel-card" data-slot={props.slot}>
      <div className="cover-panel-label">{t(`cover.slot.${props.slot}`)}</div>
      <PromptCopyButton
        label={t(props.slot === 'back' ? 'cover.backPrompt' : 'cover.frontPrompt')}
        disabled={props.disabled}
        emptyMessage={t('cover.writeFrontFirst')}
        getText={props.getPrompt}
      />
      <Button size="sm" disabled={props.disabled} onClick={props.onPick}>
        <ImagePlus size={14} aria-hidden />
        {t('cover.selectImage')}
      </Button>
      <Button size="sm" disabled={props.disabled} title={t('cover.pasteImageTitle')} onClick={props.onPaste}>
        {props.busy ? <LoaderCircle className="spin" size={14} aria-hidden /> : <Clipboard size={14} aria-hidden />}
        {t('cover.pasteImage')}
      </Button>
      {props.file && (
        <>
          <Button size="sm" variant="ghost" disabled={props.disabled} title={t('cover.removeImageTitle')} onClick={props.onClear}>
            <Trash2 size={14} aria-hidden />
            {t('cover.removeImage')}
          </Button>
          <Button size="sm" variant="ghost" disabled={props.disabled} title={t('cover.copyImageTitle')} onClick={props.onCopy}>
            <Copy size={14} aria-hidden />
            {t('cover.copyImage')}
          </Button>
        </>
      )}
      {props.guide}
    </div>
  );
}

function CoverVersionTile(props: {
  version: CoverVersion;
  aspect: number;
  busy: boolean;
  locked: boolean;
  onRestore: () => void;
  onDelete: () => void;
}) {
  const t = useT();
  const v = props.version;
  const slot: Slot = v.slot ?? 'front';
  const slotLower = t(`cover.slotLower.${slot}`);
  const time = v.at ? versionTime(v.at) : '';
  let tip = v.current ? t('cover.onSlotNow', { slot: slotLower }) : v.how;
  if (v.width > 0) tip += ` · ${v.width}×${v.height}px`;
  if (time) tip += ` · ${time}`;
  tip += `\n${t('cover.clickToPutBack', { slot: slotLower })}`;
  const badge = v.current
    ? slot === 'back'
      ? 'cover.badgeOnBack'
      : 'cover.badgeOnFront'
    : slot === 'back'
      ? 'cover.badgeBack'
      : 'cover.badgeFront';
  return (
    <div className={`cover-version${v.current ? ' current' : ''}`} style={{ aspectRatio: String(props.aspect) }}>
      <button type="button" title={tip} disabled={v.current || props.locked || !v.path} onClick={props.onRestore}>
        {v.path ? <img src={assetUrl(v.path)} alt="" loading="lazy" /> : <span className="hint">{t('cover.fileMissing')}</span>}
        {props.busy && <LoaderCircle className="spin cover-version-spin" size={18} aria-hidden />}
        <span className="cover-version-badge">{t(badge)}</span>
        {v.width > 0 && <span className="cover-version-size">{v.width}</span>}
      </button>
      {!v.current && !props.locked && (
        <button
          type="button"
          className="cover-version-delete"
          title={t('cover.deletePicture')}
          aria-label={t('cover.deletePicture')}
          onClick={props.onDelete}
        >
          <Trash2 size={12} aria-hidden />
        </button>
      )}
    </div>
  );
}

export default function CoverTab({ store }: { store: BookDocumentStore }) {
  const t = useT();
  const toast = useToast();
  const book = store.project!;
  const cover = coverOf(book);
  const report = store.geometry as CoverReport | null;
  const mobile = platformInfo().mobile;
  const { info, versions } = useCoverData(store);
  const { settings } = useSettingsView();
  const canGenerate = canGenerateCover(settings, mobile);
  const generation = useCoverGeneration(store);
  const running = generation.running !== null;
  const pictures = usePagePictures(store.id, pagePicturesKey(book));
  const [guides, setGuides] = useState(true);
  const [busySlot, setBusySlot] = useState<Slot | null>(null);
  const [busyFile, setBusyFile] = useState<string | null>(null);
  const [selectedLayer, setSelectedLayer] = useState<string | null>(null);
  const [previewShown, setPreviewShown] = useState(() => storageGet(coverPreviewKey) !== 'hidden');
  const [promptsOpen, setPromptsOpen] = useState<boolean | null>(null);
  // Open by default when the tab is shown without a front prompt; decided once, so
  // that typing the first words does not fold the field away under the cursor.
  const [promptsOpenAtFirst] = useState(() => !(coverOf(store.project).frontPrompt ?? '').trim());
  const [coverFonts, setCoverFonts] = useState<CoverFontRow[]>([]);
  useEffect(() => {
    let current = true;
    api.coverFonts().then(
      (list) => current && setCoverFonts(list as unknown as CoverFontRow[]),
      () => current && setCoverFonts([]),
    );
    return () => {
      current = false;
    };
  }, []);

  const fullWrap = isFullWrap(cover);
  const typeset = isTypeset(cover);
  const trim = trimOf(book);
  const patchCover = useCallback(
    (change: (c: CoverSpec) => void) =>
      store.patch((d) => {
        const c = (d.cover ?? (d.cover = {})) as CoverSpec;
        change(c);
      }),
    [store],
  );

  const pathOf = (file: string | null | undefined) => versions.find((v) => v.file === file)?.path ?? null;
  const frontSrc = cover.front ? pathOf(cover.front) : null;
  const backSrc = cover.back ? pathOf(cover.back) : null;
  const colours = previewColours(cover, info);

  const panelAction = async (slot: Slot, run: () => Promise<unknown>, done?: MessageKey) => {
    setBusySlot(slot);
    try {
      const answer = await run();
      if (answer && typeof answer === 'object' && 'id' in answer) await store.replace(answer as typeof book);
      if (done) toast.ok(t(done, { slot: t(`cover.slot.${slot}`) }));
    } catch (error) {
      toast.error(errorText(error));
    } finally {
      setBusySlot(null);
    }
  };
  const pick = async (slot: Slot) => {
    let path: string | undefined;
    try {
      [path] = await pickImages(false);
    } catch (error) {
      toast.error(errorText(error));
      return;
    }
    if (!path) return;
    await panelAction(slot, () => api.setCoverImage(store.id, slot, path), 'cover.slotSet');
  };
  const versionAction = async (file: string, run: () => Promise<unknown>, done?: string) => {
    setBusyFile(file);
    try {
      const answer = await run();
      await store.replace(answer as typeof book);
      if (done) toast.ok(done);
    } catch (error) {
      toast.error(errorText(error));
    } finally {
      setBusyFile(null);
    }
  };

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
  const promptsExpanded = promptsOpen ?? promptsOpenAtFirst;
  const locked = busySlot !== null || busyFile !== null || running;
  const warnings = typeset ? (report?.coverTexts?.warnings ?? []) : [];

  const history = (
    <Section title={t('cover.historyTitle')} hint={t('cover.historyHint')}>
      {versions.length === 0 ? (
        <p className="hint">{t('cover.historyEmpty')}</p>
      ) : (
        <div className="cover-history">
          {versions.map((v) => (
            <CoverVersionTile
              key={v.file}
              version={v}
              aspect={trim.width / trim.height}
              busy={busyFile === v.file}
              locked={locked}
              onRestore={() => {
                const slot: Slot = v.slot ?? 'front';
                void versionAction(
                  v.file,
                  () => api.restoreCoverVersion(store.id, slot, v.file),
                  t('cover.putBackOn', { slot: t(`cover.slotLower.${slot}`) }),
                );
              }}
              onDelete={() => void versionAction(v.file, () => api.deleteCoverVersion(store.id, v.file))}
            />
          ))}
        </div>
      )}
    </Section>
  );

  const summary = [
    (cover.style ?? '').trim() ? t('cover.summaryStyle', { style: (cover.style ?? '').trim() }) : t('cover.summaryNoStyle'),
    cover.includeTitle
      ? t('cover.summaryTitle', { title: (cover.title ?? '').trim() || shortTitle(book.name) })
      : t('cover.summaryNoLettering'),
  ];
  if (cover.includeTitle) {
    const face = summaryFace(cover, report);
    summary.push(typeset ? t('cover.summarySetIn', { face: face || t('cover.summaryDefaultFace') }) : t('cover.summaryDrawn'));
  }
  const coverAuthor = summaryAuthor(book, cover);
  if (coverAuthor) summary.push(t('cover.summaryBy', { author: coverAuthor }));
  const bookSubtitle = String(book.subtitle ?? '').trim();

  return (
    <div className="cover-tab">
      <div className="cover-controls">
        <Section
          title={t(canGenerate ? 'cover.generateTitle' : 'cover.promptsTitle')}
          hint={t(canGenerate ? 'cover.generateHint' : 'cover.promptsHint')}
          right={
            <Button
              size="sm"
              variant="ghost"
              title={t(promptsExpanded ? 'cover.hidePromptsTitle' : 'cover.showPromptsTitle')}
              onClick={() => setPromptsOpen(!promptsExpanded)}
            >
              {t(promptsExpanded ? 'cover.hide' : 'cover.edit')}
            </Button>
          }
        >
          {!promptsExpanded && (
            <button type="button" className="cover-summary" onClick={() => setPromptsOpen(true)}>
              <strong>{t('cover.prompts')}</strong>
              <span className="hint">{summary.join(' · ')}</span>
            </button>
          )}
          {/* Collapsed, the fields stay mounted but out of sight (".stack" would override "hidden"). */}
          <div hidden={!promptsExpanded} className="stack" style={promptsExpanded ? undefined : { display: 'none' }}>
            <CopyField label={t('cover.slot.front')} hint={t('cover.frontHint')} value={cover.frontPrompt ?? ''}>
              <TextArea
                value={cover.frontPrompt ?? ''}
                rows={4}
                placeholder={t('cover.frontPlaceholder')}
                ariaLabel={t('cover.slot.front')}
                onChange={(v) => patchCover((c) => void (c.frontPrompt = v))}
              />
            </CopyField>
            <div className={fullWrap ? '' : 'dimmed'}>
              <FieldRow label={t('cover.slot.back')} hint={t(cover.matchFront ? 'cover.backHintMatch' : 'cover.backHint')} wide>
                <TextArea
                  value={cover.backPrompt ?? ''}
                  rows={3}
                  placeholder={t('cover.backPlaceholder')}
                  ariaLabel={t('cover.slot.back')}
                  onChange={(v) => patchCover((c) => void (c.backPrompt = v))}
                />
              </FieldRow>
            </div>
            <FieldRow label={t('cover.style')} hint={t('cover.styleHint')} wide>
              <TextArea
                value={cover.style ?? ''}
                rows={3}
                placeholder={t('cover.stylePlaceholder')}
                ariaLabel={t('cover.style')}
                onChange={(v) => patchCover((c) => void (c.style = v))}
              />
            </FieldRow>
            <FieldRow label={t('cover.matchFront')} hint={t('cover.matchFrontHint')}>
              <Switch
                checked={Boolean(cover.matchFront)}
                disabled={!fullWrap}
                label={t('cover.matchFront')}
                onChange={(v) => patchCover((c) => void (c.matchFront = v))}
              />
            </FieldRow>
            <FieldRow label={t('cover.renderTitle')} hint={t(cover.includeTitle ? 'cover.renderTitleHintOn' : 'cover.renderTitleHintOff')}>
              <Switch
                checked={Boolean(cover.includeTitle)}
                label={t('cover.renderTitle')}
                onChange={(v) => patchCover((c) => void (c.includeTitle = v))}
              />
            </FieldRow>
            {cover.includeTitle && (
              <>
                <FieldRow label={t('cover.titleOnCover')} hint={t('cover.titleOnCoverHint')}>
                  <TextInput
                    value={cover.title ?? ''}
                    placeholder={shortTitle(book.name)}
                    ariaLabel={t('cover.titleOnCover')}
                    onChange={(v) => patchCover((c) => void (c.title = v))}
                  />
                </FieldRow>
                <FieldRow
                  label={t('cover.alsoSubtitle')}
                  hint={bookSubtitle ? t('cover.alsoSubtitleHint', { subtitle: bookSubtitle }) : t('cover.noSubtitle')}
                >
                  <Switch
                    checked={Boolean(cover.includeSubtitle)}
                    disabled={!bookSubtitle}
                    label={t('cover.alsoSubtitle')}
                    onChange={(v) => patchCover((c) => void (c.includeSubtitle = v))}
                  />
                </FieldRow>
                <FieldRow label={t('cover.author')} hint={t('cover.authorHint')}>
                  <AuthorPicker
                    value={book.authorId ?? null}
                    name={coverAuthor}
                    onChange={(author) =>
                      store.patch((d) => {
                        d.authorId = author?.id ?? null;
                        d.author = author?.name ?? '';
                        const c = (d.cover ?? (d.cover = {})) as CoverSpec;
                        delete c.author;
                      })
                    }
                  />
                </FieldRow>
              </>
            )}
          </div>
          <CoverGenerationRow generation={generation} cover={cover} canGenerate={canGenerate} />
          <div className="cover-panel-cards" dir="ltr">
            {(fullWrap ? (['back', 'front'] as Slot[]) : (['front'] as Slot[])).map((slot) => (
              <CoverPanelCard
                key={slot}
                slot={slot}
                file={cover[slot]}
                busy={busySlot === slot}
                disabled={locked}
                getPrompt={async () => {
                  await store.flush();
                  const prompt = await api.composeCoverPrompt(store.id, slot, false);
                  return prompt.empty ? '' : prompt.text;
                }}
                guide={
                  slot === 'back' || typeset ? (
                    <LayoutGuideButton projectId={store.id} slot={slot} beforeOpen={() => store.flush()} disabled={locked} />
                  ) : null
                }
                onPick={() => void pick(slot)}
                onPaste={() => void panelAction(slot, () => api.pasteCoverArt(store.id, slot), 'cover.slotPasted')}
                onClear={() => void panelAction(slot, () => api.setCoverImage(store.id, slot, null))}
                onCopy={() =>
                  void panelAction(slot, async () => {
                    await api.copyCoverImage(store.id, slot);
                    toast.ok(t('lightbox.imageCopied'));
                  })
                }
              />
            ))}
          </div>
          {canGenerate && settings?.imageSource !== undefined && settings.imageSource !== 'provider' && (
            <p className="hint">{t('cover.chatAppNote')}</p>
          )}
        </Section>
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
        <Section
          title={t('cover.preview')}
          right={
            <div className="row">
              {(!mobile || previewShown) && (
                <span className="row">
                  <span className="hint">{t('cover.guides')}</span>
                  <Switch checked={guides} disabled={!fullWrap} label={t('cover.guides')} onChange={setGuides} />
                </span>
              )}
              {mobile && (
                <Button
                  size="sm"
                  variant="ghost"
                  ariaLabel={t(previewShown ? 'cover.hidePreview' : 'cover.showPreview')}
                  onClick={() => {
                    setPreviewShown(!previewShown);
                    storageSet(coverPreviewKey, previewShown ? 'hidden' : 'shown');
                  }}
                >
                  {t(previewShown ? 'cover.hide' : 'cover.show')}
                </Button>
              )}
            </div>
          }
        >
          {(!mobile || previewShown) && (
            <div className="cover-preview-frame">
              <ZoomPane aspect={aspect} captureTouch>
                <CoverSheet {...sheetProps} />
              </ZoomPane>
            </div>
          )}
          {warnings.length > 0 && (
            <p className="hint warn cover-warnings" title={warnings.join('\n')}>
              {warnings.join(' · ')}
            </p>
          )}
          {!mobile && !cover.front && (
            <div className="notice cover-no-front">
              <span>{t('cover.noFrontYet')}</span>
              {canGenerate && (
                <Button
                  size="sm"
                  variant="primary"
                  disabled={!drawButtons(cover, canGenerate).front.enabled || running}
                  onClick={() => void generation.generate('front')}
                >
                  {t('cover.generateFront')}
                </Button>
              )}
              <Button size="sm" disabled={locked} onClick={() => void pick('front')}>
                {t('cover.chooseFile')}
              </Button>
            </div>
          )}
        </Section>
        <div className="cover-history-wide">{history}</div>
      </div>
    </div>
  );
}
