// The publishing sheet: the answers KDP's paperback forms need, checked here and
// again by the back end, the categories repaired against the current catalogue,
// the AI disclosure the back end will give, and the run that refreshes stale
// PDFs as jobs before handing the book to the browser helper.
import { useEffect, useRef, useState } from 'react';
import { Rocket } from 'lucide-react';
import { activeBookJobs, api, errorText } from '../../api/client';
import { useJobSnapshot } from '../../api/useJobs';
import type { AiDisclosure } from '../../api/commands';
import type { Publishing } from '../../api/generated/records';
import { useT } from '../../i18n/language';
import { useToast } from '../../components/toast';
import { Button, Notice, ProgressBar } from '../../components/controls';
import { Sheet } from '../../components/overlays';
import { AuthorPicker } from '../../authors/authors';
import { loadCategoryList, type CategoryRecord } from '../../data/planData';
import { openUrl } from '../../lib/files';
import { useStoreState } from '../useStore';
import type { BookDocumentStore } from '../store';
import { CategoryPicker } from './CategoryPicker';
import {
  directPublication,
  disclosedRows,
  kdpLanguages,
  kdpTermsAddress,
  listingLimits,
  pdfCurrent,
  publishingJob,
  relayAvailable,
  runBlockers,
  selectedCategories,
  unsupportedCategories,
  type Blocker,
} from './publishingModel';

