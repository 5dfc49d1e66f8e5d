// Texts and rules of the earlier-drawings strip in the lightbox.
import type { PageVersion } from '../../api/commands';

export const lowResolutionNote = 'low resolution for KDP';

/** The strip shows only when some version is not the page's drawing now. */
export function hasEarlierVersions(versions: readonly PageVersion[]): boolean {
  return versions.some((v) => !v.current);
}

/** "2026-03-01T10:20:30Z" reads as "2026-03-01 10:20:30". */
export function versionTime(at: string): string {
  return at.replace('T', ' ').replace('Z', '');
}

/**
 * The hover text of one version: what produced it (or `inBookNow` for the
 * current one), then its pixel size, print resolution (unless left out, as the
 * design cards do) and time.
 */
export function versionTitle(v: PageVersion, inBookNow: string, makeActive: string, withDpi = true): string {
  const parts = [v.current ? inBookNow : v.how];
  if (v.width > 0) parts.push(`${v.width}×${v.height}px`);
  if (withDpi && v.dpi > 0) parts.push(v.resolution ? `${v.dpi} DPI (${v.resolution})` : `${v.dpi} DPI`);
  if (v.at) parts.push(versionTime(v.at));
  return `${parts.join(' · ')}\n${makeActive}`;
}

export function versionDisabled(v: PageVersion, restoring: boolean): boolean {
  return v.current || restoring || !v.path;
}
