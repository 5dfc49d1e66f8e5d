// One interior page drawn in the window as it prints: frame, artwork window,
// title band, typeset texts and page number, from data already in the window.
import { memo, type CSSProperties } from 'react';
import { useT } from '../i18n/language';
import { numberBadge, pagePlacement, type NumberBadge } from './geometry';
import type { BorderSpec, LiveBox, PageMetrics, PageText, TextStyle, TitleLayout, Trim } from './model';

export interface PagePreviewProps {
  trim: Trim;
  border: BorderSpec;
  background: string;
  liveBox?: LiveBox | null;
  metrics?: PageMetrics | null;
  trimWhitespace?: boolean;
  src?: string | null;
  mono?: boolean;
  darkness?: number;
  grayscale?: boolean;
  nativePage?: boolean;
  pageNumber?: number | null;
  pageNumberSide?: 'left' | 'right';
  texts?: PageText[];
  textStyles?: TextStyle[];
  titleLayout?: TitleLayout | null;
  showLiveBox?: boolean;
  fitHeight?: string;
  alt?: string;
  className?: string;
  /** Pictures are fetched only when shown; cards pass false to defer decoding. */
  eager?: boolean;
}

const pct = (v: number) => `${v}%`;

export function LiveAreaGuide({ trim, liveBox }: { trim: Trim; liveBox?: LiveBox | null }) {
  if (!liveBox) return null;
  const [x, y, w, h] = liveBox;
  return (
    <div
      className="live-guide"
      aria-hidden
      style={{
        left: pct((x / trim.width) * 100),
        top: pct((y / trim.height) * 100),
        width: pct((w / trim.width) * 100),
        height: pct((h / trim.height) * 100),
      }}
    />
  );
}

function badgePath(b: NumberBadge, side: 'left' | 'right'): string {
  const { x, y, size: q, round: j } = b;
  // Rounded: the top corner facing the page's centre and the bottom corner on the frame's outer corner.
  const r = { tl: side === 'right' ? j : 0, tr: side === 'left' ? j : 0, br: side === 'right' ? j : 0, bl: side === 'left' ? j : 0 };
  return [
    `M ${x + r.tl} ${y}`,
    `H ${x + q - r.tr}`,
    r.tr ? `A ${r.tr} ${r.tr} 0 0 1 ${x + q} ${y + r.tr}` : '',
    `V ${y + q - r.br}`,
    r.br ? `A ${r.br} ${r.br} 0 0 1 ${x + q - r.br} ${y + q}` : '',
    `H ${x + r.bl}`,
    r.bl ? `A ${r.bl} ${r.bl} 0 0 1 ${x} ${y + q - r.bl}` : '',
    `V ${y + r.tl}`,
    r.tl ? `A ${r.tl} ${r.tl} 0 0 1 ${x + r.tl} ${y}` : '',
    'Z',
  ].join(' ');
}

function TextBlock(props: { text: PageText; style: TextStyle; trim: Trim; title: boolean; lineHeightPt?: number }) {
  const { text, style, trim, title } = props;
  const size = style.sizePt && style.sizePt > 0 ? style.sizePt : 32;
  const width = text.width > 0 ? text.width : 0.9;
  const x = text.x > 0 ? text.x : 0.5;
  const unit = (pt: number) => `${(pt / 72 / trim.width) * 100}cqw`;
  const lineHeight =
    title && props.lineHeightPt
      ? unit(props.lineHeightPt)
      : String(1.2 * (style.lineHeight && style.lineHeight > 0 ? style.lineHeight : 1.15));
  const colour = style.color || '#000000';
  const hollow = !title && style.hollow;
  const css: CSSProperties = {
    left: pct((x - width / 2) * 100),
    top: pct(text.y * 100),
    width: pct(width * 100),
    fontSize: unit(size),
    lineHeight,
    fontFamily: style.family ? `"${style.family}", sans-serif` : 'sans-serif',
    fontWeight: style.weight && style.weight > 0 ? style.weight : 700,
    textAlign: (style.align as CSSProperties['textAlign']) || 'center',
    textTransform: style.uppercase ? 'uppercase' : undefined,
    color: hollow ? 'transparent' : colour,
    WebkitTextStroke: hollow ? `${unit(style.strokePt && style.strokePt > 0 ? style.strokePt : size / 14)} ${colour}` : undefined,
    whiteSpace: title ? 'pre' : 'pre-wrap',
    fontKerning: title ? 'none' : undefined,
    fontVariantLigatures: title ? 'none' : undefined,
  };
  return (
    <div className="page-text" style={css}>
      {text.text}
    </div>
  );
}

