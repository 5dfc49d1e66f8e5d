// The AI activity sheet: totals, the newest requests with their cost, a filter by
// kind, and the price table every cost is estimated from.
import { useCallback, useEffect, useState } from 'react';
import { CircleCheck, Copy, ReceiptText, TriangleAlert } from 'lucide-react';
import { api, errorText } from '../../api/client';
import type { AiTotals, Prices } from '../../api/commands';
import { Button, EmptyState, NumberInput, Segmented, StatTile } from '../../components/controls';
import { Sheet } from '../../components/overlays';
import { useToast } from '../../components/toast';
import { keyFor } from '../../i18n/translate';
import { useT } from '../../i18n/language';
import { aiSentenceWords } from '../../api/backendWords';
import { copyText } from '../../lib/files';
import { formatUsd } from '../../lib/format';
import {
  entryDetails,
  kindFilters,
  priceInputs,
  priceModels,
  readEntry,
  shownEntries,
  shownTotals,
  withPrice,
  type KindFilter,
  type LogEntry,
  type PriceField,
  type Scope,
} from './aiLogLogic';

/** The button with its sheet; the book screen holds `open` itself, as its actions sheet opens the log too. */
export function AiLogButton(props: { bookId?: string; showLabel?: boolean; open?: boolean; onOpenChange?: (open: boolean) => void }) {
  const t = useT();
  const [ownOpen, setOwnOpen] = useState(false);
  const open = props.open ?? ownOpen;
  const setOpen = props.onOpenChange ?? setOwnOpen;
  return (
    <>
      <Button
        variant="ghost"
        size={props.showLabel ? 'md' : 'sm'}
        title={t('books.aiLogTitle')}
        ariaLabel={props.showLabel ? undefined : t('books.aiLogTitle')}
        onClick={() => setOpen(true)}
      >
        <ReceiptText size={16} aria-hidden />
        {props.showLabel && t('books.aiLog')}
      </Button>
      <AiLogSheet open={open} onClose={() => setOpen(false)} bookId={props.bookId} />
    </>
  );
}

