// The cover tab's "Title and text" section: who letters the cover, and for
// typeset lettering the list of text layers per panel with the selected
// layer's editor. The back end lays the layers out; this only edits cover.texts.
import { useEffect, useState, type PointerEvent as ReactPointerEvent, type ReactNode } from 'react';
import { Eye, EyeOff, GripVertical, TriangleAlert, X } from 'lucide-react';
import { api, errorText, platformInfo } from '../api/client';
import type { JsonObject } from '../api/commands';
import type { Project } from '../api/types';
import { useT } from '../i18n/language';
import { keyFor } from '../i18n/translate';
import { useToast } from '../components/toast';
import { Button, ColourField, FieldRow, Notice, Section, Segmented, Select, StepSlider, Switch, TextArea } from '../components/controls';
import { Sheet } from '../components/overlays';
import type { BookDocumentStore } from '../book/store';
import { CoverFontPicker, GoogleFontSearch } from '../fonts/FontPickers';
import {
  canAddOn,
  coverOf,
  isFullWrap,
  layerWords,
  shortTitle,
  type CoverReport,
  type CoverSpec,
  type CoverText,
  type TextSlot,
} from './coverModel';
import {
  anchorParts,
  deleteLayer,
  dragBegun,
  duplicateLayer,
  keyMoveTarget,
  panelLayers,
  pickHorizontal,
  pickVertical,
  reorderInPanel,
  sliderPlace,
  stepOrder,
  weightChoices,
  weightNeedsReset,
  type Horizontal,
  type Vertical,
} from './textLayers';

export interface CoverFontRow {
  family: string;
  weight: number;
  groupLabel?: string;
  useFor?: string;
  why?: string;
  companion?: string;
  isCompanion?: boolean;
}

const defaultFace = 'Sigmar';
const roles = ['title', 'subtitle', 'author', 'tagline', 'badge', 'custom'] as const;
const slots: TextSlot[] = ['front', 'back', 'spine'];
const anchors = ['top-left', 'top', 'top-right', 'left', 'center', 'right', 'bottom-left', 'bottom', 'bottom-right'] as const;

function patchTexts(store: BookDocumentStore, change: (texts: CoverText[], cover: CoverSpec) => CoverText[] | void) {
  store.patch((d) => {
    const cover = (d.cover ?? (d.cover = {})) as CoverSpec;
    const texts = cover.texts ?? (cover.texts = []);
    const next = change(texts, cover);
    if (next) cover.texts = next;
  });
}

