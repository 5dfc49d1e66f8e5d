// The market research screen: the research browser's strip, the agent's place,
// a manual store search with its figures and listings, listing details, a look
// at the browser's page, and the library of kept research. Nothing of it is
// stored: reopening the screen starts again from the browser status and library.
import { useCallback, useEffect, useRef, useState } from 'react';
import { ArrowLeft, Library, LoaderCircle, Search } from 'lucide-react';
import { api, errorText } from '../../api/client';
import type { BrowserStatus, ProductReport, ResearchItem, ResearchScope, ResearchSort, SearchReport, TabPeek } from '../../api/commands';
import type { Research } from '../../api/commands';
import { Button, EmptyState } from '../../components/controls';
import { useToast } from '../../components/toast';
import { useT } from '../../i18n/language';
import type { BookSeed } from '../../planning/brief';
import { AgentPanel } from './AgentPanel';
import { BrowserStrip } from './BrowserStrip';
import { LibrarySheet } from './LibrarySheet';
import { PeekPanel } from './PeekPanel';
import { ReportView } from './ReportView';
import { SearchForm } from './SearchForm';
import { defaultPages, signInUrl } from './researchLogic';
import { useOperation } from './useOperation';
import { useResearchAgent } from './useResearchAgent';
import { useBookSeeds, useLibraryEntries } from './useResearchLibrary';
import './researchScreen.css';

