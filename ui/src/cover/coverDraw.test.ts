import { describe, expect, it } from 'vitest';
import { defaults } from '../api/generated/records';
import type { Job } from '../api/jobs';
import { canGenerateCover, drawButtons, drawRequests, runningTarget } from './coverDraw';
import { panelCrop, panelRect, type CoverPanels, type CoverSpec } from './coverModel';

describe('canGenerateCover', () => {
  it.each([
    ['chat app on the desktop needs no key', { imageSource: 'chat-app', imageReady: false }, false, true],
    ['chat app on a phone without a ready provider', { imageSource: 'chat-app', imageReady: false }, true, false],
    ['chat app on a phone with a ready provider', { imageSource: 'chat-app', imageReady: true }, true, true],
    ['provider without a key', { imageSource: 'provider', imageReady: false }, false, false],
    ['no source reads as the provider', { imageReady: false }, false, false],
    ['no settings yet', null, false, false],
    ['a ready provider', { imageSource: 'provider', imageReady: true }, false, true],
  ])('%s', (_, settings, mobile, expected) => {
    expect(canGenerateCover(settings, mobile)).toBe(expected);
  });
});

describe('runningTarget', () => {
  const job = (slot: string | null, command = 'generate_cover_image') => ({ id: `${slot}`, status: 'running', command, slot }) as Job;
  it.each([
    ['the own run wins', 'back', [job('front')], 'back'],
    ['no jobs', null, [], null],
    ['a queued back drawing', null, [job('back')], 'back'],
    ['jobs for both panels', null, [job('front'), job('back')], 'both'],
    ['a job without a slot draws the front', null, [job(null)], 'front'],
    ['other jobs of the book do not count', null, [job(null, 'generate_page_image')], null],
  ] as const)('%s', (_, local, jobs, expected) => {
    expect(runningTarget(local, jobs)).toBe(expected);
  });

  it('queues both panels front first', () => {
    expect(drawRequests('b1', 'both')).toEqual([
      { command: 'generate_cover_image', args: { id: 'b1', slot: 'front' } },
      { command: 'generate_cover_image', args: { id: 'b1', slot: 'back' } },
    ]);
  });
});

describe('drawButtons', () => {
  const wrap: CoverSpec = { ...defaults.CoverSpec, layout: 'full-wrap', frontPrompt: 'a whale', matchFront: false };
  it.each([
    ['blank front prompt', { ...wrap, frontPrompt: '  ' }, true, [false, 'cover.writeFrontFirst'], [true, null], false],
    ['front only has no back', { ...wrap, layout: 'front' }, true, [true, null], [false, 'cover.noBackFrontOnly'], false],
    ['matching a front that is not there', { ...wrap, matchFront: true }, true, [true, null], [true, 'cover.noFrontToMatch'], true],
    ['matching a front that is there', { ...wrap, matchFront: true, front: 'f.png' }, true, [true, null], [true, null], true],
    ['nothing can draw', wrap, false, [false, null], [false, null], false],
  ] as const)('%s', (_, cover, canGenerate, front, back, both) => {
    const b = drawButtons(cover as CoverSpec, canGenerate);
    expect([b.front.enabled, b.front.title]).toEqual(front);
    expect([b.back.enabled, b.back.title]).toEqual(back);
    expect(b.both.enabled).toBe(both);
  });

  it('offers a redraw for a panel that has a picture', () => {
    const b = drawButtons({ ...wrap, front: 'f.png', back: 'b.png' }, true);
    expect([b.front.label, b.back.label]).toEqual(['cover.redrawFront', 'cover.redrawBack']);
  });
});

describe('panelRect and panelCrop', () => {
  const rect = (left: number, width: number) => ({ left, top: 0, width, height: 3375 });
  const panels = {
    width: 5400,
    height: 3375,
    back: rect(0, 2588),
    spine: rect(2588, 224),
    front: rect(2812, 2588),
  } as CoverPanels;
  const wrap: CoverSpec = { ...defaults.CoverSpec, layout: 'full-wrap' };

  it('cuts the front, the back and the spine with 0.75 in of each side', () => {
    expect(panelRect('front', wrap, panels)).toEqual(panels.front);
    expect(panelRect('back', wrap, panels)).toEqual(panels.back);
    expect(panelRect('spine', wrap, panels)).toEqual(rect(2363, 674));
  });

  it('keeps a spine cut on the sheet', () => {
    const thin = { ...panels, width: 300, spine: rect(100, 50) };
    expect(panelRect('spine', wrap, thin)).toEqual(rect(0, 300));
  });

  it('shows the whole sheet for a front-only cover or before the first report', () => {
    expect(panelRect('front', { ...wrap, layout: 'front' }, panels)).toBeNull();
    expect(panelRect('front', wrap, null)).toBeNull();
  });

  it('places the sheet so that the panel fills the frame', () => {
    const crop = panelCrop(panels.front, panels.width, panels.height);
    expect(parseFloat(crop.width)).toBeCloseTo((5400 / 2588) * 100);
    expect(parseFloat(crop.left)).toBeCloseTo((-2812 / 2588) * 100);
    expect([crop.height, crop.top]).toEqual(['100%', '0%']);
  });
});
