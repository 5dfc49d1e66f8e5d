// What the cover tab reads from the back end besides the book: the cover's
// measured facts, the picture history and the curated cover fonts.
import { useCallback, useEffect, useState } from 'react';
import { api } from '../api/client';
import type { CoverFont, CoverInfo, CoverSide, CoverVersion } from '../api/commands';
import type { BookDocumentStore } from '../book/store';
import { coverOf } from './coverModel';

/** The picture's place on the cover; the back end sends the empty text for none. */
function coverSideOf(slot: string): CoverSide | null {
  return slot === 'front' || slot === 'back' ? slot : null;
}

/** A curated cover face, as the back end lists them. */
export function useCoverData(store: BookDocumentStore) {
  const saved = coverOf(store.saved);
  const working = coverOf(store.project);
  const [info, setInfo] = useState<CoverInfo | null>(null);
  const [versions, setVersions] = useState<CoverVersion[]>([]);
  const infoKey = JSON.stringify([saved.front, saved.spineColor, saved.backColor, saved.layout, saved.background]);
  const hasFront = Boolean(working.front);
  useEffect(() => {
    if (!hasFront) {
      setInfo(null);
      return;
    }
    let current = true;
    api.coverInfo(store.id).then(
      (answer) => current && setInfo(answer),
      () => current && setInfo(null),
    );
    return () => {
      current = false;
    };
  }, [store.id, infoKey, hasFront]);
  const versionsKey = JSON.stringify([saved.front, saved.back, (saved.versions as unknown[] | undefined)?.length ?? 0]);
  const reloadVersions = useCallback(() => {
    let current = true;
    api.coverVersions(store.id).then(
      (rows) => current && setVersions(rows.map((row) => ({ ...row, slot: coverSideOf(row.slot) }))),
      () => current && setVersions([]),
    );
    return () => {
      current = false;
    };
  }, [store.id]);
  useEffect(() => reloadVersions(), [reloadVersions, versionsKey]);
  return { info, versions };
}

export function useCoverFonts(): CoverFont[] {
  const [coverFonts, setCoverFonts] = useState<CoverFont[]>([]);
  useEffect(() => {
    let current = true;
    api.coverFonts().then(
      (list) => current && setCoverFonts(list),
      () => current && setCoverFonts([]),
    );
    return () => {
      current = false;
    };
  }, []);
  return coverFonts;
}
