// One panel of the cover cut out of the whole sheet: a small zoomable view
// and, behind its expand button, the same crop as large as the window allows.
import { useState } from 'react';
import { Maximize2 } from 'lucide-react';
import { useT } from '../i18n/language';
import { Sheet } from '../components/overlays';
import { ZoomPane } from '../preview/ZoomPane';
import { trimOf } from '../preview/model';
import { CoverSheet, type CoverSheetProps } from './CoverSheet';
import { coverOf, panelCrop, panelRect, type CoverReport, type PanelSlot, type PixelRect } from './coverModel';
import './coverDraw.css';

function Cropped(props: { rect: PixelRect | null; W: number; H: number; sheet: CoverSheetProps }) {
  if (!props.rect) return <CoverSheet {...props.sheet} />;
  return (
    <div className="cover-crop">
      <div className="cover-crop-sheet" style={panelCrop(props.rect, props.W, props.H)}>
        <CoverSheet {...props.sheet} className={`${props.sheet.className ?? ''} cover-sheet-cropped`} />
      </div>
    </div>
  );
}

export function CoverPanelPreview(props: CoverSheetProps & { slot: PanelSlot }) {
  const t = useT();
  const { slot, ...sheet } = props;
  const [full, setFull] = useState(false);
  const panels = (props.geometry as CoverReport | null)?.panels;
  const rect = panelRect(slot, coverOf(props.project), panels);
  const trim = trimOf(props.project);
  const aspect = rect ? rect.width / rect.height : trim.width / trim.height;
  const W = panels?.width ?? 1;
  const H = panels?.height ?? 1;
  const label = t(`cover.previewOf.${slot}`);
  return (
    <div className="cover-panel-preview" role="region" aria-label={label}>
      <div className="cover-panel-preview-frame">
        <ZoomPane aspect={aspect} captureTouch>
          <Cropped rect={rect} W={W} H={H} sheet={sheet} />
        </ZoomPane>
      </div>
      <button
        type="button"
        className="icon-btn cover-panel-expand"
        aria-label={t('cover.expandPreview')}
        title={t('cover.fullScreenPreview')}
        onClick={() => setFull(true)}
      >
        <Maximize2 size={14} aria-hidden />
      </button>
      <Sheet open={full} side="full" title={label} onClose={() => setFull(false)}>
        <div className="cover-panel-full" style={{ aspectRatio: String(aspect), width: `min(100%, calc((100vh - 80px) * ${aspect}))` }}>
          <Cropped rect={rect} W={W} H={H} sheet={{ ...sheet, guides: false, textEditing: null }} />
        </div>
      </Sheet>
    </div>
  );
}