export default function ResearchScreen(props: { onClose: () => void; onUseSeed: (seed: BookSeed) => void }) {
  const t = useT();
  const toast = useToast();
  const { busy, begin, end } = useOperation();
  const [status, setStatus] = useState<BrowserStatus | null>(null);
  const [query, setQuery] = useState('');
  const [scope, setScope] = useState<ResearchScope>('books');
  const [sort, setSort] = useState<ResearchSort>('relevance');
  const [pages, setPages] = useState(defaultPages);
  const [report, setReport] = useState<SearchReport | null>(null);
  const [library, setLibrary] = useState<ResearchItem[]>([]);
  const [peek, setPeek] = useState<TabPeek | null>(null);
  const [details, setDetails] = useState<ReadonlyMap<string, ProductReport>>(new Map());
  // Counts the searches started: a listing read or a save that a search
  // overtook must not land on the new report (its listings are read afresh).
  const searches = useRef(0);
  const [openAsin, setOpenAsin] = useState<string | null>(null);
  const [saved, setSaved] = useState(false);
  const [libraryOpen, setLibraryOpen] = useState(false);
  // The sentence of the last failed search, for the browser strip.
  const [failure, setFailure] = useState<string | null>(null);

  const askStatus = useCallback(() => api.chromeStatus().then(setStatus, (e) => toast.error(errorText(e))), [toast]);
  // A library that cannot be read shows as empty, without a message.
  const readLibrary = useCallback(() => api.listResearch().then(setLibrary, () => setLibrary([])), []);
  const afterRun = useCallback(() => {
    void askStatus();
    void readLibrary();
  }, [askStatus, readLibrary]);
  const agent = useResearchAgent({ begin, end, afterRun });
  const seeds = useBookSeeds(props.onUseSeed);
  const reopenRun = agent.reopen;

  // A reopened agent run leaves the shown search report alone, and a reopened
  // search leaves the shown ideas alone.
  const showLoaded = useCallback(
    (record: Research) => {
      setPeek(null);
      if (record.kind === 'ideas') {
        reopenRun(record);
        return;
      }
      // A new report, as after a search: reads and saves of the old one must not land on it.
      searches.current += 1;
      setReport(record);
      setQuery(record.query);
      setScope(record.scope);
      setSort(record.sort);
      setDetails(new Map());
      setOpenAsin(null);
    },
    [reopenRun],
  );
  const entries = useLibraryEntries({ setLibrary, onLoaded: showLoaded });

  useEffect(() => {
    void askStatus();
    void readLibrary();
  }, [askStatus, readLibrary]);

  const browserAction = async (call: () => Promise<BrowserStatus>, done?: () => void) => {
    if (!begin('browser')) return;
    try {
      setStatus(await call());
      done?.();
    } catch (e) {
      toast.error(errorText(e));
    } finally {
      end('browser');
    }
  };

  const search = async (text: string, over: { scope?: ResearchScope; sort?: ResearchSort } = {}) => {
    const words = text.trim();
    if (words === '' || !begin('search')) return;
    const mine = (searches.current += 1);
    setDetails(new Map());
    setOpenAsin(null);
    setPeek(null);
    try {
      const reply = await api.amazonSearch(words, over.scope ?? scope, over.sort ?? sort, pages);
      if (searches.current !== mine) return; // stopped, or another search began
      setReport(reply);
      setQuery(words);
      setSaved(false);
      setFailure(null);
      void askStatus();
      if (reply.blocked) toast.error(t('research.blockedToast'));
    } catch (e) {
      if (searches.current === mine) {
        toast.error(errorText(e));
        setFailure(errorText(e));
      }
    } finally {
      if (searches.current === mine) end('search');
    }
  };
  // Stop: the screen stops waiting for the results and is free again; what they bring is dropped.
  const stopSearch = () => {
    searches.current += 1;
    end('search');
  };

  // A new department or ordering re-reads the shown report at once; the choice
  // is kept even when that search cannot start or fails.
  const chooseScope = (next: ResearchScope) => {
    setScope(next);
    if (report) void search(query, { scope: next });
  };
  const chooseSort = (next: ResearchSort) => {
    setSort(next);
    if (report) void search(query, { sort: next });
  };

  const lookAtPage = async () => {
    if (!begin('peek')) return;
    try {
      setPeek(await api.chromePeek());
    } catch (e) {
      toast.error(errorText(e));
    } finally {
      end('peek');
    }
  };

  const toggleDetail = async (asin: string) => {
    if (openAsin === asin) {
      setOpenAsin(null);
      return;
    }
    setOpenAsin(asin);
    if (details.has(asin)) return;
    const during = searches.current;
    try {
      const product = await api.amazonProduct(asin);
      if (searches.current === during) setDetails((old) => new Map(old).set(asin, product));
    } catch (e) {
      toast.error(errorText(e));
      setOpenAsin((open) => (open === asin ? null : open));
    }
  };

  const save = async () => {
    if (!report) return;
    const during = searches.current;
    try {
      setLibrary(await api.saveResearch(report));
      // A search that started meanwhile shows a report that is not saved.
      if (searches.current === during) setSaved(true);
      toast.ok(t('research.savedToLibrary'));
    } catch (e) {
      toast.error(errorText(e));
    }
  };

  return (
    <div className="screen research-screen">
      <div className="research-column stack">
        <header className="screen-header research-header">
          <Search size={20} className="accent" aria-hidden />
          <div className="grow">
            <h1 className="screen-title">{t('research.title')}</h1>
            <p className="hint">{t('research.blurb')}</p>
          </div>
          <Button title={t('research.libraryTitle')} onClick={() => setLibraryOpen(true)}>
            <Library size={14} aria-hidden />
            {t('research.library')}
            {library.length > 0 && <span className="badge badge-neutral num">{library.length}</span>}
          </Button>
          <Button variant="ghost" onClick={props.onClose}>
            <ArrowLeft size={14} className="flip-rtl" aria-hidden />
            {t('common.back')}
          </Button>
        </header>
        <BrowserStrip
          status={status}
          busy={busy}
          failure={failure}
          onOpen={() => void browserAction(() => api.chromeOpen(null))}
          onQuit={() => void browserAction(() => api.chromeQuit())}
          onSignIn={() =>
            void browserAction(
              () => api.chromeOpen(signInUrl(status)),
              () => toast.ok(t('research.signInToast')),
            )
          }
        />
        <AgentPanel
          agent={agent}
          busy={busy}
          making={seeds.making}
          onVerify={(idea) => void search(idea.query, { sort: 'relevance' })}
          onMakeBook={(idea) => seeds.fromIdea(idea, { report, details: [...details.values()], ideas: agent.ideas })}
        />
        <SearchForm
          query={query}
          onQuery={setQuery}
          scope={scope}
          onScope={chooseScope}
          sort={sort}
          onSort={chooseSort}
          pages={pages}
          onPages={setPages}
          busy={busy}
          onSearch={() => void search(query)}
        />
        {busy === 'search' && (
          <div className="row hint research-reading">
            <LoaderCircle size={16} className="spin" aria-hidden />
            {t('research.readingResults')}
            <Button size="sm" onClick={stopSearch}>
              {t('research.stopSearch')}
            </Button>
          </div>
        )}
        {report && (
          <ReportView
            report={report}
            busy={busy}
            saved={saved}
            details={details}
            openAsin={openAsin}
            onSave={() => void save()}
            making={seeds.making}
            onMakeBook={() => seeds.fromSearch(report, [...details.values()])}
            onPeek={() => void lookAtPage()}
            onSuggestion={(words) => void search(words)}
            onDetail={(asin) => void toggleDetail(asin)}
          />
        )}
        {peek && <PeekPanel peek={peek} onHide={() => setPeek(null)} />}
        {!report && !agent.ideas && busy === null && (
          <EmptyState icon={<Search size={28} />} title={t('research.emptyTitle')} hint={t('research.emptyHint')} />
        )}
        <LibrarySheet
          open={libraryOpen}
          library={library}
          onClose={() => setLibraryOpen(false)}
          onLoad={(id) => void entries.load(id)}
          onForget={(id) => void entries.forget(id)}
        />
      </div>
    </div>
  );
}
