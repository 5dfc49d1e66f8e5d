// The cover drawn in the window as the print file shows it: panels, sample cards
// and pictures placed from the print report's rectangles, the typeset lettering
// from its line metrics, and the moving of text layers by pointer and keys.
// Every length is a share of the sheet, so the drawing scales with its frame.
import { memo, useRef, useState, type CSSProperties, type KeyboardEvent, type PointerEvent } from 'react';
import type { GeometryReport } from '../api/commands';
import type { Project } from '../api/types';
import { useT } from '../i18n/language';
import { withoutDirectionFormatting } from '../i18n/translate';
import { previewFor } from '../book/pageView';
import { awayCoverSides } from '../book/tabs/preflightModel';
import { PagePreview } from '../preview/PagePreview';
import { pagesOf, trimOf, isDrawn } from '../preview/model';
import { useBookFonts, type PicturesMap } from '../preview/support';
import {
  arrowMove,
  artAreas,
  coverDpi,
  coverExtent,
  coverOf,
  dragStep,
  hexColour,
  isFullWrap,
  isTypeset,
  layerOffset,
  layerPosition,
  missingFrontColour,
  needsAttention,
  oneDecimal,
  placeRect,
  sampleCardRects,
  sheetLength,
  spineBand,
  textsOf,
  type CoverReport,
  type DragStart,
  type LiveDrag,
  type PixelRect,
  type TypesetLayer,
  type TypesetLine,
} from './coverModel';

export interface TextEditing {
  selectedId: string | null;
  onSelect: (id: string | null) => void;
  onMove: (id: string, x: number, y: number) => void;
}

export interface CoverSheetProps {
  project: Project;
  geometry: GeometryReport | null;
  frontSrc: string | null;
  backSrc: string | null;
  assets: PicturesMap;
  spineColor: string;
  backColor: string;
  guides: boolean;
  textEditing: TextEditing | null;
  className?: string;
}

const guideColours = { barcode: '#f97316', trim: '#ec4899', safe: '#06b6d4', spine: '#f59e0b', card: '#22c55e' };

function Picture(props: { src: string | null; stretch: boolean; alt: string }) {
  if (!props.src) return null;
  return (
    <img
      className="cover-picture"
      src={props.src}
      alt={props.alt}
      draggable={false}
      style={{ objectFit: props.stretch ? 'fill' : 'contain' }}
    />
  );
}

/** Over a side whose picture the print report says is not in the book's folder: it shows empty, and says why. */
function AwayMark() {
  const t = useT();
  return (
    <span className="not-drawn-mark picture-away-mark cover-away-mark">
      <span>{t('preflight.pictureAway')}</span>
    </span>
  );
}

function Outline(props: { rect: PixelRect; W: number; H: number; colour: string; dashed?: boolean }) {
  const width = `max(1px, ${sheetLength(3, props.W)})`;
  return (
    <div
      className="cover-guide"
      style={{ ...placeRect(props.rect, props.W, props.H), border: `${width} ${props.dashed ? 'dashed' : 'solid'} ${props.colour}` }}
    />
  );
}

