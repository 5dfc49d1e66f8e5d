// The selected layer's order, copy and removal buttons.
import { useT } from '../i18n/language';
import { useToast } from '../components/toast';
import { Button } from '../components/controls';
import type { BookDocumentStore } from '../book/store';
import { coverOf, type CoverText } from './coverModel';
import { deleteLayer, duplicateLayer, panelLayers, patchTexts, stepOrder } from './textLayers';

export function LayerActions(props: {
  store: BookDocumentStore;
  layer: CoverText;
  onSelect: (id: string | null) => void;
  onDeleted: () => void;
}) {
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