export function AiLogSheet(props: { open: boolean; onClose: () => void; bookId?: string }) {
  const t = useT();
  const toast = useToast();
  const { open, bookId } = props;
  const [entries, setEntries] = useState<LogEntry[]>([]);
  const [totalsAll, setTotalsAll] = useState<AiTotals | null>(null);
  const [totalsBook, setTotalsBook] = useState<AiTotals | null>(null);
  const [prices, setPrices] = useState<Prices | null>(null);
  const [kindFilter, setKindFilter] = useState<KindFilter>('all');
  const [scope, setScope] = useState<Scope>(bookId ? 'book' : 'all');
  const [expanded, setExpanded] = useState<ReadonlySet<string>>(new Set());
  const [pricesOpen, setPricesOpen] = useState(false);
  const [loading, setLoading] = useState(false);

  const load = useCallback(async () => {
    setLoading(true);
    try {
      const [log, all, table] = await Promise.all([api.aiLog(500), api.aiTotals(''), api.loadPrices()]);
      setEntries(log.map(readEntry));
      setTotalsAll(all);
      setPrices(table);
      if (bookId) setTotalsBook(await api.aiTotals(bookId));
    } catch (e) {
      toast.error(errorText(e));
    } finally {
      setLoading(false);
    }
  }, [bookId, toast]);

  useEffect(() => {
    if (open) void load();
  }, [open, load]);

  const clear = async () => {
    try {
      await api.clearAiLog();
      await load();
      toast.ok(t('aiLog.cleared'));
    } catch (e) {
      toast.error(errorText(e));
    }
  };
  const savePrice = async (index: number, field: PriceField, value: number) => {
    if (!prices) return;
    try {
      setPrices(await api.savePrices(withPrice(prices, index, field, value)));
      toast.ok(t('aiLog.pricesSaved'));
    } catch (e) {
      toast.error(errorText(e));
    }
  };
  const copyPrompt = (prompt: string) =>
    copyText(prompt).then(
      () => toast.ok(t('prompt.copied')),
      (e) => toast.error(errorText(e)),
    );
  const toggle = (id: string) =>
    setExpanded((set) => {
      const next = new Set(set);
      if (!next.delete(id)) next.add(id);
      return next;
    });

  const totals = shownTotals(scope, totalsBook, totalsAll);
  const shown = shownEntries(entries, scope, bookId, kindFilter);
  const models = priceModels(prices);
  const quality = (key: 'qualityLow' | 'qualityMedium' | 'qualityHigh') => (prices ? String(prices[key]) : '');

  return (
    <Sheet
      open={open}
      title={t('aiLog.title')}
      description={t('aiLog.description')}
      onClose={props.onClose}
      footer={
        <>
          <Button variant="ghost" disabled={entries.length === 0} onClick={() => void clear()}>
            {t('aiLog.clear')}
          </Button>
          <Button busy={loading} onClick={() => void load()}>
            {t('aiLog.refresh')}
          </Button>
        </>
      }
    >
      <div className="stack ai-log">
        {bookId && (
          <Segmented
            value={scope}
            options={[
              { value: 'book', label: t('aiLog.thisBook') },
              { value: 'all', label: t('aiLog.everything') },
            ]}
            onChange={(v) => setScope(v as Scope)}
          />
        )}
        <div className="stat-grid">
          <StatTile label={t('aiLog.spend')} value={formatUsd(totals.costUsd)} emphasis />
          <StatTile label={t('aiLog.images')} value={totals.images} />
          <StatTile label={t('aiLog.requests')} value={totals.requests} />
          <StatTile label={t('aiLog.failed')} value={totals.failed} />
        </div>
        <p className="hint">{t('aiLog.estimateNote')}</p>
        <div className="row">
          <Segmented
            value={kindFilter}
            options={kindFilters.map((k) => ({
              value: k,
              label: k === 'all' ? t('aiLog.all') : k === 'failed' ? t('aiLog.failed') : t(`aiLog.kind.${k}`),
            }))}
            onChange={(v) => setKindFilter(v as KindFilter)}
          />
          <Button size="sm" variant={pricesOpen ? 'primary' : 'default'} onClick={() => setPricesOpen((o) => !o)}>
            {t('aiLog.prices')}
          </Button>
        </div>
        {pricesOpen && prices && (
          <section className="card price-table">
            <h3 className="card-title">{t('aiLog.priceTable')}</h3>
            <p className="hint">{t('aiLog.priceTableHint')}</p>
            <ul className="price-rows">
              {models.map((model, index) => (
                <li key={index} className="price-row" data-model={String(model.id ?? '')}>
                  <span className="grow num" dir="ltr">
                    {String(model.id ?? '')}
                  </span>
                  {priceInputs(model).map((input) => (
                    <NumberInput
                      key={input.field}
                      value={typeof model[input.field] === 'number' ? (model[input.field] as number) : 0}
                      min={0}
                      suffix={t(input.suffixKey)}
                      ariaLabel={`${String(model.id ?? '')} ${t(input.suffixKey)}`}
                      onChange={(v) => v !== null && void savePrice(index, input.field, v)}
                    />
                  ))}
                </li>
              ))}
            </ul>
            <p className="hint">
              {t('aiLog.priceFootnote', { low: quality('qualityLow'), medium: quality('qualityMedium'), high: quality('qualityHigh') })}
            </p>
          </section>
        )}
        {shown.length === 0 ? (
          <EmptyState title={t('aiLog.emptyTitle')} hint={t('aiLog.emptyHint')} />
        ) : (
          <ul className="ai-entries">
            {shown.map((entry) => (
              <LogRow
                key={entry.id}
                entry={entry}
                expanded={expanded.has(entry.id)}
                onToggle={() => toggle(entry.id)}
                onCopy={() => void copyPrompt(entry.prompt)}
              />
            ))}
          </ul>
        )}
      </div>
    </Sheet>
  );
}

function LogRow(props: { entry: LogEntry; expanded: boolean; onToggle: () => void; onCopy: () => void }) {
  const t = useT();
  const { entry } = props;
  const kindKey = keyFor('aiLog.kind.', entry.kind);
  return (
    <li className={`ai-entry${entry.ok ? '' : ' failed'}`} data-entry-id={entry.id}>
      <span className={entry.ok ? 'green' : 'warn-text'} aria-hidden>
        {entry.ok ? <CircleCheck size={16} /> : <TriangleAlert size={16} />}
      </span>
      <div className="grow stack-tight">
        <div className="row">
          <strong>{t(kindKey)}</strong>
          <span className="num" dir="ltr">
            {entry.model}
          </span>
          <span className="grow" />
          <span className="num">{formatUsd(entry.costUsd)}</span>
        </div>
        <div className="hint row ai-details">
          {entryDetails(entry, t).map((part, i) => (
            <span key={i} dir="auto">
              {part}
            </span>
          ))}
        </div>
        {!entry.ok && entry.error && <div className="warn-text selectable">{aiSentenceWords(entry.error, t)}</div>}
        {entry.prompt && (
          <div>
            <button type="button" className="link-btn" onClick={props.onToggle}>
              {props.expanded ? t('aiLog.hidePrompt') : t('aiLog.showPrompt')}
            </button>
            {props.expanded && (
              <div className="prompt-block">
                <pre className="selectable" dir="auto">
                  {entry.prompt}
                </pre>
                <button type="button" className="link-btn" onClick={props.onCopy}>
                  {t('common.copy')}
                </button>
              </div>
            )}
          </div>
        )}
      </div>
      {entry.prompt && (
        <button
          type="button"
          className="icon-btn reveal-on-hover ai-copy"
          title={t('aiLog.copyPrompt')}
          aria-label={t('aiLog.copyPrompt')}
          onClick={props.onCopy}
        >
          <Copy size={14} aria-hidden />
        </button>
      )}
    </li>
  );
}
