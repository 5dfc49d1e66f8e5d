import { describe, expect, it } from 'vitest';
import { explanationPlace, inSight, type Rect } from './explanationPlace';

const rect = (left: number, top: number, width: number, height: number): Rect => ({ left, top, right: left + width, bottom: top + height });
const view = { width: 1000, height: 680 };
const tip = { width: 288, height: 150 };

describe('where a badge explanation opens', () => {
  // A card `height` tall at (left, top), its badge 60 × 18 at 10 from its start and `down` from its top.
  const at = (left: number, top: number, height = 360, down = 240) => ({
    card: rect(left, top, 200, height),
    badge: rect(left + 10, top + down, 60, 18),
  });
  it.each([
    ['above the badge, over the picture', at(100, 100), false, { left: 110, top: 184 }],
    ['above, ending where the badge ends in a right-to-left page', at(500, 100), true, { left: 570 - 288, top: 184 }],
    ['above, held inside the window at its edge', at(900, 100), false, { left: 1000 - 8 - 288, top: 184 }],
    ['below the card when the badge is near the top', at(100, -220), false, { left: 110, top: 146 }],
    ['beside the card when neither fits', at(100, -300, 900, 400), false, { left: 306, top: 25 }],
    ['beside, before the card in a right-to-left page', at(600, -300, 900, 400), true, { left: 306, top: 25 }],
    ['on the other side where the first has no room', at(750, -300, 900, 400), false, { left: 456, top: 25 }],
  ])('%s', (_name, { card, badge }, rtl, place) => expect(explanationPlace(badge, card, tip, view, rtl)).toEqual(place));

  it.each([
    // The header and toolbar end at 100: the 84 px above the badge are under them.
    ['below the card when the room above the badge lies under the header', at(100, 0), 100, { left: 110, top: 366 }],
    ['beside the card, below the header, when neither fits', at(100, -300, 900, 400), 100, { left: 306, top: 108 }],
    // The card ends at 60, under the toolbar: below it would be over the toolbar too.
    ['beside the card, below the toolbar, when the card has gone up under it', at(100, -300), 100, { left: 306, top: 108 }],
  ])('%s', (_name, { card, badge }, ceiling, place) => expect(explanationPlace(badge, card, tip, view, false, ceiling)).toEqual(place));

  it.each([
    ['wholly in the room is in sight', rect(110, 300, 60, 18), true],
    ['half under the toolbar is in sight', rect(110, 91, 60, 18), true],
    ['mostly under the toolbar is out of sight', rect(110, 85, 60, 18), false],
    ['above the room, under the header, is out of sight', rect(110, 20, 60, 18), false],
    ['below the room is out of sight', rect(110, 675, 60, 18), false],
  ])('a badge %s', (_name, badge, seen) => expect(inSight(badge, rect(0, 100, 1000, 580))).toBe(seen));

  it('opens over the card, inside the window, when the window has room for nothing else', () => {
    const { card, badge } = at(8, -300, 900, 400);
    expect(explanationPlace(badge, card, tip, { width: 320, height: 680 }, false)).toEqual({ left: 18, top: 25 });
  });
});
