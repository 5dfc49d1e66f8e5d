// Each cover panel's picture buttons: copy its prompt, choose, paste, remove or
// copy its picture, and for lettering its layout guide.
import type { ReactNode } from 'react';
import { Clipboard, Copy, ImagePlus, LoaderCircle, Trash2 } from 'lucide-react';
import { api } from '../api/client';
import { useLanguage, useT } from '../i18n/language';
import { useToast } from '../components/toast';
import { Button } from '../components/controls';
import { PromptCopyButton } from '../components/PromptCopyButton';
import type { BookDocumentStore } from '../book/store';
import { LayoutGuideButton } from './LayoutGuideButton';
import { isFullWrap, isTypeset, type CoverSpec } from './coverModel';
import type { Slot, usePictureActions } from './usePictureActions';
import { awayCoverSides, coverPpi } from '../book/tabs/preflightModel';
import { resolutionNote } from '../lib/printResolution';

function CoverPanelCard(props: {
  slot: Slot;
  file: string | null | undefined;
  /** The picture's print resolution in its panel, when known. */
  ppi: number | null;
  /** The picture is not in the book's folder: there is nothing to copy. */
  away: boolean;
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
          {!props.away && (
            <Button size="sm" variant="ghost" disabled={props.disabled} title={t('cover.copyImageTitle')} onClick={props.onCopy}>
              <Copy size={14} aria-hidden />
              {t('cover.copyImage')}
            </Button>
          )}
        </>
      )}
      {props.file && props.ppi !== null && (
        <span className={`hint panel-ppi${resolutionNote(props.ppi) ? ' amber' : ''}`}>
          {t('preflight.panelPpi', { ppi: Math.round(props.ppi) })}
        </span>
      )}
      {props.guide}
    </div>
  );
}

export function CoverPanelCards(props: {
  store: BookDocumentStore;
  cover: CoverSpec;
  pictures: ReturnType<typeof usePictureActions>;
  locked: boolean;
}) {
  const t = useT();
  const toast = useToast();
  const { store, cover, locked } = props;
  const { busySlot, panelAction, pick } = props.pictures;
  const fullWrap = isFullWrap(cover);
  const typeset = isTypeset(cover);
  const away = awayCoverSides(store.geometry);
  // The cards lie as the cover prints, back on the left; the keyboard reaches them in the reading
  // order, so in a right-to-left language the front (on the right) comes first.
  const rtl = useLanguage().dir === 'rtl';
  const slots: Slot[] = fullWrap ? (rtl ? ['front', 'back'] : ['back', 'front']) : ['front'];
  return (
    <div className={`cover-panel-cards${rtl ? ' read-from-right' : ''}`} dir="ltr">
      {slots.map((slot) => (
        <CoverPanelCard
          key={slot}
          slot={slot}
          file={cover[slot]}
          ppi={coverPpi(store.geometry, slot)}
          away={away.has(slot)}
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
  );
}
