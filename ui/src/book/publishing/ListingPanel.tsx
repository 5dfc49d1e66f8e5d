// The KDP listing of the Export tab: the book's title and subtitle copied with a
// press, its description, keywords and categories written here (saved and undone
// like every edit of the book), and the two ways into publishing.
import { useEffect, useRef, useState } from 'react';
import { Check, Copy } from 'lucide-react';
import { errorText } from '../../api/client';
import { useT } from '../../i18n/language';
import { useToast } from '../../components/toast';
import { Button, Notice, Section } from '../../components/controls';
import { loadCategoryList, type CategoryRecord } from '../../data/planData';
import { copyText } from '../../lib/files';
import { useStoreState } from '../useStore';
import type { BookDocumentStore } from '../store';
import { CategoryPicker } from './CategoryPicker';
import { KdpPublishDialog } from './KdpPublishDialog';
import { VelloraHelperDialog } from './VelloraHelperDialog';
import { hasListing, listingLimits, listingText, selectedCategories, slots, textLength, withKeyword } from './publishingModel';
import './publishing.css';

const copiedMs = 1400;

/** Copies a text; `copied` is set for a moment after it worked. */
function useCopy(text: string) {
  const toast = useToast();
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => void (timer.current && clearTimeout(timer.current)), []);
  const copy = async () => {
    try {
      await copyText(text);
      setCopied(true);
      if (timer.current) clearTimeout(timer.current);
      timer.current = setTimeout(() => setCopied(false), copiedMs);
    } catch (error) {
      toast.error(errorText(error));
    }
  };
  return { copied, copy };
}

/** A one-line field of the listing that copies its text when pressed. */
export function ListingCopyField(props: { text: string; placeholder: string }) {
  const t = useT();
  const { copied, copy } = useCopy(props.text);
  const empty = props.text === '';
  return (
    <button
      type="button"
      className={`listing-copy${empty ? ' empty' : ''}`}
      title={t('export.tapToCopy')}
      disabled={empty}
      data-copied={copied || undefined}
      onClick={() => void copy()}
    >
      <span className="listing-copy-text" dir="auto">
        {empty ? props.placeholder : props.text}
      </span>
      {!empty && (copied ? <Check size={14} aria-hidden className="listing-copied" /> : <Copy size={14} aria-hidden />)}
    </button>
  );
}

/** The copy button beside an editable listing field; nothing to copy leaves it disabled. */
function CopyButton(props: { text: string; name: string }) {
  const t = useT();
  const { copied, copy } = useCopy(props.text);
  return (
    <Button
      size="sm"
      variant="ghost"
      title={t('export.tapToCopy')}
      ariaLabel={t('export.copyNamed', { name: props.name })}
      disabled={props.text === ''}
      onClick={() => void copy()}
    >
      {copied ? <Check size={14} aria-hidden className="listing-copied" /> : <Copy size={14} aria-hidden />}
    </Button>
  );
}

function Counter(props: { length: number; limit: number; total?: boolean }) {
  return (
    <span className={`listing-count num${props.length > props.limit ? ' amber' : ''}`}>
      {props.total ? `${props.length} / ${props.limit}` : props.length}
    </span>
  );
}

/** `onOpenCover` shows the book's Cover tab, which the publishing sheet links to. */
export function ListingPanel(props: { store: BookDocumentStore; onOpenCover?: () => void }) {
  const t = useT();
  const toast = useToast();
  const { store } = props;
  useStoreState(store);
  const [helperOpen, setHelperOpen] = useState(false);
  const [search, setSearch] = useState('');
  const [catalogue, setCatalogue] = useState<CategoryRecord[] | null>(null);
  const [loadError, setLoadError] = useState('');
  useEffect(() => {
    let current = true;
    loadCategoryList().then(
      (list) => current && setCatalogue(list),
      () => current && setLoadError(t('kdpPublish.categoriesLoadError')),
    );
    return () => void (current = false);
    // Loaded once while the panel is shown.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  const book = store.project;
  if (!book) return null;
  const { listing } = book;
  const any = hasListing(listing);
  const edit = (change: Partial<typeof listing>) => store.patch((d) => void (d.listing = { ...d.listing, ...change }));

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
          <KdpPublishDialog store={store} onSetUpHelper={() => setHelperOpen(true)} onOpenCover={props.onOpenCover} />
          <VelloraHelperDialog open={helperOpen} onOpenChange={setHelperOpen} />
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
                <label htmlFor={`listing-description-${book.id}`}>{t('export.description')}</label>
                <Counter length={textLength(listing.description)} limit={listingLimits.description} total />
                <CopyButton text={listing.description} name={t('export.description')} />
              </div>
              <textarea
                id={`listing-description-${book.id}`}
                className="input textarea listing-description"
                dir="auto"
                rows={8}
                value={listing.description}
                placeholder={t('export.noDescription')}
                onChange={(e) => edit({ description: e.target.value })}
              />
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
                    <input
                      className="input"
                      dir="auto"
                      value={keyword}
                      placeholder={t('export.emptySlot')}
                      aria-label={t('export.keywordSlot', { n: i + 1 })}
                      onChange={(e) => edit({ keywords: withKeyword(listing.keywords, i, e.target.value) })}
                    />
                    {keyword !== '' && <Counter length={textLength(keyword)} limit={listingLimits.keywordChars} />}
                    <CopyButton text={keyword} name={t('export.keywordSlot', { n: i + 1 })} />
                  </li>
                ))}
              </ol>
              <p className="hint">{t('export.keywordsHint', { example: t('export.keywordExample') })}</p>
            </div>
            <div className="listing-field">
              <div className="listing-label">
                {t('export.categories')} <span className="hint">{t('export.categoriesMax', { count: listingLimits.categories })}</span>
              </div>
              <CategoryPicker
                selected={selectedCategories(listing)}
                catalogue={catalogue}
                loadError={loadError}
                search={search}
                onSearch={setSearch}
                onChange={(list) => edit({ categories: list.filter((c) => c.trim() !== '') })}
                rowEnd={(category) => <CopyButton text={category} name={category} />}
              />
              <p className="hint">{t('export.categoriesHint')}</p>
            </div>
          </div>
        </div>
      </Section>
    </section>
  );
}
