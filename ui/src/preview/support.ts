// What the previews need besides the document: the pages' picture addresses, a
// change key that says when to ask for them again, small thumbnails rendered by
// the back end, and the book's fonts registered in the window.
import { useEffect, useRef, useState, useSyncExternalStore } from 'react';
import { api, errorText } from '../api/client';
import type { FontFile } from '../api/commands';
import type { Project } from '../api/types';
import { assetUrl } from '../lib/files';
import { dropPreviews, enqueuePreview, isSuperseded } from '../lib/previewQueue';
import { pagesOf, pdfOf } from './model';

export interface PagePictures {
  art: string | null;
  mono: string | null;
  candidates: string[];
}

export type PicturesMap = ReadonlyMap<string, PagePictures>;

/**
 * What the pictures map is fetched again for: the pages' files, traces and versions, and the pages
 * whose picture is `away`, so that a picture put back gets an address no cache has seen fail.
 */
export function pagePicturesKey(book: Project | null | undefined, away: ReadonlySet<string> = new Set()): string {
  if (!book) return 'none';
  const pages = [...pagesOf(book)];
  const blank = pdfOf(book).blankReplacement?.page;
  if (blank) pages.push(blank);
  return pages.map((p) => `${p.id}:${p.file ?? ''}:${p.monoProcessed ? 1 : 0}:${artVersion(p)}${away.has(p.id) ? ':away' : ''}`).join(',');
}

/**
 * What changes when a page's artwork file is rewritten under the same name (an
 * outside edit, a refresh): the measured size and ink box. Part of the keys and
 * addresses of its pictures, so that no cache keeps the old picture.
 */
export function artVersion(page: { metrics?: unknown }): string {
  return page.metrics ? JSON.stringify(page.metrics) : '';
}

// A short stamp of a key for picture addresses (the asset handler ignores queries).
function stampOf(key: string): string {
  let hash = 2166136261;
  for (let i = 0; i < key.length; i++) hash = Math.imul(hash ^ key.charCodeAt(i), 16777619);
  return (hash >>> 0).toString(36);
}

const toAddress = (path: string | null | undefined, stamp: string) => (path ? `${assetUrl(path)}?v=${stamp}` : null);

/** The page-pictures map of a book, fetched again whenever the key changes; empty on failure. */
export function usePagePictures(bookId: string, key: string): PicturesMap {
  const [map, setMap] = useState<PicturesMap>(new Map());
  useEffect(() => {
    let current = true;
    const stamp = stampOf(key);
    api.pageAssets(bookId).then(
      (entries) => {
        if (!current) return;
        const next = new Map<string, PagePictures>();
        for (const e of entries)
          next.set(e.pageId, {
            art: toAddress(e.artPath, stamp),
            mono: toAddress(e.monoPath, stamp),
            candidates: (e.candidatePaths ?? []).map(assetUrl),
          });
        setMap(next);
      },
      () => current && setMap(new Map()),
    );
    return () => {
      current = false;
    };
  }, [bookId, key]);
  return map;
}

// Thumbnails of page artwork, made small by the back end so that a card never
// decodes the full-size file. Kept for the window's life, by book, page, file and size.
const thumbnails = new Map<string, string>();
const thumbnailLimit = 600;

export function thumbnailSize(cssWidth: number): number {
  const ratio = typeof window === 'undefined' ? 1 : Math.min(2, window.devicePixelRatio || 1);
  return Math.min(1200, Math.max(128, Math.ceil((cssWidth * ratio) / 64) * 64));
}

/** A data address of the page's artwork at about `size` pixels once `visible`; null until then. */
export function usePageThumbnail(
  bookId: string,
  pageId: string,
  file: string | undefined,
  size: number,
  visible: boolean,
  version = '',
): string | null {
  const key = `thumb|${bookId}|${pageId}|${file ?? ''}|${version}|${size}`;
  const [url, setUrl] = useState<string | null>(() => thumbnails.get(key) ?? null);
  useEffect(() => {
    const known = thumbnails.get(key);
    if (known) {
      setUrl(known);
      return;
    }
    if (!file || !visible) return;
    let current = true;
    enqueuePreview(key, () => api.pagePreview(bookId, pageId, size, true)).then(
      (answer) => {
        if (typeof answer !== 'string') return;
        if (thumbnails.size >= thumbnailLimit) thumbnails.delete(thumbnails.keys().next().value as string);
        thumbnails.set(key, answer);
        if (current) setUrl(answer);
      },
      (error) => {
        if (!isSuperseded(error) && current) setUrl(null);
      },
    );
    return () => {
      current = false;
    };
  }, [key, bookId, pageId, file, size, visible]);
  return file ? url : null;
}

/** The value as it was once it stayed unchanged for `delay` ms; every change restarts the wait. */
export function useDebouncedValue<T>(value: T, delay: number): T {
  const [settled, setSettled] = useState(value);
  useEffect(() => {
    const timer = setTimeout(() => setSettled(value), delay);
    return () => clearTimeout(timer);
  }, [value, delay]);
  return settled;
}

export interface RenderedPreview {
  url: string | null;
  loading: boolean;
  error: string | null;
}

/**
 * A preview the back end renders, through the shared request queue: a newer
 * request of the same key supersedes a waiting one, only the newest answer is
 * taken, and waiting requests of an old key are dropped when the key changes.
 */
