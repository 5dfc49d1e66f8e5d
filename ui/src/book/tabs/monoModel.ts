// The tracing rules of the Monochrome tab: which pages are traced, which
// outlines are stale, and how the sliders map onto the stored settings.
import { defaults, type MonoOptions } from '../../api/generated/records';
import type { Project } from '../../api/types';
import { pagesOf, type Page } from '../../preview/model';
import { isStaleOutline, isTraceable, printsEmpty, tracingOptionsOf } from '../pages';

export type { MonoOptions };

/** The record defaults, used while a book has no settings of its own. */
export const defaultMono: MonoOptions = defaults.MonoOptions;

export interface TraceSets {
  traceable: Page[];
  traced: number;
  stale: Page[];
  toTrace: Page[];
  /** Traced pages whose trace kept nothing: done tracing, but they print empty. */
  empty: Page[];
}

export function traceSets(book: Project | null): TraceSets {
  const pages = pagesOf(book);
  const traceable = pages.filter(isTraceable);
  const stale = book ? pages.filter((p) => isStaleOutline(book, p)) : [];
  return {
    traceable,
    traced: pages.filter((p) => p.monoProcessed).length,
    stale,
    toTrace: book ? traceable.filter((p) => !p.monoProcessed || isStaleOutline(book, p)) : [],
    empty: book ? pages.filter((p) => printsEmpty(book, p)) : [],
  };
}

/** The settings a page is traced with, over the defaults. */
export const effectiveMono = (book: Project, page: Page | null): MonoOptions => ({
  ...defaultMono,
  ...((page ? tracingOptionsOf(book, page) : book.mono) ?? {}),
});

// Sliders that show another scale than the stored one.
export const speckleShown = (minAreaFrac: number) => Math.round(minAreaFrac * 100000 * 2) / 2;
export const speckleStored = (shown: number) => shown / 100000;
/** The slider's speckle value as the share of the page it stands for: 2 (2e-5) reads "0.002 %". */
export const speckleShare = (shown: number) => `${Number((shown / 1000).toFixed(4))} %`;
export const dotSpacingShown = (dotPitch: number) => Math.round(1 / (dotPitch * 10));
export const dotSpacingStored = (shown: number) => 1 / (shown * 10);
export const dotSizeShown = (dotSize: number) => Math.round(dotSize * 100);
export const dotSizeStored = (shown: number) => shown / 100;