export function CoverTextSection(props: {
  store: BookDocumentStore;
  report: CoverReport | null;
  coverFonts: CoverFontRow[];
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
        texts = (await api.coverTextDefaults(cover as JsonObject)) as unknown as CoverText[];
      } catch (error) {
        toast.error(errorText(error));
      }
    }
    store.patch((d) => {
      const c = (d.cover ?? (d.cover = {})) as CoverSpec;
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
    : display.find((f) => f.family === face)?.why || t('cover.titleFaceDefaultHint');
  const chooseFace = async (family: string, custom: boolean, weight: number) => {
    let layers = texts;
    try {
      if (layers.length === 0) layers = (await api.coverTextDefaults(cover as JsonObject)) as unknown as CoverText[];
      if (!layers.some((l) => l.role === 'title' && l.slot === 'front'))
        layers = [...layers, (await api.coverTextPreset('title', 'front', layers as unknown as JsonObject[])) as unknown as CoverText];
    } catch (error) {
      toast.error(errorText(error));
      return;
    }
    store.patch((d) => {
      const c = (d.cover ?? (d.cover = {})) as CoverSpec;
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

function TextLayerList(props: {
  store: BookDocumentStore;
  report: CoverReport | null;
  coverFonts: CoverFontRow[];
  selectedId: string | null;
  onSelect: (id: string | null) => void;
  renderPreview?: (slot: TextSlot) => ReactNode;
}) {
  const t = useT();
  const toast = useToast();
  const { store, report } = props;
  const book = store.project!;
  const cover = coverOf(book);
  const texts = cover.texts ?? [];
  const reportLayers = report?.coverTexts?.layers ?? [];
  const spineAllowed = report?.cover?.spineTextAllowed ?? false;
  const mobile = platformInfo().mobile;
  const [adding, setAdding] = useState<{ open: boolean; role: string; slot: TextSlot }>({ open: false, role: 'tagline', slot: 'front' });
  const [sheetOpen, setSheetOpen] = useState(false);
  const [drag, setDrag] = useState<{ id: string; slot: TextSlot; from: number; over: number } | null>(null);
  const selected = texts.find((l) => l.id === props.selectedId) ?? null;
  const hasSelection = selected !== null;
  useEffect(() => {
    if (!hasSelection) setSheetOpen(false);
  }, [hasSelection]);

  const shown = slots.filter((s) => s === 'front' || texts.some((l) => l.slot === s));
  const add = async () => {
    try {
      const made = (await api.coverTextPreset(adding.role, adding.slot, texts as unknown as JsonObject[])) as unknown as CoverText;
      patchTexts(store, (list) => void list.push(made));
      setAdding((a) => ({ ...a, open: false }));
      props.onSelect(made.id);
      if (mobile) setSheetOpen(true);
    } catch (error) {
      toast.error(errorText(error));
    }
  };
  const familyOf = (id: string) => reportLayers.find((l) => l.id === id)?.lines[0]?.family;
  const issuesOf = (id: string) => reportLayers.find((l) => l.id === id)?.issues.map((i) => i.message) ?? [];
  const spineBlocked = adding.slot === 'spine' && !spineAllowed;
  const openLayer = (id: string) => {
    props.onSelect(id);
    setSheetOpen(true);
  };
  const move = (id: string, from: number, to: number) => patchTexts(store, (all) => void reorderInPanel(all, id, from, to));

  // A pointer drag starts once the pointer has moved 6 px from where it was pressed;
  // the row under the pointer within the same panel is the drop place.
  const startDrag = (layer: CoverText, from: number) => (e: ReactPointerEvent) => {
    if (e.pointerType === 'mouse' && e.button !== 0) return;
    e.preventDefault();
    const start = { x: e.clientX, y: e.clientY };
    let state: { id: string; slot: TextSlot; from: number; over: number } | null = null;
    const overAt = (x: number, y: number) => {
      const row = document.elementFromPoint(x, y)?.closest('[data-layer-index]');
      return row && row.getAttribute('data-slot') === layer.slot ? Number(row.getAttribute('data-layer-index')) : null;
    };
    const stop = () => {
      window.removeEventListener('pointermove', onMove);
      window.removeEventListener('pointerup', onUp);
      window.removeEventListener('pointercancel', onCancel);
      setDrag(null);
    };
    const onMove = (ev: PointerEvent) => {
      if (!state && !dragBegun(start, { x: ev.clientX, y: ev.clientY })) return;
      state = { id: layer.id, slot: layer.slot, from, over: overAt(ev.clientX, ev.clientY) ?? state?.over ?? from };
      setDrag(state);
    };
    const onUp = (ev: PointerEvent) => {
      stop();
      if (!state) return;
      const over = overAt(ev.clientX, ev.clientY) ?? state.over;
      if (over !== from) move(layer.id, from, over);
    };
    const onCancel = () => {
      state = null;
      stop();
    };
    window.addEventListener('pointermove', onMove);
    window.addEventListener('pointerup', onUp);
    window.addEventListener('pointercancel', onCancel);
  };

  const actions = selected && (
    <LayerActions
      store={store}
      layer={selected}
      onSelect={props.onSelect}
      onDeleted={() => {
        setSheetOpen(false);
      }}
    />
  );
  const editor = selected && (
    <TextLayerEditor store={store} project={book} layer={selected} issues={issuesOf(selected.id)} coverFonts={props.coverFonts} />
  );

  return (
    <div className="text-layers">
      {shown.map((slot) => {
        const list = panelLayers(texts, slot).reverse();
        return (
          <div key={slot} className="text-layer-panel">
            <div className="row spread">
              <strong>{t(`coverText.slot.${slot}`)}</strong>
              <Button
                size="sm"
                variant="ghost"
                title={t('coverText.addOn', { slot: t(`coverText.slotLower.${slot}`) })}
                disabled={!canAddOn(slot, cover, spineAllowed)}
                onClick={() => setAdding({ open: true, role: 'tagline', slot })}
              >
                {t('coverText.add')}
              </Button>
            </div>
            {list.length === 0 && <p className="hint">{t(slot === 'front' ? 'coverText.noLayersFront' : 'coverText.nothingHere')}</p>}
            <ul className="text-layer-rows">
              {list.map((layer, index) => {
                const issues = issuesOf(layer.id);
                const family = familyOf(layer.id);
                const words = layerWords(book, layer);
                const dragged = drag?.id === layer.id;
                const target = drag !== null && !dragged && drag.slot === slot && drag.over === index;
                return (
                  <li
                    key={layer.id}
                    data-layer-index={index}
                    data-slot={slot}
                    className={`text-layer-row${props.selectedId === layer.id ? ' selected' : ''}${layer.visible === false ? ' dimmed' : ''}${dragged ? ' dragging' : ''}${target ? ` drop-${drag.from < index ? 'below' : 'above'}` : ''}`}
                  >
                    <button
                      type="button"
                      className="drag-handle"
                      aria-label={t('coverText.reorder', { role: t(keyFor('coverText.role.', layer.role)) })}
                      title={t('coverText.dragToReorder')}
                      onPointerDown={startDrag(layer, index)}
                      onKeyDown={(e) => {
                        const to = keyMoveTarget(e.key, index, list.length);
                        if (to === null) return;
                        e.preventDefault();
                        move(layer.id, index, to);
                      }}
                    >
                      <GripVertical size={14} aria-hidden />
                    </button>
                    <button
                      type="button"
                      className="text-layer-main"
                      onClick={() => (mobile ? openLayer(layer.id) : props.onSelect(props.selectedId === layer.id ? null : layer.id))}
                    >
                      <span>
                        {t(keyFor('coverText.role.', layer.role))}
                        {family && ` · ${family}`}
                        {layer.visible === false && ` · ${t('coverText.hidden')}`}
                        {issues.length > 0 && (
                          <span
                            className="warn"
                            role="img"
                            aria-label={t('coverText.warnings', { count: issues.length })}
                            title={issues.join('\n')}
                          >
                            <TriangleAlert size={12} aria-hidden />
                          </span>
                        )}
                      </span>
                      <span className="hint">{words || t('coverText.empty')}</span>
                    </button>
                    <Button
                      size="sm"
                      variant="ghost"
                      ariaLabel={t(layer.visible === false ? 'coverText.show' : 'coverText.hide')}
                      title={t(layer.visible === false ? 'coverText.show' : 'coverText.hide')}
                      onClick={() =>
                        patchTexts(store, (all) => void (all.find((l) => l.id === layer.id)!.visible = layer.visible === false))
                      }
                    >
                      {layer.visible === false ? <EyeOff size={14} aria-hidden /> : <Eye size={14} aria-hidden />}
                    </Button>
                    {mobile && (
                      <Button size="sm" variant="ghost" onClick={() => openLayer(layer.id)}>
                        {t('coverText.edit')}
                      </Button>
                    )}
                  </li>
                );
              })}
            </ul>
          </div>
        );
      })}
      {!mobile && !selected && texts.length > 0 && <p className="hint">{t('coverText.selectHint')}</p>}
      {!mobile && selected && (
        <div className="text-layer-editing">
          <div className="row spread">
            <strong>
              {t('coverText.editing', { slot: t(`coverText.slot.${selected.slot}`), role: t(keyFor('coverText.role.', selected.role)) })}
            </strong>
            <Button size="sm" variant="ghost" title={t('common.done')} ariaLabel={t('common.done')} onClick={() => props.onSelect(null)}>
              <X size={14} aria-hidden />
            </Button>
          </div>
          <p className="hint">{layerWords(book, selected) || t('coverText.empty')}</p>
          {actions}
          {editor}
        </div>
      )}
      {mobile && (
        <Sheet
          open={sheetOpen && selected !== null}
          side="full"
          title={
            selected ? `${t(`coverText.slot.${selected.slot}`)} · ${t(keyFor('coverText.role.', selected.role))}` : t('coverText.layer')
          }
          preview={selected && props.renderPreview?.(selected.slot)}
          onClose={() => setSheetOpen(false)}
          footer={actions}
        >
          {editor}
        </Sheet>
      )}
      <Sheet
        open={adding.open}
        side={mobile ? 'full' : 'right'}
        title={t('coverText.addTitle')}
        description={mobile ? undefined : t('coverText.addDescription')}
        preview={mobile ? props.renderPreview?.(adding.slot) : undefined}
        onClose={() => setAdding((a) => ({ ...a, open: false }))}
        footer={
          <>
            <Button onClick={() => setAdding((a) => ({ ...a, open: false }))}>{t('common.cancel')}</Button>
            <Button variant="primary" disabled={spineBlocked} onClick={() => void add()}>
              {t('coverText.add')}
            </Button>
          </>
        }
      >
        <FieldRow label={t('coverText.kind')} hint={t('coverText.kindHint')}>
          <Select
            value={adding.role}
            ariaLabel={t('coverText.kind')}
            options={roles.map((r) => ({ value: r, label: t(`coverText.role.${r}`) }))}
            onChange={(role) => setAdding((a) => ({ ...a, role }))}
          />
        </FieldRow>
        <FieldRow label={t('coverText.where')}>
          <Segmented
            value={adding.slot}
            options={(isFullWrap(cover) ? slots : (['front'] as TextSlot[])).map((s) => ({
              value: s,
              label: t(`coverText.slot.${s}`),
              title: s === 'spine' && !spineAllowed ? t('coverText.spineMinTitle') : undefined,
            }))}
            onChange={(slot) => setAdding((a) => ({ ...a, slot: slot as TextSlot }))}
          />
        </FieldRow>
        {spineBlocked && <Notice kind="warn">{t('coverText.spineTooThin')}</Notice>}
      </Sheet>
    </div>
  );
}

function LayerActions(props: { store: BookDocumentStore; layer: CoverText; onSelect: (id: string | null) => void; onDeleted: () => void }) {
  const t = useT();
  const toast = useToast();
  const { store, layer } = props;
  const panel = panelLayers(coverOf(store.project).texts ?? [], layer.slot);
  const at = panel.findIndex((l) => l.id === layer.id);
  return (
    <div className="row wrap">
      <Button
        size="sm"
        title={t('coverText.bringForward')}
        disabled={at === panel.length - 1}
        onClick={() => patchTexts(store, (all) => void stepOrder(all, layer.id, 1))}
      >
        {t('coverText.forward')}
      </Button>
      <Button
        size="sm"
        title={t('coverText.sendBack')}
        disabled={at === 0}
        onClick={() => patchTexts(store, (all) => void stepOrder(all, layer.id, -1))}
      >
        {t('coverText.back')}
      </Button>
      <Button
        size="sm"
        onClick={() => {
          let id: string | null = null;
          patchTexts(store, (all) => void (id = duplicateLayer(all, layer.id)?.id ?? null));
          props.onSelect(id);
        }}
      >
        {t('coverText.duplicate')}
      </Button>
      <Button
        size="sm"
        variant="danger"
        onClick={() => {
          patchTexts(store, (all) => deleteLayer(all, layer.id));
          props.onSelect(null);
          props.onDeleted();
          // An empty list under typeset lettering means the book's own three layers.
          const cover = coverOf(store.project);
          if ((cover.texts ?? []).length === 0 && cover.lettering?.mode === 'typeset') toast.warn(t('coverText.lastDeleted'));
        }}
      >
        {t('common.delete')}
      </Button>
    </div>
  );
}

function TextLayerEditor(props: {
  store: BookDocumentStore;
  project: Project;
  layer: CoverText;
  issues: string[];
  coverFonts: CoverFontRow[];
}) {
  const t = useT();
  const { store, project, layer } = props;
  const cover = coverOf(project);
  const spine = layer.slot === 'spine';
  const stacked = Boolean(layer.stackAfter);
  const update = (change: (l: CoverText) => void) =>
    patchTexts(store, (all) => {
      const own = all.find((l) => l.id === layer.id);
      if (own) change(own);
    });
  const bookSubtitle = String(project.subtitle ?? '').trim();
  const words = layerWords(project, layer);
  const ownText = (layer.text ?? '').trim() !== '';
  const bookWords = ['title', 'subtitle', 'author'].includes(layer.role);
  const { h, v } = anchorParts(layer.anchor);
  const size = (layer.size as { mode?: string; pt?: number } | undefined) ?? { mode: 'fit' };
  const effect = (layer.effect as string | undefined) ?? 'none';
  const shape = (layer.shape as string | undefined) ?? 'none';
  const candidates = (coverOf(project).texts ?? []).filter((o) => o.id !== layer.id && o.slot === layer.slot && !o.stackAfter && !spine);
  const pct = (n: number) => `${Math.round(n)} %`;
  const display = props.coverFonts.filter((f) => !f.isCompanion);
  const texts = coverOf(project).texts ?? [];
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
            onChange={(on) => store.patch((d) => void ((d.cover as CoverSpec).includeSubtitle = on))}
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
            onChange={(text) => update((l) => void (l.text = text))}
          />
        </FieldRow>
      )}
      <FieldRow label={t('coverText.role')} hint={t('coverText.roleHint')}>
        <Select
          value={layer.role}
          ariaLabel={t('coverText.role')}
          options={roles.map((r) => ({ value: r, label: t(`coverText.role.${r}`) }))}
          onChange={(role) => update((l) => void (l.role = role))}
        />
      </FieldRow>
      <FieldRow
        label={t('coverText.font')}
        hint={
          layer.customFont
            ? t('coverText.fontHintCustom')
            : curated?.why
              ? `${curated.useFor ?? ''} — ${curated.why}`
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
      <FieldRow label={t('coverText.size')} hint={t(size.mode === 'pt' ? 'coverText.sizeHintPt' : 'coverText.sizeHintFit')}>
        <Segmented
          value={size.mode === 'pt' ? 'pt' : 'fit'}
          options={[
            { value: 'fit', label: t('coverText.fit') },
            { value: 'pt', label: t('coverText.points') },
          ]}
          onChange={(mode) => update((l) => void (l.size = mode === 'pt' ? { mode: 'pt', pt: 24 } : { mode: 'fit' }))}
        />
      </FieldRow>
      {size.mode === 'pt' && (
        <StepSlider
          label={t('coverText.points')}
          value={size.pt ?? 24}
          min={6}
          max={160}
          step={1}
          suffix="pt"
          onChange={(pt) => update((l) => void (l.size = { mode: 'pt', pt }))}
        />
      )}
      {(stacked || candidates.length > 0) && (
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
      )}
      {!stacked && (
        <>
          {!spine && (
            <>
              <StepSlider
                label={t('coverText.across')}
                hint={t('coverText.acrossHint')}
                value={Math.round(layer.x)}
                min={0}
                max={100}
                step={1}
                format={pct}
                onChange={(x) => update((l) => void (l.x = sliderPlace(x)))}
              />
              <Segmented
                dir="ltr"
                value={h}
                options={(['left', 'center', 'right'] as Horizontal[]).map((part) => ({
                  value: part,
                  label: t(`coverText.${part === 'center' ? 'centre' : part}`),
                }))}
                onChange={(part) => update((l) => pickHorizontal(l, part as Horizontal))}
              />
            </>
          )}
          <StepSlider
            label={t(spine ? 'coverText.alongSpine' : 'coverText.down')}
            value={Math.round(layer.y)}
            min={0}
            max={100}
            step={1}
            format={pct}
            onChange={(y) => update((l) => void (l.y = sliderPlace(y)))}
          />
          {!spine && (
            <>
              <Segmented
                dir="ltr"
                value={v}
                options={(['top', 'center', 'bottom'] as Vertical[]).map((part) => ({
                  value: part,
                  label: t(`coverText.${part === 'center' ? 'middle' : part}`),
                }))}
                onChange={(part) => update((l) => pickVertical(l, part as Vertical))}
              />
              <FieldRow label={t('coverText.anchor')} hint={t('coverText.anchorHint')}>
                <Select
                  value={layer.anchor ?? 'center'}
                  ariaLabel={t('coverText.anchor')}
                  options={anchors.map((a) => ({ value: a, label: t(`coverText.anchor.${a}`) }))}
                  onChange={(a) => update((l) => void (l.anchor = a))}
                />
              </FieldRow>
            </>
          )}
          <StepSlider
            label={t(spine ? 'coverText.length' : 'coverText.width')}
            value={Number(layer.w ?? 80)}
            min={5}
            max={100}
            step={1}
            format={pct}
            onChange={(w) => update((l) => void (l.w = w))}
          />
          {!spine && (
            <StepSlider
              label={t('coverText.height')}
              value={Number(layer.h ?? 20)}
              min={3}
              max={100}
              step={1}
              format={pct}
              onChange={(hh) => update((l) => void (l.h = hh))}
            />
          )}
        </>
      )}
      {!spine && (
        <FieldRow label={t('coverText.align')}>
          <div dir="ltr">
            <Segmented
              value={String(layer.align ?? 'center')}
              options={(['left', 'center', 'right'] as const).map((a) => ({
                value: a,
                label: t(`coverText.${a === 'center' ? 'centre' : a}`),
              }))}
              onChange={(a) => update((l) => void (l.align = a))}
            />
          </div>
        </FieldRow>
      )}
      <StepSlider
        label={t('coverText.letterSpacing')}
        value={Number(layer.tracking ?? 0)}
        min={-100}
        max={400}
        step={10}
        format={(n) => `${(n / 1000).toFixed(2)} em`}
        onChange={(n) => update((l) => void (l.tracking = n))}
      />
      <StepSlider
        label={t('coverText.lineHeight')}
        value={Math.round(Number(layer.lineHeight ?? 0) * 100)}
        min={0}
        max={300}
        step={5}
        format={(n) => (n === 0 ? t('common.auto') : `${(n / 100).toFixed(2)}×`)}
        onChange={(n) => update((l) => void (l.lineHeight = n / 100))}
      />
      <FieldRow label={t('coverText.capitals')} hint={t('coverText.capitalsHint')}>
        <Switch
          checked={Boolean(layer.uppercase)}
          label={t('coverText.capitals')}
          onChange={(on) => update((l) => void (l.uppercase = on))}
        />
      </FieldRow>
      {!spine && (
        <StepSlider
          label={t('coverText.turn')}
          hint={t('coverText.turnHint')}
          value={Number(layer.rotation ?? 0)}
          min={-15}
          max={15}
          step={1}
          suffix="°"
          onChange={(n) => update((l) => void (l.rotation = n))}
        />
      )}
      <FieldRow label={t('coverText.colour')} hint={t('coverText.colourHint')}>
        <ColourField allowAuto value={layer.color ? layer.color : null} onChange={(c) => update((l) => void (l.color = c ?? ''))} />
      </FieldRow>
      <StepSlider
        label={t('coverText.opacity')}
        value={Math.round((layer.opacity ?? 1) * 100)}
        min={10}
        max={100}
        step={5}
        format={pct}
        onChange={(n) => update((l) => void (l.opacity = n / 100))}
      />
      <FieldRow label={t('coverText.legibility')} hint={t('coverText.legibilityHint')}>
        <Segmented
          value={effect}
          options={(['none', 'outline', 'shadow', 'glow'] as const).map((e) => ({ value: e, label: t(`coverText.${e}`) }))}
          onChange={(e) => update((l) => void (l.effect = e))}
        />
      </FieldRow>
      {effect !== 'none' && (
        <>
          <FieldRow label={t('coverText.effectColour')}>
            <ColourField
              allowAuto
              value={(layer.effectColor as string | null | undefined) ?? null}
              onChange={(c) => update((l) => void (l.effectColor = c))}
            />
          </FieldRow>
          <StepSlider
            label={t('coverText.effectStrength')}
            value={Math.round(Number(layer.effectStrength ?? 1) * 100)}
            min={50}
            max={200}
            step={10}
            format={pct}
            onChange={(n) => update((l) => void (l.effectStrength = n / 100))}
          />
        </>
      )}
      {!spine && (
        <FieldRow label={t('coverText.shapeBehind')} hint={t('coverText.shapeHint')}>
          <Segmented
            value={shape}
            options={(['none', 'circle', 'tag', 'ribbon'] as const).map((s) => ({ value: s, label: t(`coverText.${s}`) }))}
            onChange={(s) => update((l) => void (l.shape = s))}
          />
        </FieldRow>
      )}
      {!spine && shape !== 'none' && (
        <>
          <FieldRow label={t('coverText.shapeColour')}>
            <ColourField
              allowAuto
              value={(layer.shapeColor as string) || null}
              onChange={(c) => update((l) => void (l.shapeColor = c ?? ''))}
            />
          </FieldRow>
          <StepSlider
            label={t('coverText.shapeOpacity')}
            value={Math.round(Number(layer.shapeOpacity ?? 1) * 100)}
            min={10}
            max={100}
            step={5}
            format={pct}
            onChange={(n) => update((l) => void (l.shapeOpacity = n / 100))}
          />
          <StepSlider
            label={t('coverText.padding')}
            value={Number(layer.shapePadding ?? 0)}
            min={0}
            max={120}
            step={5}
            format={pct}
            onChange={(n) => update((l) => void (l.shapePadding = n))}
          />
        </>
      )}
    </div>
  );
}
