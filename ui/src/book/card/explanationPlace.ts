// Where a card badge's explanation opens: whole inside the window, and over
// nothing of the card that is read (its name, its buttons) while there is
// room elsewhere.

export interface Rect {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

export interface Size {
  width: number;
  height: number;
}

/** Between the explanation and what it is placed against, and between it and the window's edges. */
const gap = 6;
const margin = 8;

const clamp = (value: number, low: number, high: number) => Math.max(low, Math.min(value, Math.max(low, high)));

/**
 * The window position (left, top) of an explanation of size `tip` for the
 * badge at `badge` on the card at `card`, in a window of size `view` whose
 * part above `ceiling` (the screen's header and toolbar) it leaves clear. It
 * opens above the badge, over the card's picture; where there is no room
 * there, below the card; else beside the card, on the side with room; and
 * only when none of these fits, over the card, held inside the room. Above
 * and below, it starts where the badge starts (at its right edge in a
 * right-to-left page).
 */
export function explanationPlace(badge: Rect, card: Rect, tip: Size, view: Size, rtl: boolean, ceiling = 0): { left: number; top: number } {
  const highest = ceiling + margin;
  const lowest = view.height - margin - tip.height;
  const rightmost = view.width - margin - tip.width;
  const alongBadge = clamp(rtl ? badge.right - tip.width : badge.left, margin, rightmost);
  const above = badge.top - gap - tip.height;
  if (above >= highest) return { left: alongBadge, top: above };
  // Below a card that has gone up under the toolbar it would lie over the toolbar.
  const below = card.bottom + gap;
  if (below >= highest && below <= lowest) return { left: alongBadge, top: below };
  const top = clamp(badge.top - tip.height / 2, highest, lowest);
  const after = card.right + gap;
  const before = card.left - gap - tip.width;
  const sides = rtl ? [before, after] : [after, before];
  const side = sides.find((left) => left >= margin && left <= rightmost);
  if (side !== undefined) return { left: side, top };
  return { left: alongBadge, top };
}

/**
 * Whether the badge at `badge` is in sight in `room`, the part of the window
 * where cards show (below the header and the toolbar): at least half of it,
 * across and down. Out of sight, its explanation would explain nothing that
 * can be seen.
 */
export function inSight(badge: Rect, room: Rect): boolean {
  const middleX = (badge.left + badge.right) / 2;
  const middleY = (badge.top + badge.bottom) / 2;
  return middleX >= room.left && middleX <= room.right && middleY >= room.top && middleY <= room.bottom;
}
