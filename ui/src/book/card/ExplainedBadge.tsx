// A card badge whose explanation matters for what to do next (a trace that
// kept little or nothing of the drawing).
import { useEffect, useId, useLayoutEffect, useRef, useState, type KeyboardEvent, type MouseEvent } from 'react';
import { createPortal } from 'react-dom';
import { useT } from '../../i18n/language';
import type { MessageKey } from '../../i18n/en';
import { explanationPlace, inSight, type Rect } from './explanationPlace';

/**
 * The part of the window where the cards show: the book screen's scrolling
 * tab area below its header, and below the Designs toolbar that stays at the
 * top of that area over the cards. An explanation opens only inside it.
 */
function roomOf(anchor: Element): Rect {
  const view = { left: 0, top: 0, right: document.documentElement.clientWidth, bottom: document.documentElement.clientHeight };
  const area = anchor.closest('.book-tab-area');
  if (!area) return view;
  const box = area.getBoundingClientRect();
  const toolbar = area.querySelector('.designs-toolbar');
  return {
    left: Math.max(view.left, box.left),
    top: Math.max(view.top, box.top, toolbar?.getBoundingClientRect().bottom ?? 0),
    right: Math.min(view.right, box.right),
    bottom: Math.min(view.bottom, box.bottom),
  };
}

/**
 * A click on an open explanation: over its own card's picture it opens that
 * picture as a click there would; anywhere else it does nothing, and the
 * explanation stays open, so that neither it nor the second click of a
 * double-click reaches what lies under it (another card's picture or hidden
 * buttons). A click that ends selecting some of its text opens nothing.
 */
function clickExplanation(event: MouseEvent, anchor: HTMLElement | null) {
  if (event.detail === 1 && !(window.getSelection()?.isCollapsed ?? true)) return;
  const picture = anchor?.closest('.page-card')?.querySelector<HTMLElement>('.preview-button');
  const r = picture?.getBoundingClientRect();
  const { clientX: x, clientY: y } = event;
  if (picture && r && x >= r.left && x <= r.right && y >= r.top && y <= r.bottom) {
    picture.focus({ preventScroll: true });
    picture.click();
  }
}

/** Pixels a wheel step of each `deltaMode` (pixels, lines, pages of `page` pixels) moves. */
const wheelStep = (mode: number, page: number) => (mode === WheelEvent.DOM_DELTA_LINE ? 40 : mode === WheelEvent.DOM_DELTA_PAGE ? page : 1);

/** Where the explanation is: at a place in the window, or not placed yet. */
type Place = { left: number; top: number } | 'measuring';

/**
 * The badge is a stop of the Tab order with its explanation as its
 * description for a screen reader; while it has the focus the explanation is
 * shown whole, until Escape dismisses it (a click on the badge shows it
 * again). The explanation lives at the end of the page, not in the card,
 * whose painting is contained to its own box, and is placed in the window
 * from the badge and the card (`explanationPlace`), never over the header or
 * the toolbar. It closes once its badge is out of sight (scrolled under the
 * toolbar or out of the tab area) and stays closed when the badge comes back
 * into sight, until the badge is clicked, focused or pressed with Enter or
 * Space again; a badge focused out of sight is first scrolled into it. The
 * wheel over it scrolls the tab area, as over the cards. It takes the
 * clicks that land on it (`clickExplanation`), and its text can be selected:
 * pressing it moves the focus away from the badge only until the button is
 * released, and the focus then goes back to the badge, so it stays open
 * meanwhile.
 */
export function ExplainedBadge(props: { label: MessageKey; title: MessageKey; tone: string }) {
  const t = useT();
  const explained = useId();
  const badge = useRef<HTMLSpanElement>(null);
  const tip = useRef<HTMLSpanElement>(null);
  const pressing = useRef(false);
  const [open, setOpen] = useState(false);
  const [place, setPlace] = useState<Place>('measuring');

  useLayoutEffect(() => {
    if (!open) {
      setPlace('measuring');
      return;
    }
    const follow = () => {
      const anchor = badge.current;
      const shown = tip.current;
      if (!anchor || !shown) return;
      const own = anchor.getBoundingClientRect();
      const room = roomOf(anchor);
      if (!inSight(own, room)) {
        setOpen(false);
        return;
      }
      const card = anchor.closest('.page-card')?.getBoundingClientRect() ?? own;
      const size = shown.getBoundingClientRect();
      const view = { width: document.documentElement.clientWidth, height: document.documentElement.clientHeight };
      const rtl = getComputedStyle(anchor).direction === 'rtl';
      setPlace(explanationPlace(own, card, size, view, rtl, room.top));
    };
    follow();
    window.addEventListener('scroll', follow, true);
    window.addEventListener('resize', follow);
    return () => {
      window.removeEventListener('scroll', follow, true);
      window.removeEventListener('resize', follow);
    };
  }, [open]);

  /** Pressing the explanation: the focus comes back to the badge once the button is released. */
  const press = () => {
    pressing.current = true;
    window.addEventListener(
      'mouseup',
      () => {
        pressing.current = false;
        if (document.activeElement === document.body || document.activeElement === null) badge.current?.focus({ preventScroll: true });
      },
      { capture: true, once: true },
    );
  };

  /** Escape closes it; Enter and Space open it, as a button's keys do. */
  const keyDown = (event: KeyboardEvent) => {
    if (event.key === 'Escape' && open) {
      event.preventDefault();
      event.stopPropagation();
      setOpen(false);
    } else if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      setOpen(true);
    }
  };

  /** Focused out of sight (under the toolbar, say), the badge is brought into sight first. */
  const focused = () => {
    const anchor = badge.current;
    if (anchor && !inSight(anchor.getBoundingClientRect(), roomOf(anchor))) anchor.scrollIntoView({ block: 'nearest', inline: 'nearest' });
    setOpen(true);
  };

  // Fixed at the end of the page, the explanation lies over the tab area without being in it, so
  // the wheel over it would scroll nothing there on its own.
  useEffect(() => {
    const shown = tip.current;
    if (!shown) return;
    const wheel = (event: WheelEvent) => {
      const area = badge.current?.closest('.book-tab-area');
      if (!area) return;
      event.preventDefault();
      const step = wheelStep(event.deltaMode, area.clientHeight);
      area.scrollBy({ left: event.deltaX * step, top: event.deltaY * step, behavior: 'instant' });
    };
    shown.addEventListener('wheel', wheel, { passive: false });
    return () => shown.removeEventListener('wheel', wheel);
  }, []);

  const state = !open ? '' : typeof place === 'object' ? ' open' : ' measuring';
  return (
    <>
      <span
        ref={badge}
        className={`badge badge-${props.tone}`}
        role="button"
        tabIndex={0}
        title={t(props.title)}
        aria-describedby={explained}
        onFocus={focused}
        onBlur={() => {
          if (!pressing.current) setOpen(false);
        }}
        onClick={() => setOpen(true)}
        onKeyDown={keyDown}
      >
        {t(props.label)}
      </span>
      {createPortal(
        <span
          ref={tip}
          id={explained}
          role="tooltip"
          className={`badge-explanation${state}`}
          style={typeof place === 'object' ? { left: place.left, top: place.top } : undefined}
          onMouseDown={press}
          onClick={(event) => clickExplanation(event, badge.current)}
        >
          {t(props.title)}
        </span>,
        document.body,
      )}
    </>
  );
}
