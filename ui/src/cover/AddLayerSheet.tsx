// The sheet that adds a text layer: its kind and its panel; the back end makes
// the new layer from its preset.
import type { ReactNode } from 'react';
import { api, errorText } from '../api/client';
import type { TextRole } from '../api/generated/records';
import { useT } from '../i18n/language';
import { useToast } from '../components/toast';
import { Button, FieldRow, Notice, Segmented, Select } from '../components/controls';
import { Sheet } from '../components/overlays';
import type { BookDocumentStore } from '../book/store';
import { coverOf, isFullWrap, type TextSlot } from './coverModel';
import { roles } from './layerFields';
import { patchTexts } from './textLayers';

export const slots: TextSlot[] = ['front', 'back', 'spine'];

export interface Adding {
  open: boolean;
  role: TextRole;
  slot: TextSlot;
}

export function AddLayerSheet(props: {
  store: BookDocumentStore;
  adding: Adding;
  setAdding: (change: (a: Adding) => Adding) => void;
  spineAllowed: boolean;
  mobile: boolean;
  renderPreview?: (slot: TextSlot) => ReactNode;
  onAdded: (id: string) => void;
}) {
  const t = useT();
  const toast = useToast();
  const { store, adding, setAdding, spineAllowed, mobile } = props;
  const cover = coverOf(store.project);
  const texts = cover.texts ?? [];
  const add = async () => {
    try {
      const made = await api.coverTextPreset(adding.role, adding.slot, texts);
      patchTexts(store, (list) => void list.push(made));
      setAdding((a) => ({ ...a, open: false }));
      props.onAdded(made.id);
    } catch (error) {
      toast.error(errorText(error));
    }
  };
  const spineBlocked = adding.slot === 'spine' && !spineAllowed;
  return (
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
  );
}
