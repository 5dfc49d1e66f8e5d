// The layout guide of a cover panel for a chat app: the picture that marks
// where the lettering and sample cards go, shown full screen with buttons to
// copy it and the prompt that refers to it.
import { useState } from 'react';
import { LayoutTemplate } from 'lucide-react';
import { api, errorText } from '../api/client';
import { useT } from '../i18n/language';
import { useToast } from '../components/toast';
import { Button } from '../components/controls';
import { Sheet } from '../components/overlays';
import { PromptCopyButton } from '../components/PromptCopyButton';
import { assetUrl } from '../lib/files';
import type { CoverSlot } from './coverDraw';
import './coverDraw.css';

export function LayoutGuideButton(props: { projectId: string; slot: CoverSlot; beforeOpen: () => Promise<void>; disabled?: boolean }) {
  const t = useT();
  const toast = useToast();
  const [busy, setBusy] = useState(false);
  const [copying, setCopying] = useState(false);
  // The guide is written again under the same name; the stamp makes the picture reload.
  const [guide, setGuide] = useState<{ path: string; stamp: number } | null>(null);
  const [open, setOpen] = useState(false);

  const show = async () => {
    if (busy) return;
    setBusy(true);
    try {
      await props.beforeOpen();
      const path = await api.coverLayoutGuide(props.projectId, props.slot, false);
      if (path) {
        setGuide({ path, stamp: Date.now() });
        setOpen(true);
      } else toast.ok(t('cover.guideNoAreas'));
    } catch (error) {
      toast.error(errorText(error));
    } finally {
      setBusy(false);
    }
  };

  const copyGuide = async () => {
    setCopying(true);
    try {
      await api.coverLayoutGuide(props.projectId, props.slot, true);
      toast.ok(t('cover.guideCopied'));
    } catch (error) {
      toast.error(errorText(error));
    } finally {
      setCopying(false);
    }
  };

  return (
    <>
      <Button size="sm" variant="ghost" busy={busy} disabled={props.disabled} onClick={() => void show()}>
        {!busy && <LayoutTemplate size={14} aria-hidden />}
        {t('cover.layoutGuide')}
      </Button>
      <Sheet
        open={open}
        side="full"
        title={t(props.slot === 'back' ? 'cover.backLayoutGuide' : 'cover.frontLayoutGuide')}
        onClose={() => setOpen(false)}
        footer={
          <>
            <Button busy={copying} onClick={() => void copyGuide()}>
              {t('cover.copyGuide')}
            </Button>
            <PromptCopyButton
              label={t('cover.copyGuidedPrompt')}
              size="md"
              variant="primary"
              disabled={copying}
              emptyMessage={t('cover.writeFrontFirst')}
              getText={async () => {
                await props.beforeOpen();
                return (await api.composeCoverPrompt(props.projectId, props.slot, true)).text;
              }}
            />
          </>
        }
      >
        <div className="cover-guide-sheet">
          <p className="hint">{t('cover.guideHelp')}</p>
          {guide && <img className="cover-guide-picture" src={`${assetUrl(guide.path)}?v=${guide.stamp}`} alt={t('cover.guideAlt')} />}
          <p className="hint">{t('cover.guideLegend')}</p>
        </div>
      </Sheet>
    </>
  );
}