function CoverSheetView(props: CoverSheetProps) {
  const { project } = props;
  useBookFonts(project);
  const geometry = props.geometry as CoverReport | null;
  // An address of a file that is away would show a broken picture: the side shows empty instead.
  const away = awayCoverSides(props.geometry);
  const frontSrc = away.has('front') ? null : props.frontSrc;
  const backSrc = away.has('back') ? null : props.backSrc;
  const cover = coverOf(project);
  const trim = trimOf(project);
  const panels = geometry?.panels;
  const stretch = Boolean(cover.fillPanels);
  const background = cover.background || '#ffffff';

  if (!isFullWrap(cover) || !panels || !geometry?.cover) {
    // Front only, or a full wrap before its first report: the trim-shaped front.
    const W = geometry?.cover?.widthPx ?? 0;
    const H = geometry?.cover?.heightPx ?? 0;
    return (
      <div
        data-cover-sheet=""
        dir="ltr"
        className={`cover-sheet ${props.className ?? ''}`}
        style={{ aspectRatio: `${trim.width} / ${trim.height}`, background: frontSrc ? background : missingFrontColour }}
      >
        <Picture src={frontSrc} stretch={stretch} alt="" />
        {away.has('front') && <AwayMark />}
        {geometry?.cover && W > 0 && H > 0 && (
          <CoverLetteringOverlay
            project={project}
            geometry={props.geometry}
            W={W}
            H={H}
            editing={props.textEditing}
            guides={props.guides}
          />
        )}
      </div>
    );
  }

  const W = panels.width;
  const H = panels.height;
  const areas = artAreas(panels, coverExtent(cover));
  const spine = spineBand(panels, areas.front);
  const showBackPicture = cover.backMode === 'image' && Boolean(backSrc);
  const grid = sampleCardRects(project, panels.backTrim);
  const pages = pagesOf(project);
  const radius = `${sheetLength(Math.max(0, (cover.samples?.radiusIn ?? 0) * coverDpi), W)}`;
  const hairline = `max(1px, ${sheetLength(3, W)})`;
  const originalArt = Boolean(cover.samples?.originalArt);
  return (
    <div
      data-cover-sheet=""
      dir="ltr"
      className={`cover-sheet ${props.className ?? ''}`}
      style={{ aspectRatio: `${W} / ${H}`, background }}
    >
      <div className="cover-area" style={{ ...placeRect(spine, W, H), background: props.spineColor }} />
      <div className="cover-area" style={{ ...placeRect(areas.back, W, H), background: showBackPicture ? background : props.backColor }}>
        {showBackPicture && <Picture src={backSrc} stretch={stretch} alt="" />}
        {cover.backMode === 'image' && away.has('back') && <AwayMark />}
      </div>
      {grid?.cards.map((rect, k) => {
        const index = grid.pages[k];
        const page = pages[index];
        if (!isDrawn(page)) return null;
        const preview = previewFor(project, index, props.geometry, props.assets);
        const art = props.assets.get(page.id)?.art ?? null;
        return (
          <div key={page.id} className="cover-card" style={{ ...placeRect(rect, W, H), borderRadius: radius }}>
            <PagePreview {...preview} {...(originalArt ? { src: art, mono: false, darkness: 100 } : {})} eager />
            <div className="cover-card-line" style={{ borderRadius: radius, boxShadow: `inset 0 0 0 ${hairline} #3a3a3a` }} />
          </div>
        );
      })}
      <div className="cover-area" style={{ ...placeRect(areas.front, W, H), background: frontSrc ? background : missingFrontColour }}>
        <Picture src={frontSrc} stretch={stretch} alt="" />
        {away.has('front') && <AwayMark />}
      </div>
      <CoverLetteringOverlay project={project} geometry={props.geometry} W={W} H={H} editing={props.textEditing} guides={props.guides} />
      {props.guides && (
        <div className="cover-guides" aria-hidden>
          {geometry.barcode && <Outline rect={geometry.barcode} W={W} H={H} colour={guideColours.barcode} dashed />}
          <Outline rect={panels.frontTrim} W={W} H={H} colour={guideColours.trim} />
          <Outline rect={panels.backTrim} W={W} H={H} colour={guideColours.trim} />
          <Outline rect={panels.frontSafe} W={W} H={H} colour={guideColours.safe} />
          <Outline rect={panels.backSafe} W={W} H={H} colour={guideColours.safe} />
          <Outline rect={panels.spine} W={W} H={H} colour={guideColours.spine} />
          {panels.spineSafe.width > 0 && <Outline rect={panels.spineSafe} W={W} H={H} colour={guideColours.safe} />}
          {grid?.cards.map((rect, k) => (
            <Outline key={k} rect={rect} W={W} H={H} colour={guideColours.card} dashed={!isDrawn(pages[grid.pages[k]])} />
          ))}
        </div>
      )}
    </div>
  );
}

export const CoverSheet = memo(CoverSheetView);