function PagePreviewView(props: PagePreviewProps) {
  const t = useT();
  const { trim, border } = props;
  const W = trim.width;
  const H = trim.height;
  const outer: CSSProperties = {
    aspectRatio: `${W} / ${H}`,
    maxWidth: props.fitHeight ? `min(100%, calc(${props.fitHeight} * ${W / H}))` : undefined,
  };
  const loading = props.eager ? 'eager' : 'lazy';
  if (props.nativePage) {
    return (
      <div
        className={`page-preview native ${props.className ?? ''}`}
        style={{ ...outer, background: '#ffffff' }}
        role="img"
        aria-label={props.alt}
      >
        <div className="page-content" style={{ filter: props.grayscale ? 'grayscale(1)' : undefined }}>
          {props.src && <img className="page-native-img" src={props.src} alt="" loading={loading} decoding="async" draggable={false} />}
        </div>
        {props.showLiveBox && <LiveAreaGuide trim={trim} liveBox={props.liveBox} />}
      </div>
    );
  }
  const title = props.titleLayout && (props.titleLayout.reserveIn ?? 0) > 0 ? props.titleLayout : null;
  const place = pagePlacement(
    trim,
    border,
    props.liveBox,
    props.metrics,
    Boolean(props.mono),
    Boolean(props.trimWhitespace),
    title?.reserveIn ?? 0,
  );
  const darkness = props.darkness ?? 100;
  const imgFilter = darkness < 100 ? `invert(1) brightness(${darkness / 100}) invert(1)` : undefined;
  const side = props.pageNumberSide ?? 'right';
  const badge = numberBadge(trim, border, place.frame, props.pageNumber, side);
  const styles = props.textStyles ?? [];
  const texts: { text: PageText; title: boolean }[] = title
    ? [{ text: title.text, title: true }]
    : (props.texts ?? []).map((text) => ({ text, title: false }));
  const zoom = border.zoom > 0 ? border.zoom : 1;
  const imgStyle: CSSProperties = place.img
    ? { left: pct(place.img.left), top: pct(place.img.top), width: pct(place.img.width), height: pct(place.img.height), filter: imgFilter }
    : {
        inset: 0,
        width: '100%',
        height: '100%',
        objectFit: 'contain',
        objectPosition: 'center',
        transform: border.enabled && zoom !== 1 ? `scale(${zoom})` : undefined,
        transformOrigin: 'center',
        filter: imgFilter,
      };
  return (
    <div
      className={`page-preview ${props.className ?? ''}`}
      style={{ ...outer, background: props.background }}
      role="img"
      aria-label={props.alt}
      data-grayscale-interior={props.grayscale ? '' : undefined}
    >
      <div className="page-content" style={{ filter: props.grayscale ? 'grayscale(1)' : undefined }}>
        <div
          className="art-window"
          style={{
            left: pct(place.box.left),
            top: pct(place.box.top),
            width: pct(place.box.width),
            height: pct(place.box.height),
            borderRadius: place.radius,
            overflow: place.clip ? 'hidden' : 'visible',
          }}
        >
          {props.src && (
            <img className="art-img" src={props.src} alt="" loading={loading} decoding="async" draggable={false} style={imgStyle} />
          )}
        </div>
        {(place.frame || badge) && (
          <svg className="page-svg" viewBox={`0 0 ${W} ${H}`} preserveAspectRatio="none" aria-hidden={!badge}>
            {place.frame && (
              <rect
                x={place.frame.x}
                y={place.frame.y}
                width={place.frame.width}
                height={place.frame.height}
                rx={place.frame.radius}
                ry={place.frame.radius}
                fill="none"
                stroke={place.frame.color}
                strokeWidth={place.frame.thickness}
              />
            )}
            {badge && (
              <g role="img" aria-label={t('bookView.pageNumber', { page: props.pageNumber })}>
                {badge.shape === 'circle' ? (
                  <circle cx={badge.x + badge.size / 2} cy={badge.y + badge.size / 2} r={badge.size / 2} fill={border.color} />
                ) : (
                  <path d={badgePath(badge, side)} fill={border.color} />
                )}
                <text
                  x={badge.x + badge.size / 2}
                  y={badge.baseline}
                  textAnchor="middle"
                  fontFamily="KdpPageNumbers"
                  fontWeight={700}
                  fontSize={badge.fontSize}
                  fill={badge.textColor}
                >
                  {props.pageNumber}
                </text>
              </g>
            )}
          </svg>
        )}
        {texts.map(({ text, title: isTitle }, i) => {
          const style = styles.find((s) => s.id === text.style);
          if (!style || text.text.trim() === '') return null;
          return (
            <TextBlock key={i} text={text} style={style} trim={trim} title={isTitle} lineHeightPt={title?.lineHeightPt ?? undefined} />
          );
        })}
      </div>
      {props.showLiveBox && <LiveAreaGuide trim={trim} liveBox={props.liveBox} />}
    </div>
  );
}

export const PagePreview = memo(PagePreviewView);
