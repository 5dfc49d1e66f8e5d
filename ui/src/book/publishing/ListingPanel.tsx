// The KDP listing of the Export tab: the book's title, subtitle, description,
// keywords and categories as KDP's forms ask for them, each copied with a press,
// and the two ways into publishing.
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { Check, Copy } from 'lucide-react';
import { errorText } from '../../api/client';
import { useT } from '../../i18n/language';
import { useToast } from '../../components/toast';
import { Button, Notice, Section } from '../../components/controls';
import { copyText } from '../../lib/files';
import { useStoreState } from '../useStore';
import type { BookDocumentStore } from '../store';
import { KdpPublishDialog } from './KdpPublishDialog';
import { VelloraHelperDialog } from './VelloraHelperDialog';
import { hasListing, listingLimits, listingText, slots, textLength } from './publishingModel';
import './publishing.css';

const copiedMs = 1400;

export function ListingCopyField(props: { text: string; placeholder: string; multiline?: boolean; end?: ReactNode }) {
  const t = useT();
  const toast = useToast();
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => void (timer.current && clearTimeout(timer.current)), []);
  const empty = props.text === '';
  const copy = async () => {
    try {
      await copyText(props.text);
      setCopied(true);
      if (timer.current) clearTimeout(timer.current);
      timer.current = setTimeout(() => setCopied(false), copiedMs);
    } catch (error) {
      toast.error(errorText(error));
    }
  };
  return (
    <button
      type="button"
      className={`listing-copy${props.multiline ? ' multiline' : ''}${empty ? ' empty' : ''}`}
      title={t('export.tapToCopy')}
      disabled={empty}
      data-copied={copied || undefined}
      onClick={() => void copy()}
    >
      <span className="listing-copy-text" dir="auto">
        {empty ? props.placeholder : props.text}
      </span>
      {props.end}
      {!empty && (copied ? <Check size={14} aria-hidden className="listing-copied" /> : <Copy size={14} aria-hidden />)}
    </button>
  );
}

function Counter(props: { length: number; limit: number; total?: boolean }) {
  return (
    <span className={`listing-count num${props.length > props.limit ? ' amber' : ''}`}>
      {props.total ? `${props.length} / ${props.limit}` : props.length}
    </span>
  );
}

export function ListingPanel(props: { store: BookDocumentStore }) {
  const t = useT();
  const toast = useToast();
  const { store } = props;
  useStoreState(store);
  const book = store.project;
  if (!book) return null;
  const { listing } = book;
  const any = hasListing(listing);

  const copyAll = async () => {
    try {
      await copyText(listingText(book.name, book.subtitle, listing));
      toast.ok(t('export.listingCopied'));
    } catch (error) {
      toast.error(errorText(error));
    }
  };

  return (
    <section className="listing-panel" aria-label={t('export.listingTitle')}>
      <Section
        title={t('export.listingTitle')}
        hint={t('export.listingHint')}
        right={
          any && (
            <Button size="sm" onClick={() => void copyAll()}>
              <Copy size={14} aria-hidden />
              {t('export.copyAll')}
            </Button>
          )
        }
      >
        {!any && <Notice>{t('export.noListing')}</Notice>}
        <div className="row listing-actions">
          <KdpPublishDialog store={store} />
          <VelloraHelperDialog />
        </div>
        <div className="listing-columns">
          <div className="listing-column">
            <div className="listing-field">
              <div className="listing-label">{t('export.title')}</div>
              <ListingCopyField text={book.name} placeholder={t('export.noTitle')} />
            </div>
            <div className="listing-field">
              <div className="listing-label">
                {t('export.subtitle')} <span className="hint">{t('export.subtitleNote')}</span>
              </div>
              <ListingCopyField text={book.subtitle} placeholder={t('export.noSubtitle')} />
            </div>
            <div className="listing-field">
              <div className="listing-label">
                {t('export.description')}
                <Counter length={textLength(listing.description)} limit={listingLimits.description} total />
              </div>
              <ListingCopyField text={listing.description} placeholder={t('export.noDescription')} multiline />
            </div>
          </div>
          <div className="listing-column">
            <div className="listing-field">
              <div className="listing-label">
                {t('export.keywords')}{' '}
                <span className="hint">
                  {t('export.keywordSlots', { count: listingLimits.keywordSlots, chars: listingLimits.keywordChars })}
                </span>
              </div>
              <ol className="listing-slots">
                {slots(listing.keywords, listingLimits.keywordSlots).map((keyword, i) => (
                  <li key={i}>
                    <span className="listing-slot-number num">{i + 1}</span>
                    <ListingCopyField
                      text={keyword}
                      placeholder={t('export.emptySlot')}
                      end={keyword !== '' && <Counter length={textLength(keyword)} limit={listingLimits.keywordChars} />}
                    />
                  </li>
                ))}
              </ol>
              <p className="hint">{t('export.keywordsHint', { example: t('export.keywordExample') })}</p>
            </div>
            <div className="listing-field">
              <div className="listing-label">
                {t('export.categories')} <span className="hint">{t('export.categoriesMax', { count: listingLimits.categories })}</span>
              </div>
              <ol className="listing-slots">
                {slots(listing.categories, listingLimits.categories).map((category, i) => (
                  <li key={i}>
                    <span className="listing-slot-number num">{i + 1}</span>
                    <ListingCopyField text={category} placeholder={t('export.emptySlot')} />
                  </li>
                ))}
              </ol>
              <p className="hint">{t('export.categoriesHint')}</p>
            </div>
          </div>
        </div>
      </Section>
    </section>
  );
}
