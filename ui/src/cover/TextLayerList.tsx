// The typeset cover's text layers, panel by panel and top-most first: select,
// show or hide, and reorder them; the selected layer's actions and editor show
// below the list, or in a sheet on a touch screen.
import { useEffect, useState, type ReactNode } from 'react';
import { Eye, EyeOff, GripVertical, TriangleAlert, X } from 'lucide-react';
import { platformInfo } from '../api/client';
import { useT } from '../i18n/language';
import { keyFor } from '../i18n/translate';
import { Button } from '../components/controls';
import { Sheet } from '../components/overlays';
import type { BookDocumentStore } from '../book/store';
import { layerIssueWords } from '../book/tabs/letteringWords';
import { AddLayerSheet, slots, type Adding } from './AddLayerSheet';
import { canAddOn, coverOf, layerWords, type CoverReport, type TextSlot } from './coverModel';
import type { CoverFont } from '../api/commands';
import { LayerActions } from './LayerActions';
import { TextLayerEditor } from './TextLayerEditor';
import { keyMoveTarget, panelLayers, patchTexts, reorderInPanel } from './textLayers';
import { useLayerDrag } from './useLayerDrag';

export function TextLayerList(props: {
  store: BookDocumentStore;
  report: CoverReport | null;
  coverFonts: CoverFont[];
  selectedId: string | null;
  onSelect: (id: string | null) => void;
  renderPreview?: (slot: TextSlot) => ReactNode;
}) {
  const t = useT();
  const { store, report } = props;
  const book = store.project!;
  const cover = coverOf(book);
  const texts = cover.texts ?? [];
  const reportLayers = report?.coverTexts?.layers ?? [];
  const spineAllowed = report?.cover?.spineTextAllowed ?? false;
  const mobile = platformInfo().mobile;
  const [adding, setAdding] = useState<Adding>({ open: false, role: 'tagline', slot: 'front' });
  const [sheetOpen, setSheetOpen] = useState(false);
  const selected = texts.find((l) => l.id === props.selectedId) ?? null;
  const hasSelection = selected !== null;
  useEffect(() => {
    if (!hasSelection) setSheetOpen(false);
  }, [hasSelection]);

  const shown = slots.filter((s) => s === 'front' || texts.some((l) => l.slot === s));
  const familyOf = (id: string) => reportLayers.find((l) => l.id === id)?.lines[0]?.family;
  const issuesOf = (id: string) => reportLayers.find((l) => l.id === id)?.issues.map((i) => layerIssueWords(i, t)) ?? [];
  const openLayer = (id: string) => {
    props.onSelect(id);
    setSheetOpen(true);
  };
  const move = (id: string, from: number, to: number) => patchTexts(store, (all) => void reorderInPanel(all, id, from, to));
  const { drag, startDrag } = useLayerDrag(move);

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
      <AddLayerSheet
        store={store}
        adding={adding}
        setAdding={setAdding}
        spineAllowed={spineAllowed}
        mobile={mobile}
        renderPreview={props.renderPreview}
        onAdded={(id) => {
          props.onSelect(id);
          if (mobile) setSheetOpen(true);
        }}
      />
    </div>
  );
}
