// The AI log sheet's rules that do not need a view: which entries and totals
// show, how one entry's details read, and the price table edits.
import type { AiLogEntry, AiTotals, Prices } from '../../api/commands';
import type { ModelKind, ModelPrice } from '../../api/generated/records';
import { formatBytes } from '../../lib/format';
import type { MessageKey } from '../../i18n/en';

export type KindFilter = 'all' | 'image' | 'vision' | 'text' | 'failed';
export type Scope = 'book' | 'all';
export const kindFilters: readonly KindFilter[] = ['all', 'image', 'vision', 'text', 'failed'];

export interface LogEntry {
  id: string;
  at: string;
  kind: ModelKind;
  model: string;
  ok: boolean;
  error: string;
  costUsd: number;
  bookId: string;
  bookName: string;
  pageName: string;
  width: number;
  height: number;
  bytes: number;
  ms: number;
  inputTokens: number;
  outputTokens: number;
  prompt: string;
}

/** One entry of the `ai_log` reply with its token counts brought up; a cost that could not be worked out is 0. */
export function readEntry(raw: AiLogEntry): LogEntry {
  return {
    id: raw.id,
    at: raw.at,
    kind: raw.kind,
    model: raw.model,
    ok: raw.ok,
    error: raw.error,
    costUsd: raw.costUsd ?? 0,
    bookId: raw.bookId,
    bookName: raw.bookName,
    pageName: raw.pageName,
    width: raw.width,
    height: raw.height,
    bytes: raw.bytes,
    ms: raw.ms,
    inputTokens: raw.usage.inputTokens,
    outputTokens: raw.usage.outputTokens,
    prompt: raw.prompt,
  };
}

export function shownEntries(entries: readonly LogEntry[], scope: Scope, bookId: string | undefined, filter: KindFilter): LogEntry[] {
  return entries.filter((e) => {
    if (scope === 'book' && bookId !== undefined && e.bookId !== bookId) return false;
    if (filter === 'failed') return !e.ok;
    return filter === 'all' || e.kind === filter;
  });
}

export const zeroTotals: AiTotals = { requests: 0, failed: 0, images: 0, costUsd: 0 };

/** The book's totals in the book scope once loaded, else those of all books; a missing figure is 0. */
export function shownTotals(scope: Scope, book: Partial<AiTotals> | null, all: Partial<AiTotals> | null): AiTotals {
  const source = scope === 'book' && book ? book : (all ?? {});
  const figure = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
  return {
    requests: figure(source.requests),
    failed: figure(source.failed),
    images: figure(source.images),
    costUsd: figure(source.costUsd),
  };
}

/** "2026-01-02T03:04:05Z" as "2026-01-02 03:04:05". */
export function logTime(at: string): string {
  return at.replace('T', ' ').replace('Z', '');
}

export function seconds(ms: number): string {
  return (ms / 1000).toFixed(1);
}

type T = (key: MessageKey, params?: Record<string, unknown>) => string;

/** The parts of an entry's second line, each only when it has something to say. */
export function entryDetails(e: LogEntry, t: T): string[] {
  const parts: string[] = [];
  if (e.pageName) parts.push(e.pageName);
  if (e.bookName) parts.push(e.bookName);
  if (e.width > 0) parts.push(`${e.width}×${e.height}`);
  if (e.bytes > 0) parts.push(formatBytes(e.bytes));
  if (e.inputTokens + e.outputTokens > 0) parts.push(t('aiLog.tokens', { input: e.inputTokens, output: e.outputTokens }));
  if (e.ms > 0) parts.push(t('aiLog.seconds', { seconds: seconds(e.ms) }));
  if (e.at) parts.push(logTime(e.at));
  return parts;
}

export type PriceField = 'imageUsd' | 'inputUsdPerMtok' | 'outputUsdPerMtok';

export interface PriceInput {
  field: PriceField;
  step: number;
  suffixKey: MessageKey;
}

/** The editable fields of one price row: a picture price for image models, token prices otherwise. */
export function priceInputs(model: Pick<ModelPrice, 'kind' | 'billing'>): PriceInput[] {
  if (model.kind === 'image') {
    return [{ field: 'imageUsd', step: 0.01, suffixKey: model.billing === 'per-image' ? 'aiLog.perImage' : 'aiLog.perMegapixel' }];
  }
  return [
    { field: 'inputUsdPerMtok', step: 0.25, suffixKey: 'aiLog.in' },
    { field: 'outputUsdPerMtok', step: 0.25, suffixKey: 'aiLog.out' },
  ];
}

export function priceModels(prices: Prices | null): ModelPrice[] {
  return prices?.models ?? [];
}

/**
 * A copy of the table in which only one field of the row at `index` is
 * replaced; every other field, known or not, passes through unchanged.
 */
export function withPrice(prices: Prices, index: number, field: PriceField, value: number): Prices {
  return { ...prices, models: prices.models.map((m, i) => (i === index ? { ...m, [field]: Math.max(0, value) } : m)) };
}
