// A card badge whose explanation matters for what to do next (a trace that
// kept little or nothing of the drawing).
import { useId, useLayoutEffect, useRef, useState, type MouseEvent } from 'react';
import { createPortal } from 'react-dom';
import { useT } from '../../i18n/language';
import type { MessageKey } from '../../i18n/en';
import { explanationPlace } from './explanationPlace';

/**
 * The top of the room an explanation may open in: where the book screen's
 * scrolling tab area starts, below its header, or lower, below the Designs
 * toolbar that stays at the top of that area over the cards.
 */
function ceilingOf(anchor: Element): number {
  const area = anchor.closest('.book-tab-area');
  if (!area) return 0;
  const toolbar = area.querySelector('.designs-toolbar');
  return Math.max(area.getBoundingClientRect().top, toolbar?.getBoundingClientRect().bottom ?? 0);
}

/**
 * A click on an open explanation: over its own card's picture it opens that
 * picture as a click there would; anywhere else it does nothing, and the
 * explanation stays open, so that neither it nor the second click of a
 * double-click reaches what lies under it (another card's picture or hidden
 * buttons). It closes once the focus leaves the badge.
 */
function clickExplanation(event: MouseEvent, anchor: HTMLElement | null) {
  const picture = anchor?.closest('.page-card')?.querySelector<HTMLElement>('.preview-button');
  const r = picture?.getBoundingClientRect();
  const { clientX: x, clientY: y } = event;
  if (picture && r && x >= r.left && x <= r.right && y >= r.top && y <= r.bottom) {
    picture.focus({ preventScroll: true });
    picture.click();
  }
}

/**
 * The badge is a stop of the Tab order with its explanation as its
 * description for a screen reader; while it has the focus the explanation is
 * shown whole. The explanation lives at the end of the page, not in the card,
 * whose painting is contained to its own box, and is placed in the window
 * from the badge and the card (`explanationPlace`). It takes the clicks that
 * land on it (`clickExplanation`); pressing it leaves the focus on the badge,
 * so it stays open until the click is done.
 */
export function ExplainedBadge(props: { label: MessageKey; title: MessageKey; tone: string }) {
  const t = useT();
  const explained = useId();
  const badge = useRef<HTMLSpanElement>(null);
  const tip = useRef<HTMLSpanElement>(null);
  const [open, setOpen] = useState(false);
  const [place, setPlace] = useState<{ left: number; top: number } | null>(null);

  useLayoutEffect(() => {
    if (!open) {
      setPlace(null);
      return;
    }
    const follow = () => {
      const anchor = badge.current;
      const shown = tip.current;
      if (!anchor || !shown) return;
      const own = anchor.getBoundingClientRect();
      const card = anchor.closest('.page-card')?.getBoundingClientRect() ?? own;
      const size = shown.getBoundingClientRect();
      const view = { width: document.documentElement.clientWidth, height: document.documentElement.clientHeight };
      const rtl = getComputedStyle(anchor).direction === 'rtl';
      setPlace(explanationPlace(own, card, size, view, rtl, ceilingOf(anchor)));
    };
    follow();
    window.addEventListener('scroll', follow, true);
    window.addEventListener('resize', follow);
    return () => {
      window.removeEventListener('scroll', follow, true);
      window.removeEventListener('resize', follow);
    };
  }, [open]);

  const state = open ? (place ? ' open' : ' measuring') : '';
  return (
    <>
      <span
        ref={badge}
        className={`badge badge-${props.tone}`}
        tabIndex={0}
        title={t(props.title)}
        aria-describedby={explained}
        onFocus={() => setOpen(true)}
        onBlur={() => setOpen(false)}
      >
        {t(props.label)}
      </span>
      {createPortal(
        <span
          ref={tip}
          id={explained}
          role="tooltip"
          className={`badge-explanation${state}`}
          style={place ? { left: place.left, top: place.top } : undefined}
          onMouseDown={(event) => event.preventDefault()}
          onClick={(event) => clickExplanation(event, badge.current)}
        >
          {t(props.title)}
        </span>,
        document.body,
      )}
    </>
  );
}