// A figure the back end could not compute comes as null and draws as 0.
const px = (value: number | null) => value ?? 0;

function lineStyle(line: TypesetLine, W: number, H: number, colour: string, effect: string): CSSProperties {
  const style: CSSProperties = {
    left: `${(px(line.x) / W) * 100}%`,
    top: `${(line.top / H) * 100}%`,
    fontFamily: `"${line.family}", sans-serif`,
    fontWeight: line.weight,
    fontSize: sheetLength(px(line.sizePx), W),
    lineHeight: sheetLength(line.height, W),
    height: sheetLength(line.height, W),
    letterSpacing: sheetLength(px(line.letterSpacingPx), W),
    color: colour,
  };
  const stroke = px(line.strokePx);
  if (stroke > 0) {
    style.WebkitTextStroke = `${sheetLength(2 * stroke, W)} ${effect}`;
    style.paintOrder = 'stroke fill';
  }
  const g = px(line.glowPx);
  const s = px(line.shadowPx);
  if (g > 0) style.textShadow = `0 0 ${sheetLength(g, W)} ${effect}d9, 0 0 ${sheetLength(g / 2, W)} ${effect}d9`;
  else if (s > 0) style.textShadow = `${sheetLength(s, W)} ${sheetLength(s, W)} ${sheetLength(2 * s, W)} ${effect}73`;
  return style;
}

