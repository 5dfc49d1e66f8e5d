// A frame whose content can be zoomed (wheel, pinch) and panned, with swipes
// between spreads when it is not zoomed.
import { useEffect, useRef, useState, type MouseEvent, type PointerEvent, type ReactNode } from 'react';
import { useT } from '../i18n/language';
import { clampPosition, identity, swipeOf, zoomAbout, type Transform } from './spreads';

interface Point {
  x: number;
  y: number;
}

const distance = (a: Point, b: Point) => Math.hypot(a.x - b.x, a.y - b.y);
const midpoint = (a: Point, b: Point) => ({ x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 });

export function ZoomPane(props: {
  aspect: number;
  children: ReactNode;
  onSwipe?: (direction: 'next' | 'previous') => void;
  captureTouch?: boolean;
}) {
  const t = useT();
  const frame = useRef<HTMLDivElement>(null);
  const [transform, setTransform] = useState<Transform>(identity);
  const live = useRef(transform);
  live.current = transform;
  const pointers = useRef(new Map<number, Point>());
  const pinch = useRef<{ dist: number; mid: Point; t: Transform } | null>(null);
  const pan = useRef<{ at: Point; t: Transform } | null>(null);
  const tap = useRef<Point | null>(null);
  const moved = useRef(false);
  const lastTap = useRef(0);

  const local = (e: { clientX: number; clientY: number }): Point => {
    const rect = frame.current?.getBoundingClientRect();
    return { x: e.clientX - (rect?.left ?? 0), y: e.clientY - (rect?.top ?? 0) };
  };
  const size = () => ({ w: frame.current?.clientWidth ?? 1, h: frame.current?.clientHeight ?? 1 });
  const zoomed = transform.z > 1.001;

  // A native listener: the page itself must not scroll under the wheel.
  useEffect(() => {
    const el = frame.current;
    if (!el) return;
    const onWheel = (e: WheelEvent) => {
      e.preventDefault();
      const rect = el.getBoundingClientRect();
      const [px, py] = [e.clientX - rect.left, e.clientY - rect.top];
      setTransform((tr) => zoomAbout(tr, Math.exp(-0.0015 * e.deltaY), px, py, el.clientWidth, el.clientHeight));
    };
    el.addEventListener('wheel', onWheel, { passive: false });
    return () => el.removeEventListener('wheel', onWheel);
  }, []);

  const startPan = () => {
    const [only] = [...pointers.current.values()];
    pan.current = only && live.current.z > 1.001 ? { at: only, t: live.current } : null;
  };

  const onPointerDown = (e: PointerEvent) => {
    if (e.pointerType === 'mouse' && e.button !== 0) return;
    const p = local(e);
    if (pointers.current.size === 0) {
      moved.current = false;
      tap.current = live.current.z <= 1.001 ? p : null;
    } else {
      tap.current = null;
      moved.current = true;
      lastTap.current = 0;
    }
    pointers.current.set(e.pointerId, p);
    (e.currentTarget as Element).setPointerCapture?.(e.pointerId);
    if (pointers.current.size === 2) {
      const [a, b] = [...pointers.current.values()];
      pinch.current = { dist: Math.max(1, distance(a, b)), mid: midpoint(a, b), t: live.current };
      pan.current = null;
    } else if (pointers.current.size === 1) startPan();
  };

  const onPointerMove = (e: PointerEvent) => {
    if (!pointers.current.has(e.pointerId)) return;
    const p = local(e);
    pointers.current.set(e.pointerId, p);
    const from = tap.current ?? pan.current?.at;
    if (from && distance(from, p) > 8) moved.current = true;
    const { w, h } = size();
    if (pinch.current && pointers.current.size >= 2) {
      const [a, b] = [...pointers.current.values()];
      const start = pinch.current;
      const zoomedAt = zoomAbout(start.t, Math.max(1, distance(a, b)) / start.dist, start.mid.x, start.mid.y, w, h);
      const mid = midpoint(a, b);
      setTransform(clampPosition({ ...zoomedAt, x: zoomedAt.x + mid.x - start.mid.x, y: zoomedAt.y + mid.y - start.mid.y }, w, h));
    } else if (pan.current) {
      const start = pan.current;
      setTransform(clampPosition({ z: start.t.z, x: start.t.x + p.x - start.at.x, y: start.t.y + p.y - start.at.y }, w, h));
    }
  };

  const onPointerEnd = (e: PointerEvent) => {
    if (!pointers.current.has(e.pointerId)) return;
    const p = local(e);
    pointers.current.delete(e.pointerId);
    if (e.type !== 'pointerup') {
      tap.current = null;
      moved.current = true;
    }
    if (pointers.current.size === 0) {
      const start = tap.current;
      if (start && !pinch.current) {
        const swipe = swipeOf(p.x - start.x, p.y - start.y);
        if (swipe) {
          moved.current = true;
          props.onSwipe?.(swipe);
        } else if (e.pointerType === 'touch' && !moved.current) {
          const now = Date.now();
          if (now - lastTap.current < 300) setTransform(identity);
          lastTap.current = now;
        }
      }
      pinch.current = null;
      pan.current = null;
      tap.current = null;
    } else if (pointers.current.size === 1) {
      pinch.current = null;
      startPan();
    }
  };

  const onClickCapture = (e: MouseEvent) => {
    if (moved.current) {
      e.stopPropagation();
      e.preventDefault();
      moved.current = false;
    }
  };

  const touchAction = zoomed || props.onSwipe || props.captureTouch ? 'none' : 'pan-y';
  return (
    <div
      ref={frame}
      className="zoom-pane"
      style={{ aspectRatio: String(props.aspect), touchAction }}
      title={zoomed ? t('zoom.dragHint') : t('zoom.zoomHint')}
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onPointerUp={onPointerEnd}
      onPointerCancel={onPointerEnd}
      onLostPointerCapture={onPointerEnd}
      onClickCapture={onClickCapture}
      onDoubleClick={() => setTransform(identity)}
    >
      <div className="zoom-content" style={{ transform: `translate(${transform.x}px, ${transform.y}px) scale(${transform.z})` }}>
        {props.children}
      </div>
      {zoomed && (
        <button type="button" className="zoom-reset" title={t('zoom.reset')} onClick={() => setTransform(identity)}>
          {Math.round(transform.z * 100)}% · {t('zoom.resetShort')}
        </button>
      )}
    </div>
  );
}