export function useRenderedPreview(
  key: string,
  render: () => Promise<string>,
  dependencies: readonly unknown[],
  enabled = true,
): RenderedPreview {
  const [state, setState] = useState<RenderedPreview>({ url: null, loading: false, error: null });
  const generation = useRef(0);
  const renderRef = useRef(render);
  renderRef.current = render;
  useEffect(() => {
    if (!enabled) {
      setState((s) => ({ ...s, loading: false, error: null }));
      return;
    }
    const mine = ++generation.current;
    setState((s) => ({ ...s, loading: true }));
    enqueuePreview(key, () => renderRef.current()).then(
      (url) => mine === generation.current && setState({ url, loading: false, error: null }),
      (error) => {
        if (isSuperseded(error) || mine !== generation.current) return;
        setState({ url: null, loading: false, error: errorText(error) });
      },
    );
    return () => dropPreviews(key);
    // The caller names what the render depends on.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key, enabled, ...dependencies]);
  return state;
}

// Font faces: one load per family, weight and file for the window's life.
const faces = new Map<string, Promise<void>>();

export function loadFontFace(font: FontFile): Promise<void> {
  if (font.error || !font.file) return Promise.reject(new Error(font.error || 'Font unavailable'));
  const key = `${font.family}|${font.weight}|${font.file}`;
  let load = faces.get(key);
  if (!load) {
    const face = new FontFace(font.family, `url("${assetUrl(font.file)}")`, { weight: String(font.weight) });
    load = face.load().then((loaded) => {
      document.fonts.add(loaded);
    });
    load.catch(() => faces.delete(key));
    faces.set(key, load);
  }
  return load;
}

const fontLine = (font: FontFile, error: string) => `${font.family} (${font.weight}): ${error}`;

// The font epoch: raising it makes every user of the book's fonts ask again.
let fontEpoch = 0;
const epochListeners = new Set<() => void>();
export function bumpFontEpoch(): void {
  fontEpoch += 1;
  for (const listener of [...epochListeners]) listener();
}
function useFontEpoch(): number {
  return useSyncExternalStore(
    (listener) => {
      epochListeners.add(listener);
      return () => epochListeners.delete(listener);
    },
    () => fontEpoch,
  );
}

// The fonts kept on this computer, read once for the window.
let localFonts: FontFile[] = [];
let localLoaded = false;
let localRequest: Promise<FontFile[]> | null = null;
const localListeners = new Set<() => void>();

export function refreshLocalFonts(): Promise<FontFile[]> {
  if (localRequest) return localRequest;
  localRequest = api
    .localFonts()
    .then((list) => {
      localFonts = list;
      localLoaded = true;
      for (const listener of [...localListeners]) listener();
      return list;
    })
    .finally(() => (localRequest = null));
  return localRequest;
}

/** The local fonts, with one face registered per family (its first record); redraws as faces arrive. */
const localFaces = new Set<string>();

export function useLocalFontFaces(): FontFile[] {
  const [version, redraw] = useState(0);
  useEffect(() => {
    const listener = () => redraw((n) => n + 1);
    localListeners.add(listener);
    if (!localLoaded) refreshLocalFonts().catch(() => undefined);
    return () => void localListeners.delete(listener);
  }, []);
  useEffect(() => {
    let current = true;
    const seen = new Set<string>();
    for (const font of localFonts) {
      if (seen.has(font.family)) continue;
      seen.add(font.family);
      if (localFaces.has(font.family)) continue;
      loadFontFace(font).then(
        () => {
          localFaces.add(font.family);
          if (current) redraw((n) => n + 1);
        },
        () => undefined,
      );
    }
    return () => {
      current = false;
    };
  }, [version]);
  return localFonts;
}

/** The fetch key of a book's fonts: its text styles and, for typeset lettering, the cover's fonts. */
export function bookFontsKey(book: Project | null | undefined): string {
  if (!book) return '';
  const styles = (book.textStyles ?? []).map((s) => [s.family, s.weight]);
  const cover = book.cover;
  const typeset = cover.includeTitle && cover.lettering.mode === 'typeset';
  const coverPart = typeset
    ? [cover.lettering.font, (cover.texts ?? []).map((t) => [t.font, t.weight, t.role, t.visible, t.customFont])]
    : [];
  return JSON.stringify([styles, coverPart]);
}

/** Registers the book's fonts; answers how many faces are ready and the errors, one line per font. */
export function useBookFonts(book: Project | null): { ready: number; errors: string[] } {
  const [state, setState] = useState<{ ready: number; errors: string[] }>({ ready: 0, errors: [] });
  const key = bookFontsKey(book);
  const id = book?.id ?? '';
  const epoch = useFontEpoch();
  useEffect(() => {
    if (!book) return;
    const styles = book.textStyles ?? [];
    const cover = book.cover;
    if (styles.length === 0 && !(cover.includeTitle && cover.lettering.mode === 'typeset')) return;
    let current = true;
    (async () => {
      const errors: string[] = [];
      let records: FontFile[];
      try {
        records = await api.ensureFonts(id, { textStyles: styles, cover });
      } catch (error) {
        if (current) setState((s) => ({ ...s, errors: [errorText(error)] }));
        return;
      }
      for (const font of records) {
        if (font.error || !font.file) {
          errors.push(fontLine(font, font.error || 'not downloaded'));
          continue;
        }
        try {
          await loadFontFace(font);
          if (current) setState((s) => ({ ...s, ready: s.ready + 1 }));
        } catch (error) {
          errors.push(fontLine(font, errorText(error)));
        }
      }
      if (current) setState((s) => ({ ...s, errors }));
    })();
    return () => {
      current = false;
    };
    // The document is read through the key: other edits do not ask again.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [id, key, epoch]);
  return state;
}