/** `onSetUpHelper` opens the browser-helper sheet, which the sheet links to. */
export function KdpPublishDialog(props: { store: BookDocumentStore; onSetUpHelper: () => void }) {
  const t = useT();
  const toast = useToast();
  const { store } = props;
  useStoreState(store);
  useJobSnapshot();
  const [open, setOpen] = useState(false);
  const [relay, setRelay] = useState(false);
  const [fixing, setFixing] = useState(false);
  const [publishing, setPublishing] = useState(false);
  const [agreed, setAgreed] = useState(false);
  const [status, setStatus] = useState('');
  const [search, setSearch] = useState('');
  const [catalogue, setCatalogue] = useState<CategoryRecord[] | null>(null);
  const [loadError, setLoadError] = useState('');
  const [disclosure, setDisclosure] = useState<AiDisclosure | string | null>(null);
  const id = store.id;
  const stamp = store.saved?.updatedAt;

  // Another book's sheet starts without this one's agreement and status.
  const shownBook = useRef(id);
  useEffect(() => {
    if (shownBook.current === id) return;
    shownBook.current = id;
    setAgreed(false);
    setStatus('');
  }, [id]);

  useEffect(() => {
    if (!open) return;
    let current = true;
    setLoadError('');
    setCatalogue(null);
    loadCategoryList().then(
      (list) => current && setCatalogue(list),
      () => current && setLoadError(t('kdpPublish.categoriesLoadError')),
    );
    api.loadSettings().then(
      (view) => current && setRelay(relayAvailable(view)),
      () => current && setRelay(false),
    );
    return () => void (current = false);
    // The catalogue and the relay are read again at each opening only.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open]);

  // What the back end will disclose follows the stored book's pages and log.
  useEffect(() => {
    if (!open) return;
    let current = true;
    api.kdpAiDisclosure(id).then(
      (answer) => current && setDisclosure(answer),
      (error) => current && setDisclosure(errorText(error)),
    );
    return () => void (current = false);
  }, [open, id, stamp]);

  const book = store.project;
  if (!book) return null;
  const answers = book.publishing;
  const direct = directPublication(answers);
  const selected = selectedCategories(book.listing);
  const state = { selected, catalogue, loadError };
  const unsupported = unsupportedCategories(selected, catalogue);
  const blockers = runBlockers(book, state, agreed);
  const job = publishingJob(activeBookJobs(id));
  const busy = fixing || publishing || job !== null;
  const text = (b: Blocker) => ('key' in b ? t(b.key) : b.text);

  const setAnswers = (change: Partial<Publishing>) => {
    store.patch((d) => void (d.publishing = { ...d.publishing, ...change }));
    setAgreed(false);
  };
  const setCategories = (list: readonly string[]) => {
    store.patch((d) => void (d.listing = { ...d.listing, categories: list.filter((c) => c.trim() !== '') }));
    setAgreed(false);
    setStatus('');
  };

  const fail = (error: unknown) => {
    const message = errorText(error);
    setStatus(message);
    toast.error(message);
  };

  const fix = async () => {
    if (busy) return;
    setFixing(true);
    setAgreed(false);
    setStatus(t('kdpPublish.fixing'));
    try {
      await store.flush();
      const updated = await api.fixKdpCategories(id);
      await store.refresh();
      const count = updated.listing.categories.length;
      setStatus(
        [
          t('kdpPublish.updated', { count }),
          count < listingLimits.categories ? t('kdpPublish.fewerThanThree') : '',
          t('kdpPublish.reviewSelection'),
        ]
          .filter(Boolean)
          .join(' '),
      );
    } catch (error) {
      fail(error);
    } finally {
      setFixing(false);
    }
  };

  const run = async () => {
    if (busy) return;
    if (blockers.length > 0) {
      toast.error(blockers.map(text).join(' '));
      return;
    }
    const authorized = direct && agreed;
    setPublishing(true);
    try {
      await store.flush();
      setStatus(t('kdpPublish.checkingPdfs'));
      const [interior, cover] = await api.exportStatus(id);
      if (!pdfCurrent(interior)) {
        setStatus(t('kdpPublish.generatingInterior'));
        await api.exportInterior(id, null, false);
      }
      if (!pdfCurrent(cover)) {
        setStatus(t('kdpPublish.generatingCover'));
        await api.exportCover(id, null);
      }
      setStatus(t('kdpPublish.sending'));
      await api.startKdpPublishing(id, authorized);
      setStatus(t('kdpPublish.opened'));
      setAgreed(false);
      await store.refresh();
    } catch (error) {
      fail(error);
    } finally {
      setPublishing(false);
    }
  };

  const rows = disclosure !== null && typeof disclosure !== 'string' ? disclosedRows(disclosure) : null;

  return (
    <>
      <Button
        variant="primary"
        onClick={() => {
          setAgreed(false);
          setOpen(true);
        }}
      >
        <Rocket size={14} aria-hidden />
        {t('kdpPublish.open')}
      </Button>
      <Sheet
        open={open}
        title={t('kdpPublish.title')}
        description={<span dir="auto">{book.name}</span>}
        onClose={() => setOpen(false)}
        footer={
          <div className="publish-footer">
            {blockers.length > 0 && (
              <div className="publish-blockers" role="status">
                <span>{t('kdpPublish.blockers')}</span>
                <ul className="amber">
                  {blockers.map((b) => (
                    <li key={text(b)}>{text(b)}</li>
                  ))}
                </ul>
              </div>
            )}
            <Button variant="primary" busy={busy} disabled={blockers.length > 0} onClick={() => void run()}>
              {t(direct ? 'kdpPublish.publish' : 'kdpPublish.prepare')}
            </Button>
          </div>
        }
      >
        <fieldset className="publish-sheet" disabled={busy}>
          <p>{t('kdpPublish.intro')}</p>

          {unsupported.length > 0 && (
            <div className="publish-alert" role="alert">
              <strong>{t('kdpPublish.needUpdate')}</strong>
              <p>{t('kdpPublish.notSupported')}</p>
              <ul>
                {unsupported.map((c) => (
                  <li key={c} dir="auto">
                    {c}
                  </li>
                ))}
              </ul>
              <p>{t(relay ? 'kdpPublish.fixOrRemove' : 'kdpPublish.removeOrSetUp')}</p>
              {relay && (
                <Button busy={fixing} onClick={() => void fix()}>
                  {t('kdpPublish.fixWithCindral')}
                </Button>
              )}
            </div>
          )}

          <div className="publish-field">
            <div className="publish-label">{t('kdpPublish.author')}</div>
            <AuthorPicker
              value={book.authorId ?? null}
              name={book.author}
              disabled={busy}
              onChange={(author) => {
                store.patch((d) => {
                  d.authorId = author?.id ?? null;
                  d.author = author?.name ?? '';
                });
                setAgreed(false);
              }}
            />
          </div>
          <div className="publish-pair">
            <label className="publish-field">
              <span className="publish-label">{t('kdpPublish.language')}</span>
              <select className="input select" value={answers.language} onChange={(e) => setAnswers({ language: e.target.value })}>
                {kdpLanguages.map(({ value, text }) => (
                  <option key={value} value={value}>
                    {text}
                  </option>
                ))}
              </select>
            </label>
            <label className="publish-field">
              <span className="publish-label">{t('kdpPublish.finish')}</span>
              <select className="input select" value={answers.finish} onChange={(e) => setAnswers({ finish: e.target.value })}>
                <option value="matte">{t('kdpPublish.matte')}</option>
                <option value="glossy">{t('kdpPublish.glossy')}</option>
              </select>
            </label>
          </div>

          <section className="publish-section" aria-label={t('kdpPublish.classification')}>
            <h3>{t('kdpPublish.bookType')}</h3>
            <label className="publish-check">
              <input type="checkbox" checked={answers.lowContent} onChange={(e) => setAnswers({ lowContent: e.target.checked })} />
              <span>
                {t('kdpPublish.lowContent')}
                <span className="hint">{t('kdpPublish.lowContentHint')}</span>
              </span>
            </label>
            <label className="publish-check">
              <input type="checkbox" checked={answers.largePrint} onChange={(e) => setAnswers({ largePrint: e.target.checked })} />
              <span>
                {t('kdpPublish.largePrint')}
                <span className="hint">{t('kdpPublish.largePrintHint')}</span>
              </span>
            </label>
            {answers.lowContent && <Notice>{t('kdpPublish.noIsbn')}</Notice>}
          </section>

          <section className="publish-section" aria-label={t('kdpPublish.categories')}>
            <div className="row publish-head">
              <h3>
                {t('kdpPublish.categories')}{' '}
                <span className="num">
                  ({selected.length}/{listingLimits.categories})
                </span>
              </h3>
              {selected.length > 0 && (
                <Button size="sm" variant="ghost" onClick={() => setCategories([])}>
                  {t('kdpPublish.clearCategories')}
                </Button>
              )}
            </div>
            <CategoryPicker
              selected={selected}
              catalogue={catalogue}
              loadError={loadError}
              search={search}
              onSearch={setSearch}
              onChange={setCategories}
            />
          </section>

          <section className="publish-section" aria-label={t('kdpPublish.defaults')}>
            <h3>{t('kdpPublish.defaults')}</h3>
            <p>
              {[
                t(answers.lowContent ? 'kdpPublish.withoutIsbn' : 'kdpPublish.freeIsbn'),
                t(answers.largePrint ? 'kdpPublish.largePrintShort' : 'kdpPublish.normalPrint'),
                t('kdpPublish.noExplicit'),
              ].join(' · ')}
            </p>
            <p>{t('kdpPublish.ownRights')}</p>
            <div className="publish-disclosure" aria-label={t('kdpPublish.ai')} role="group">
              <strong>{t('kdpPublish.ai')}</strong>
              {disclosure === null ? (
                <p className="hint">{t('kdpPublish.aiReading')}</p>
              ) : typeof disclosure === 'string' ? (
                <p className="amber">{disclosure}</p>
              ) : rows && rows.length === 0 ? (
                <p>{t('kdpPublish.aiNone')}</p>
              ) : (
                <ul>
                  {rows?.map((r) => (
                    <li key={r.row}>
                      {t(`kdpPublish.aiRow.${r.row}`)}: <span dir="ltr">{[r.extent, r.tools].filter(Boolean).join(' · ')}</span>
                    </li>
                  ))}
                </ul>
              )}
            </div>
          </section>

          <section className="publish-section" aria-label={t('kdpPublish.howToFinish')}>
            <h3>{t('kdpPublish.howToFinish')}</h3>
            <label className="publish-check">
              <input type="radio" name="kdp-completion" checked={!direct} onChange={() => setAnswers({ completion: 'stop-at-pricing' })} />
              <span>
                {t('kdpPublish.stopAtPricing')}
                <span className="hint">{t('kdpPublish.stopAtPricingHint')}</span>
              </span>
            </label>
            <label className="publish-check">
              <input type="radio" name="kdp-completion" checked={direct} onChange={() => setAnswers({ completion: 'publish-directly' })} />
              <span>{t('kdpPublish.publishDirectly')}</span>
            </label>
            {direct && (
              <div className="publish-direct">
                <label className="publish-field">
                  <span className="publish-label">{t('kdpPublish.price')}</span>
                  <input
                    className="input"
                    dir="ltr"
                    inputMode="decimal"
                    placeholder="9.99"
                    value={answers.amazonComPrice}
                    onChange={(e) => setAnswers({ amazonComPrice: e.target.value })}
                  />
                </label>
                <label className="publish-check">
                  <input
                    type="checkbox"
                    checked={answers.worldwideRights}
                    onChange={(e) => setAnswers({ worldwideRights: e.target.checked })}
                  />
                  <span>{t('kdpPublish.worldwide')}</span>
                </label>
                <div className="publish-check">
                  <input id={`kdp-agree-${id}`} type="checkbox" checked={agreed} onChange={(e) => setAgreed(e.target.checked)} />
                  <span className="publish-agree">
                    <label htmlFor={`kdp-agree-${id}`}>{t('kdpPublish.agreeBefore')}</label>{' '}
                    <button
                      type="button"
                      className="link-button"
                      onClick={() => void openUrl(kdpTermsAddress).catch((error) => toast.error(errorText(error)))}
                    >
                      {t('kdpPublish.agreeLink')}
                    </button>{' '}
                    <label htmlFor={`kdp-agree-${id}`}>{t('kdpPublish.agreeAfter')}</label>
                  </span>
                </div>
                <p className="hint">{t('kdpPublish.otherPrices')}</p>
              </div>
            )}
          </section>

          <Notice>
            {t('kdpPublish.helperNotice')}{' '}
            <button
              type="button"
              className="link-button"
              onClick={() => {
                setOpen(false);
                props.onSetUpHelper();
              }}
            >
              {t('velloraHelper.open')}
            </button>
          </Notice>
          {job && <ProgressBar done={job.done} total={job.total} label={job.note || undefined} />}
          {status && (
            <p className="publish-status" role="status">
              {status}
            </p>
          )}
        </fieldset>
      </Sheet>
    </>
  );
}
