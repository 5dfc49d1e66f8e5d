// Texts and rules of the earlier-drawings strips of the lightbox and the design cards.
import type { PageVersion } from '../../api/commands';
import type { MessageKey } from '../../i18n/en';
import type { Translate } from '../../i18n/translate';

export const lowResolutionNote = 'low resolution for KDP';

/** The strip shows only when some version is not the page's drawing now. */
export function hasEarlierVersions(versions: readonly PageVersion[]): boolean {
  return versions.some((v) => !v.current);
}

/** "2026-03-01T10:20:30Z" reads as "2026-03-01 10:20:30". */
export function versionTime(at: string): string {
  return at.replace('T', ' ').replace('Z', '');
}

// The back end's notes of what produced a drawing, and of its print resolution.
const hows: Readonly<Record<string, MessageKey>> = {
  generated: 'lightbox.howGenerated',
  'pasted from the clipboard': 'lightbox.howPasted',
  'replaced by hand': 'lightbox.howByHand',
  'replaced by a restore': 'lightbox.howRestore',
  'replaced by undo': 'lightbox.howUndo',
  'saved before undo': 'lightbox.howBeforeUndo',
};
const refinedLead = 'refined: ';
const afterStop = ' after Stop';
const resolutions: Readonly<Record<string, MessageKey>> = {
  [lowResolutionNote]: 'lightbox.versionLow',
  'upscaled to 300 DPI on export': 'lightbox.versionUpscaled',
};

/** What produced a drawing in the interface's words; a note the interface does not know stays as the back end wrote it. */
export function versionHow(how: string, t: Translate): string {
  if (how.endsWith(afterStop)) return t('lightbox.howAfterStop', { how: versionHow(how.slice(0, -afterStop.length), t) });
  if (how.startsWith(refinedLead)) return t('lightbox.howRefined', { instruction: how.slice(refinedLead.length) });
  const key = hows[how];
  return key ? t(key) : how;
}

/**
 * A drawing's facts: what produced it (or `inBookNow` for the current one),
 * then its pixel size, print resolution (unless left out, as the design cards
 * do) and time.
 */
export function versionFacts(v: PageVersion, t: Translate, inBookNow: string, withDpi = true): string {
  const parts = [v.current ? inBookNow : versionHow(v.how, t)];
  if (v.width > 0) parts.push(`${v.width}×${v.height}px`);
  if (withDpi && v.dpi > 0) {
    const dpi = t('lightbox.versionDpi', { dpi: v.dpi });
    const note = v.resolution ? (resolutions[v.resolution] ? t(resolutions[v.resolution]) : v.resolution) : '';
    parts.push(note ? `${dpi} (${note})` : dpi);
  }
  if (v.at) parts.push(versionTime(v.at));
  return parts.join(' · ');
}

/** The hover text of a drawing: its facts and, for one that can be chosen, what choosing it does. */
export function versionTitle(v: PageVersion, facts: string, invite: string): string {
  return v.current ? facts : `${facts}\n${invite}`;
}

export function versionDisabled(v: PageVersion, restoring: boolean): boolean {
  return v.current || restoring || !v.path;
}
