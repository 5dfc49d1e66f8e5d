// What the cover tab's drawing controls offer and show: whether the image
// source can draw here, which panels a run is drawing (its own, or the book's
// queued jobs after the tab was opened again), and when each button is open.
import type { Job, JobRequest } from '../api/jobs';
import { isFullWrap, type CoverSpec } from './coverModel';
import type { MessageKey } from '../i18n/en';

export type CoverSlot = 'front' | 'back';
export type DrawTarget = CoverSlot | 'both';

export const coverDrawCommand = 'generate_cover_image';

/**
 * The image source can draw a cover here: a chat-app or relay source on a
 * desktop platform (it needs no key), or any source the settings call ready.
 */
export function canGenerateCover(settings: { imageSource?: unknown; imageReady?: unknown } | null, mobile: boolean): boolean {
  const source = typeof settings?.imageSource === 'string' ? settings.imageSource : 'provider';
  return (source !== 'provider' && !mobile) || settings?.imageReady === true;
}

/** The panels in drawing order. */
export const slotsOf = (target: DrawTarget): CoverSlot[] => (target === 'both' ? ['front', 'back'] : [target]);

/** One job request per panel, in panel order. */
export const drawRequests = (id: string, target: DrawTarget): JobRequest[] =>
  slotsOf(target).map((slot) => ({ command: coverDrawCommand, args: { id, slot } }));

/** The book's active cover drawings. */
export const coverDrawJobs = (active: readonly Job[]): Job[] => active.filter((j) => j.command === coverDrawCommand);

/** What is being drawn: this tab's own run, else what the book's active cover jobs draw, else nothing. */
export function runningTarget(local: DrawTarget | null, active: readonly Job[]): DrawTarget | null {
  if (local) return local;
  const slots = new Set(coverDrawJobs(active).map((j) => (j.slot === 'back' ? 'back' : 'front')));
  if (slots.size === 2) return 'both';
  return slots.size === 1 ? [...slots][0] : null;
}

export interface DrawButton {
  label: MessageKey;
  enabled: boolean;
  /** The tooltip, when there is one. */
  title: MessageKey | null;
}

/** The three drawing buttons: front, back and both. */
export function drawButtons(cover: CoverSpec, canGenerate: boolean): { front: DrawButton; back: DrawButton; both: DrawButton } {
  const fullWrap = isFullWrap(cover);
  const frontDrawable = (cover.frontPrompt ?? '').trim() !== '' && canGenerate;
  const backDrawable = fullWrap && canGenerate;
  let backTitle: MessageKey | null = null;
  if (!fullWrap) backTitle = 'cover.noBackFrontOnly';
  else if (cover.matchFront && !cover.front) backTitle = 'cover.noFrontToMatch';
  return {
    front: {
      label: cover.front ? 'cover.redrawFront' : 'cover.generateFront',
      enabled: frontDrawable,
      title: (cover.frontPrompt ?? '').trim() === '' ? 'cover.writeFrontFirst' : null,
    },
    back: { label: cover.back ? 'cover.redrawBack' : 'cover.generateBack', enabled: backDrawable, title: backTitle },
    both: { label: 'cover.bothFrontFirst', enabled: frontDrawable && fullWrap, title: null },
  };
}