/** The typeset text layers over the sheet, with their hit boxes for selecting and moving. */
export function CoverLetteringOverlay(props: {
  project: Project;
  geometry: GeometryReport | null;
  W: number;
  H: number;
  editing: TextEditing | null;
  guides: boolean;
}) {
  const t = useT();
  const { project, W, H, editing } = props;
  const [live, setLive] = useState<(LiveDrag & { guideX: boolean; guideY: boolean }) | null>(null);
  const drag = useRef<(DragStart & { began: boolean; last: LiveDrag | null }) | null>(null);
  const report = (props.geometry as CoverReport | null)?.coverTexts;
  const cover = coverOf(project);
  if (!report || !isTypeset(cover)) return null;
  const layers = report.layers;
  const docLayers = textsOf(project);

  const offsetOf = (layer: TypesetLayer) => layerOffset(project, layers, layer, live);

  const onPointerDown = (layer: TypesetLayer, e: PointerEvent<HTMLDivElement>) => {
    if (!editing) return;
    e.stopPropagation();
    editing.onSelect(layer.host ?? layer.id);
    if (layer.host) return;
    const sheet = (e.currentTarget as HTMLElement).closest('[data-cover-sheet]');
    const width = sheet?.getBoundingClientRect().width ?? 0;
    if (!width) return;
    e.currentTarget.setPointerCapture(e.pointerId);
    drag.current = {
      id: layer.id,
      pointer: { x: e.clientX, y: e.clientY },
      start: layerPosition(project, layer),
      scale: W / width,
      spine: layer.slot === 'spine',
      safe: layer.safe,
      began: false,
      last: null,
    };
  };
  const onPointerMove = (e: PointerEvent<HTMLDivElement>) => {
    const d = drag.current;
    if (!d) return;
    e.stopPropagation();
    const step = dragStep(d, e.clientX, e.clientY, d.began);
    if (!step.moving) return;
    d.began = true;
    d.last = { id: d.id, x: step.x, y: step.y };
    setLive({ id: d.id, x: step.x, y: step.y, guideX: step.guideX, guideY: step.guideY });
  };
  const onPointerEnd = (e: PointerEvent<HTMLDivElement>) => {
    const d = drag.current;
    if (!d) return;
    e.stopPropagation();
    drag.current = null;
    // The document takes the position before the live drag goes, so the layer does not jump back.
    if (d.began && d.last && editing) editing.onMove(d.id, oneDecimal(d.last.x), oneDecimal(d.last.y));
    setLive(null);
  };
  const onKeyDown = (layer: TypesetLayer, e: KeyboardEvent<HTMLDivElement>) => {
    if (!editing || layer.host) return;
    const next = arrowMove(e.key, e.shiftKey, layerPosition(project, layer), layer.slot === 'spine');
    if (!next) return;
    e.preventDefault();
    editing.onMove(layer.id, next.x, next.y);
  };

  const dragged = live && layers.find((l) => l.id === live.id);
  const lineWidth = `max(1px, ${sheetLength(4, W)})`;
  return (
    <div className={`cover-lettering${editing ? ' editing' : ''}`}>
      {layers.map((layer) => {
        if (layer.lines.length === 0 && !layer.shape) return null;
        const own = docLayers.find((d) => d.id === layer.id);
        const opacity = own ? Math.min(1, Math.max(0, own.opacity ?? 1)) : (layer.opacity ?? 1);
        const colour = hexColour(own?.color) ?? layer.color;
        const { dx, dy } = offsetOf(layer);
        return (
          <div
            key={layer.id}
            className="cover-layer"
            style={{
              opacity,
              transformOrigin: `${(layer.pivot[0] / W) * 100}% ${(layer.pivot[1] / H) * 100}%`,
              transform: `translate(${sheetLength(dx, W)}, ${sheetLength(dy, W)}) rotate(${layer.rotation}deg)`,
            }}
          >
            {layer.shape && (
              <svg className="cover-shape" viewBox={`0 0 ${W} ${H}`} preserveAspectRatio="none" aria-hidden>
                <path d={layer.shape.path} fill={layer.shape.color} fillOpacity={layer.shape.opacity ?? undefined} />
              </svg>
            )}
            {layer.lines.map((line, i) => (
              <span key={i} className="cover-line" style={lineStyle(line, W, H, colour, layer.effectColor)}>
                {withoutDirectionFormatting(line.text)}
              </span>
            ))}
          </div>
        );
      })}
      {layers.map((layer) => {
        if (!(layer.bounds.width > 0)) return null;
        const { dx, dy } = offsetOf(layer);
        const rect = { ...layer.bounds, left: layer.bounds.left + dx, top: layer.bounds.top + dy };
        const attention = needsAttention(layer);
        const selected = editing?.selectedId === (layer.host ?? layer.id);
        const outlined = selected || (attention && (props.guides || Boolean(editing)));
        const focusable = Boolean(editing) && !layer.host;
        return (
          <div
            key={layer.id}
            className="cover-hit"
            data-layer={layer.id}
            title={layer.issues.map((i) => i.message).join('\n') || undefined}
            role={focusable ? 'button' : undefined}
            tabIndex={focusable ? 0 : undefined}
            aria-label={focusable ? t(attention ? 'coverText.layerAriaWarn' : 'coverText.layerAria', { id: layer.id }) : undefined}
            style={{
              ...placeRect(rect, W, H),
              outline: outlined ? `${lineWidth} ${attention ? 'dashed #ef4444' : 'solid #a855f7'}` : undefined,
              pointerEvents: editing ? 'auto' : 'none',
              cursor: editing ? 'move' : undefined,
              touchAction: editing ? 'none' : undefined,
            }}
            onPointerDown={(e) => onPointerDown(layer, e)}
            onPointerMove={onPointerMove}
            onPointerUp={onPointerEnd}
            onPointerCancel={onPointerEnd}
            onKeyDown={(e) => onKeyDown(layer, e)}
          />
        );
      })}
      {dragged && live.guideX && (
        <div
          className="cover-snap"
          style={{
            left: `${((dragged.safe.left + (live.x / 100) * dragged.safe.width) / W) * 100}%`,
            top: `${(dragged.safe.top / H) * 100}%`,
            height: `${(dragged.safe.height / H) * 100}%`,
            width: lineWidth,
          }}
        />
      )}
      {dragged && live.guideY && (
        <div
          className="cover-snap"
          style={{
            top: `${((dragged.safe.top + (live.y / 100) * dragged.safe.height) / H) * 100}%`,
            left: `${(dragged.safe.left / W) * 100}%`,
            width: `${(dragged.safe.width / W) * 100}%`,
            height: lineWidth,
          }}
        />
      )}
    </div>
  );
}
