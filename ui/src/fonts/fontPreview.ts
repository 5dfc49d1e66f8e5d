// Previews of web fonts for the pickers: each face is fetched once per page and
// book, whoever asks, with at most two fetches in flight; the rest wait their turn
// in the order asked. A failed preview is forgotten so that the next ask retries.
import type { FontFile } from '../api/commands';
import type { MessageKey } from '../i18n/en';
import { keyFor } from '../i18n/translate';

export const previewLimit = 2;

export interface PreviewDeps {
  fetch: (bookId: string, family: string, weight: number) => Promise<FontFile>;
  register: (font: FontFile) => Promise<void>;
}

/** The weight a row shows and fetches: 400 when offered, else the first offered, else 400. */
export function rowWeight(weights: readonly string[] | undefined): number {
  if (!weights || weights.length === 0 || weights.includes('400')) return 400;
  const first = Number(weights[0]);
  return Number.isFinite(first) && first > 0 ? first : 400;
}

const categories: readonly string[] = ['serif', 'sans-serif', 'display', 'handwriting', 'monospace'];

/** The catalogue key of a category, or null when it is not one of the known five. */
export function categoryKey(category: string): { key: MessageKey | null; text: string } {
  const text = category.toLowerCase().replace(/[\s_]+/g, '-');
  return { key: categories.includes(text) ? keyFor('font.category.', text) : null, text };
}

export class FontPreviewCache {
  private readonly cache = new Map<string, Promise<void>>();
  private readonly waiting: (() => void)[] = [];
  private inFlight = 0;

  constructor(private readonly deps: PreviewDeps) {}

  get running(): number {
    return this.inFlight;
  }

  load(bookId: string, family: string, weight: number): Promise<void> {
    const key = JSON.stringify([bookId, family, weight]);
    const known = this.cache.get(key);
    if (known) return known;
    const promise = new Promise<void>((resolve, reject) => {
      const task = () => {
        this.inFlight += 1;
        this.deps
          .fetch(bookId, family, weight)
          .then((font) => {
            if (font.error || !font.file) throw new Error(font.error || 'Font unavailable');
            return this.deps.register(font);
          })
          .then(resolve, reject)
          .finally(() => {
            this.inFlight -= 1;
            this.waiting.shift()?.();
          });
      };
      if (this.inFlight < previewLimit) task();
      else this.waiting.push(task);
    });
    this.cache.set(key, promise);
    promise.catch(() => this.cache.delete(key));
    return promise;
  }
}
