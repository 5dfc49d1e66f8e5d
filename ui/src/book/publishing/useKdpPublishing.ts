// The publishing sheet's state: its answers' checks, the category repair and
// the run that refreshes stale PDFs before handing the book to the helper.
import { useEffect, useRef, useState } from 'react';
import { activeBookJobs, api, errorText } from '../../api/client';
import { useJobSnapshot } from '../../api/useJobs';
import type { AiDisclosure } from '../../api/commands';
import type { Publishing, PublishingBlocker } from '../../api/generated/records';
import type { Author } from '../../api/types';
import { useT } from '../../i18n/language';
import { useToast } from '../../components/toast';
import { loadCategoryList, type CategoryRecord } from '../../data/planData';
import { openUrl } from '../../lib/files';
import { useStoreState } from '../useStore';
import type { BookDocumentStore } from '../store';
import { exportErrorText } from '../tabs/exportRefusals';
import { pagesOf } from '../../preview/model';
import {
  blockerLine,
  directPublication,
  disclosedRows,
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

/**
 * Every refusal the back end's hand-off would give the saved book now, asked
 * again whenever the store takes a saved book (`revision`: two saves in one
 * second share their stamp) and whenever the authorisation changes: its error
 * sentence when the check failed, and null while edits wait to be saved or are
 * being saved, or the answer for what is saved has not come yet.
 */
function useRefusals(open: boolean, id: string, revision: number, authorized: boolean, unsaved: boolean) {
  const asked = `${id}|${revision}|${authorized}`;
  const [answer, setAnswer] = useState<{ asked: string; refusals: PublishingBlocker[] | string } | null>(null);
  useEffect(() => {
    if (!open) return;
    let current = true;
    api.kdpPublishingBlockers(id, authorized).then(
      (refusals) => current && setAnswer({ asked, refusals }),
      (error) => current && setAnswer({ asked, refusals: errorText(error) }),
    );
    return () => void (current = false);
  }, [open, id, revision, authorized, asked]);
  return answer && answer.asked === asked && !unsaved ? answer.refusals : null;
}

/**
 * What the sheet reads each time it opens: the category catalogue, whether the
 * relay can repair categories, and the AI disclosure, which follows the stored
 * book's pages and log.
 */
function useSheetReadings(open: boolean, id: string, stamp: string | undefined) {
  const t = useT();
  const [relay, setRelay] = useState(false);
  const [catalogue, setCatalogue] = useState<CategoryRecord[] | null>(null);
  const [loadError, setLoadError] = useState('');
  const [disclosure, setDisclosure] = useState<AiDisclosure | string | null>(null);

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

  useEffect(() => {
    if (!open) return;
    let current = true;
    api.kdpAiDisclosure(id).then(
      (answer) => current && setDisclosure(answer),
      (error) => current && setDisclosure(errorText(error)),
    );
    return () => void (current = false);
  }, [open, id, stamp]);

  return { relay, catalogue, loadError, disclosure };
}

/**
 * The publishing sheet of the open book: whether it is open, the agreement to
 * KDP's terms (given again after every change of an answer), the status line,
 * the category search, what blocks the run, and the category repair and the run.
 * Null while the book is not loaded.
 */
export function useKdpPublishing(store: BookDocumentStore) {
  const t = useT();
  const toast = useToast();
  useStoreState(store);
  useJobSnapshot();
  const [open, setOpen] = useState(false);
  const [fixing, setFixing] = useState(false);
  const [publishing, setPublishing] = useState(false);
  const [agreed, setAgreed] = useState(false);
  const [status, setStatus] = useState('');
  const [search, setSearch] = useState('');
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

  const { relay, catalogue, loadError, disclosure } = useSheetReadings(open, id, stamp);
  const book = store.project;
  const direct = !!book && directPublication(book.publishing);
  const refusals = useRefusals(open, id, store.revision, direct && agreed, store.dirty || store.saving);

  if (!book) return null;
  const answers = book.publishing;
  const selected = selectedCategories(book.listing);
  const unsupported = unsupportedCategories(selected, catalogue);
  const blockers = runBlockers(loadError, refusals);
  const job = publishingJob(activeBookJobs(id));
  const busy = fixing || publishing || job !== null;
  const pageNames = pagesOf(book).map((p) => p.name);
  const line = (b: Blocker) => blockerLine(b, t, pageNames);

  const setAnswers = (change: Partial<Publishing>) => {
    store.patch((d) => void (d.publishing = { ...d.publishing, ...change }));
    setAgreed(false);
  };
  const setCategories = (list: readonly string[]) => {
    store.patch((d) => void (d.listing = { ...d.listing, categories: list.filter((c) => c.trim() !== '') }));
    setAgreed(false);
    setStatus('');
  };

  // The run's exports may refuse by the book's own rules: said in the interface's words.
  const fail = (error: unknown) => {
    const message = exportErrorText(error, t, pageNames);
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
      await store.replace(updated);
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
      toast.error(blockers.map((b) => line(b).text).join(' '));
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

  return {
    book,
    answers,
    direct,
    selected,
    unsupported,
    blockers,
    job,
    busy,
    line,
    open,
    /** Opens the sheet; the agreement is asked for anew. */
    openSheet: () => {
      setAgreed(false);
      setOpen(true);
    },
    close: () => setOpen(false),
    relay,
    catalogue,
    loadError,
    disclosure,
    rows,
    fixing,
    agreed,
    setAgreed,
    status,
    search,
    setSearch,
    setAnswers,
    setCategories,
    setAuthor: (author: Author | null) => {
      store.patch((d) => {
        d.authorId = author?.id ?? null;
        d.author = author?.name ?? '';
      });
      setAgreed(false);
    },
    openTerms: () => void openUrl(kdpTermsAddress).catch((error) => toast.error(errorText(error))),
    fix,
    run,
  };
}
