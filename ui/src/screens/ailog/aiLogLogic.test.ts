import { describe, expect, it } from 'vitest';
import type { AiLogEntry, ModelPrice, Prices } from '../../api/generated/records';
import { translateIn } from '../../i18n/translate';
import { entryDetails, priceInputs, readEntry, shownEntries, shownTotals, withPrice } from './aiLogLogic';

const t = (key: string, params?: Record<string, unknown>) => translateIn('en', key, params);

const entry = (over: Partial<AiLogEntry>): AiLogEntry => ({
  id: '',
  at: '',
  kind: 'image',
  provider: 'gemini',
  model: '',
  bookId: '',
  bookName: '',
  pageId: '',
  pageName: '',
  prompt: '',
  ok: true,
  error: '',
  ms: 0,
  width: 0,
  height: 0,
  bytes: 0,
  usage: { inputTokens: 0, outputTokens: 0 },
  quality: '',
  costUsd: 0,
  ...over,
});

const log = (
  [
    { id: 'a', kind: 'image', ok: true, bookId: 'b1' },
    { id: 'b', kind: 'text', ok: false, bookId: 'b1' },
    { id: 'c', kind: 'vision', ok: true, bookId: 'b2' },
    { id: 'd', kind: 'image', ok: false, bookId: '' },
  ] satisfies Partial<AiLogEntry>[]
).map((e) => readEntry(entry(e)));

describe('shownEntries', () => {
  it.each([
    ['all', undefined, 'all', ['a', 'b', 'c', 'd']],
    ['all', undefined, 'failed', ['b', 'd']],
    ['all', undefined, 'image', ['a', 'd']],
    ['book', 'b1', 'all', ['a', 'b']],
    ['book', 'b1', 'failed', ['b']],
    ['book', 'b2', 'text', []],
    ['all', 'b1', 'vision', ['c']],
  ] as const)('scope %s of %s, filter %s', (scope, bookId, filter, ids) => {
    expect(shownEntries(log, scope, bookId, filter).map((e) => e.id)).toEqual(ids);
  });
  it('shows nothing for Failed when every entry succeeded', () => {
    expect(
      shownEntries(
        log.filter((e) => e.ok),
        'all',
        undefined,
        'failed',
      ),
    ).toEqual([]);
  });
});

describe('shownTotals', () => {
  const all = { requests: 4, failed: 2, images: 2, costUsd: 1.5 };
  const book = { requests: 2, failed: 1, images: 1, costUsd: 0.25 };
  it('takes the book totals in the book scope once they are loaded', () => {
    expect(shownTotals('book', book, all)).toEqual(book);
    expect(shownTotals('book', null, all)).toEqual(all);
    expect(shownTotals('all', book, all)).toEqual(all);
  });
  it('shows a missing figure, or a log never loaded, as 0', () => {
    expect(shownTotals('all', null, { requests: 3 })).toEqual({ requests: 3, failed: 0, images: 0, costUsd: 0 });
    expect(shownTotals('all', null, null)).toEqual({ requests: 0, failed: 0, images: 0, costUsd: 0 });
  });
});

describe('entryDetails', () => {
  it('lists every part that is present, in order', () => {
    const read = readEntry(
      entry({
        pageName: 'Fox',
        bookName: 'Woodland',
        width: 1024,
        height: 1536,
        bytes: 2048,
        usage: { inputTokens: 120, outputTokens: 30 },
        ms: 12345,
        at: '2026-01-02T03:04:05Z',
      }),
    );
    expect(entryDetails(read, t)).toEqual(['Fox', 'Woodland', '1024×1536', '2 KB', '120→30 tok', '12.3s', '2026-01-02 03:04:05']);
  });
  it('leaves out what is zero or empty, and shows a cost that could not be worked out as 0', () => {
    const read = readEntry(entry({ kind: 'text', costUsd: null }));
    expect(entryDetails(read, t)).toEqual([]);
    expect(read.costUsd).toBe(0);
  });
});

describe('price table', () => {
  const price = (over: Partial<ModelPrice>): ModelPrice => ({
    id: '',
    kind: 'image',
    billing: 'per-image',
    imageUsd: 0,
    imageUsd4k: 0,
    inputUsdPerMtok: 0,
    outputUsdPerMtok: 0,
    ...over,
  });
  const models = [
    price({ id: 'gemini-3-pro-image-preview', billing: 'per-image', imageUsd: 0.134, imageUsd4k: 0.24 }),
    price({ id: 'gpt-image-2', billing: 'per-megapixel', imageUsd: 0.04 }),
    price({ id: 'gpt-5.1', kind: 'text', billing: 'tokens', inputUsdPerMtok: 1.25, outputUsdPerMtok: 10 }),
  ];
  const prices: Prices = { version: 2, qualityLow: 0.11, qualityMedium: 0.2, qualityHigh: 0.3, fallbackImageUsd: 0.15, models };
  it('replaces only the edited field of the edited row and passes everything else through', () => {
    const next = withPrice(prices, 0, 'imageUsd', 0.2);
    expect(next).toEqual({ ...prices, models: [{ ...models[0], imageUsd: 0.2 }, models[1], models[2]] });
    expect(models[0].imageUsd).toBe(0.134);
  });
  it('stores a negative price as 0', () => {
    expect(withPrice(prices, 2, 'outputUsdPerMtok', -1).models[2].outputUsdPerMtok).toBe(0);
  });
  it.each([
    [0, [['imageUsd', 'aiLog.perImage']]],
    [1, [['imageUsd', 'aiLog.perMegapixel']]],
    [
      2,
      [
        ['inputUsdPerMtok', 'aiLog.in'],
        ['outputUsdPerMtok', 'aiLog.out'],
      ],
    ],
  ] as const)('row %d fields', (index, fields) => {
    expect(priceInputs(models[index]).map((f) => [f.field, f.suffixKey])).toEqual(fields);
  });
});
