// The book screen's frame: the header with undo and redo and the print facts,
// the tabs column, artwork measuring, and the open tab.
import { lazy, Suspense, useCallback, useEffect, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { BookLoading } from '../book/BookLoading';
import {
  ArrowLeft,
  BookImage,
  Bot,
  CircleAlert,
  KeyRound,
  Contrast,
  Ellipsis,
  FileDown,
  FolderOpen,
  Frame,
  Images,
  LoaderCircle,
  Palette,
  Redo2,
  Ruler,
  Undo2,
} from 'lucide-react';
import { api, errorText } from '../api/client';
import { listenBookAgentStep, listenEvent } from '../api/bridge';
import { useT } from '../i18n/language';
import { useToast } from '../components/toast';
import { Button, ProgressBar, isTypingTarget } from '../components/controls';
import { revealInFolder } from '../lib/files';
import { changeInWords } from '../lib/changeWords';
import { storageGet, storageSet } from '../base/storage';
import { jobCompletedEvent } from './JobsSheet';
import { authorsChangedEvent } from '../authors/authors';
import { ArtModeBadge } from '../book/ArtModeBadge';
import { AiLogButton } from './ailog/AiLogSheet';
import { BookActionsSheet } from '../book/BookActions';
import { AssistantPanel } from '../book/assistant/AssistantPanel';
import type { Powers } from '../api/commands';
import { isDesign, pagesOf, pdfOf, trimOf } from '../preview/model';
import { stoppingText, undoTitle, useBookStore } from '../book/useStore';
import { DesignsTab } from '../book/DesignsTab';
import { GrayscaleSuggestion } from '../book/GrayscaleCopy';
import { ExportTab } from '../book/tabs/ExportTab';
import { returnLink, type PageLink } from '../book/tabs/PreflightList';
import { LayoutTab } from '../book/tabs/LayoutTab';
import { BorderTab } from '../book/tabs/BorderTab';
import { MonochromeTab } from '../book/tabs/MonochromeTab';
import { awayPages } from '../book/tabs/preflightModel';
import { missingLetterLines } from '../book/tabs/letteringWords';
import type { BookDocumentStore } from '../book/store';
import '../book/book.css';
import { isolated, withoutDirectionControls } from '../i18n/translate';

const CoverTab = lazy(() => import('../cover/CoverTab'));
const StyleTab = lazy(() => import('../book/tabs/StyleTab'));

/** The tabs whose bodies exist, in their order. */
export const bookTabs = ['pages', 'styles', 'layout', 'border', 'mono', 'cover', 'export'] as const;
export type BookTab = (typeof bookTabs)[number];
// Each tab its own picture, so that a narrow strip of tabs still tells them apart.
const tabIcons: Record<BookTab, ReactNode> = {
  pages: <Images size={16} aria-hidden />,
  styles: <Palette size={16} aria-hidden />,
  layout: <Ruler size={16} aria-hidden />,
  border: <Frame size={16} aria-hidden />,
  mono: <Contrast size={16} aria-hidden />,
  cover: <BookImage size={16} aria-hidden />,
  export: <FileDown size={16} aria-hidden />,
};
const allTabIds = ['pages', 'styles', 'layout', 'border', 'mono', 'cover', 'export'];

export const tabStorageKey = (id: string) => `quelb.tab.${id}`;

/** The stored tab of a book: one of the tabs shown, else Designs. */
export function storedTab(value: string | null): BookTab {
  return allTabIds.includes(value ?? '') && (bookTabs as readonly string[]).includes(value ?? '') ? (value as BookTab) : 'pages';
}

interface Progress {
  done: number;
  total: number;
  label: string;
}

function useMetrics(store: BookDocumentStore): Progress | null {
  const toast = useToast();
  const [progress, setProgress] = useState<Progress | null>(null);
  const unmeasured = pagesOf(store.project).filter((p) => !p.metrics).length;
  const loaded = store.project !== null;
  useEffect(() => {
    let stop: (() => void) | null = null;
    let alive = true;
    void listenEvent('metrics-progress', (p) => setProgress(p.done >= p.total ? null : p)).then((off) => (alive ? (stop = off) : off()));
    return () => {
      alive = false;
      stop?.();
    };
  }, []);
  useEffect(() => {
    if (!loaded || unmeasured === 0) return;
    api.ensurePageMetrics(store.id, false).then(
      (book) => void store.replace(book),
      (error) => toast.error(errorText(error)),
    );
  }, [store, loaded, unmeasured, toast]);
  return progress;
}

export default function BookScreen(props: {
  id: string;
  onClose: () => void;
  onSettings?: () => void;
  onStyles?: () => void;
  onOpenBook?: (id: string) => void;
}) {
  const t = useT();
  const toast = useToast();
  const { id, onClose } = props;
  const store = useBookStore(id);
  const [tab, setTab] = useState<BookTab>(() => storedTab(storageGet(tabStorageKey(id))));
  const [renaming, setRenaming] = useState(false);
  const [aiLogOpen, setAiLogOpen] = useState(false);
  const [actionsOpen, setActionsOpen] = useState(false);
  const [assistantOpen, setAssistantOpen] = useState(false);
  // All three on whenever the book opens; not kept beyond it.
  const [powers, setPowers] = useState<Powers>({ look: true, draw: true, browse: true });
  const [pageToOpen, setPageToOpen] = useState<string | null>(null);
  const progress = useMetrics(store);
  const book = store.project;

  useEffect(() => storageSet(tabStorageKey(id), tab), [id, tab]);
  // The control that opened the book is gone with the home screen: once the book
  // shows, the keyboard starts on its open tab instead of the page body.
  const loaded = book !== null;
  const tabsNav = useRef<HTMLElement>(null);
  useEffect(() => {
    const active = document.activeElement;
    if (loaded && (!active || active === document.body)) tabsNav.current?.querySelector<HTMLElement>('[aria-current="page"]')?.focus();
  }, [loaded]);
  // A link that opens another tab goes away with the tab it was on: the keyboard
  // carries on from the opened tab's button, not from the first one of the rail;
  // back on the Export tab from a page its checks link to, from that link.
  const area = useRef<HTMLElement>(null);
  // Every tab opens at its top, not where the one before it was scrolled to.
  useLayoutEffect(() => {
    if (area.current) area.current.scrollTop = 0;
  }, [tab]);
  const exportLink = useRef<PageLink | null>(null);
  const focusOpenedTab = useRef<{ link: PageLink | null } | null>(null);
  const openTabFocused = (next: BookTab, link: PageLink | null = null) => {
    focusOpenedTab.current = { link };
    setTab(next);
  };
  useEffect(() => {
    const opened = focusOpenedTab.current;
    if (!opened) return;
    focusOpenedTab.current = null;
    const link = opened.link && area.current ? returnLink(area.current, opened.link) : null;
    (link ?? tabsNav.current?.querySelector<HTMLElement>('[aria-current="page"]'))?.focus();
  }, [tab]);
  useEffect(() => {
    if (store.failed) onClose();
  }, [store.failed, onClose]);

  useEffect(() => {
    const reloadSaved = () => void store.refresh();
    // A completed job's undo step comes with its answer to the call that waits for it.
    const onJob = (e: Event) => (e as CustomEvent<string>).detail === id && void store.refresh(false);
    window.addEventListener(jobCompletedEvent, onJob);
    window.addEventListener(authorsChangedEvent, reloadSaved);
    // The book follows each change an assistant's turn saves, whether its panel is open or not.
    const stopSteps = listenBookAgentStep((step) => step.changed.length > 0 && reloadSaved());
    return () => {
      void stopSteps.then((off) => off());
      window.removeEventListener(jobCompletedEvent, onJob);
      window.removeEventListener(authorsChangedEvent, reloadSaved);
    };
  }, [id, store]);

  // A picture put back into the book's folder (or taken out of it) by hand or by a sync client: the
  // report is asked again whenever the window comes back to the front, so that the card shows it.
  useEffect(() => {
    const recheck = () => document.visibilityState === 'visible' && void store.recheck();
    window.addEventListener('focus', recheck);
    document.addEventListener('visibilitychange', recheck);
    return () => {
      window.removeEventListener('focus', recheck);
      document.removeEventListener('visibilitychange', recheck);
    };
  }, [store]);

  // So does each switch of tab inside the book, once: the tab opened says what the folder holds now.
  const shownTab = useRef(tab);
  useEffect(() => {
    if (shownTab.current === tab) return;
    shownTab.current = tab;
    void store.recheck();
  }, [tab, store]);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.altKey || !(e.ctrlKey || e.metaKey) || isTypingTarget(e.target)) return;
      const key = e.key.toLowerCase();
      if (key === 'z' && !e.shiftKey) void store.undo();
      else if (key === 'y' || (key === 'z' && e.shiftKey)) void store.redo();
      else return;
      e.preventDefault();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [store]);

  const reveal = useCallback(async () => {
    try {
      await revealInFolder(await api.projectFolder(id));
    } catch (error) {
      toast.error(errorText(error));
    }
  }, [id, toast]);

  if (!book) return <BookLoading />;
  const pdf = pdfOf(book);
  const trim = trimOf(book);
  const geometry = store.geometry;
  const spineIn = geometry?.cover.spineIn ?? null;
  // The Designs tab's figure, as the Export tab counts them: copyright and blank pages are no designs.
  const designs = pagesOf(book).filter(isDesign).length;
  // The issues the Export tab lists: the print's, and lettering that would print without its letters.
  const warnings = (geometry?.warnings.length ?? 0) + missingLetterLines(geometry?.coverTexts, t).length;
  return (
    <div className="screen book-screen">
      <header className="book-header">
        <Button size="sm" variant="ghost" onClick={onClose} ariaLabel={t('book.backToBooks')} title={t('book.backToBooks')}>
          <ArrowLeft size={16} className="flip-rtl" aria-hidden />
          <span className="back-label">{t('book.backToBooks')}</span>
        </Button>
        {renaming ? (
          <input
            className="input book-title-input"
            dir="auto"
            aria-label={t('book.rename')}
            autoFocus
            value={book.name}
            onChange={(e) => store.patch((d) => void (d.name = withoutDirectionControls(e.target.value)))}
            onKeyDown={(e) => {
              // Handled here, so that the key does not press the button the focus moves to.
              if (e.key !== 'Enter') return;
              e.preventDefault();
              setRenaming(false);
            }}
            onBlur={() => setRenaming(false)}
          />
        ) : (
          <h1
            className="book-title"
            title={`${isolated(book.name)}\n${t('book.rename')}`}
            onClick={() => setRenaming(true)}
            onDoubleClick={() => setRenaming(true)}
          >
            {/* In the name's own direction, so that a long one is cut at its end, wherever that is. */}
            <span className="book-title-name" dir="auto">
              {book.name}
            </span>
            {pdf.grayscaleInterior ? t('book.grayscaleSuffix') : ''}
          </h1>
        )}
        <Button
          size="sm"
          variant="ghost"
          disabled={!store.canUndo}
          ariaLabel={t('common.undo')}
          title={undoTitle(store, t, t('book.nothingToUndo'))}
          onClick={() => void store.undo()}
        >
          <Undo2 size={16} aria-hidden />
        </Button>
        <Button
          size="sm"
          variant="ghost"
          disabled={!store.canRedo}
          ariaLabel={t('book.redo')}
          title={store.redoLabel ? t('book.redoNamed', { action: changeInWords(store.redoLabel, t) }) : t('book.nothingToRedo')}
          onClick={() => void store.redo()}
        >
          <Redo2 size={16} aria-hidden />
        </Button>
        <span className="hint print-facts wide-only" dir="auto">
          {t('books.trim', { width: trim.width, height: trim.height })}
          {geometry && ` · ${t('book.interiorPages', { count: geometry.interiorPageCount })}`}
          {book.cover.layout === 'full-wrap' && spineIn !== null && ` · ${t('book.spine', { size: spineIn.toFixed(3) })}`}
        </span>
        <span className="grow" />
        <ArtModeBadge artMode={book.artMode} grayscaleInterior={pdf.grayscaleInterior} />
        {store.stopping !== null && (
          <span className="hint row saving stopping" role="status" title={stoppingText(store.stopping, t)}>
            <LoaderCircle className="spin" size={14} aria-hidden />
            {t('book.stopping')}
          </span>
        )}
        {store.saving && (
          <span className="hint row saving" role="status">
            <LoaderCircle className="spin" size={14} aria-hidden />
            {t('book.saving')}
          </span>
        )}
        {store.unsaved && !store.saving && (
          <span className="hint row not-saved" role="status" title={t('book.notSavedReason', { reason: errorText(store.saveError) })}>
            <CircleAlert size={14} aria-hidden />
            <span aria-hidden>{t('book.notSaved')}</span>
            <span className="visually-hidden">{t('book.notSavedReason', { reason: errorText(store.saveError) })}</span>
          </span>
        )}
        <Button
          size="sm"
          variant={assistantOpen ? 'default' : 'ghost'}
          className={assistantOpen ? 'active' : undefined}
          ariaLabel={t('book.assistant')}
          title={t('book.assistantTitle')}
          pressed={assistantOpen}
          onClick={() => setAssistantOpen(!assistantOpen)}
        >
          <Bot size={16} aria-hidden />
        </Button>
        <AiLogButton bookId={id} open={aiLogOpen} onOpenChange={setAiLogOpen} />
        <Button size="sm" variant="ghost" ariaLabel={t('book.actions')} title={t('book.actions')} onClick={() => setActionsOpen(true)}>
          <Ellipsis size={16} aria-hidden />
        </Button>
        <Button size="sm" variant="ghost" ariaLabel={t('book.revealFolder')} title={t('book.revealFolder')} onClick={() => void reveal()}>
          <FolderOpen size={16} aria-hidden />
        </Button>
        {props.onSettings && (
          <Button size="sm" variant="ghost" ariaLabel={t('book.settingsTitle')} title={t('book.settingsTitle')} onClick={props.onSettings}>
            <KeyRound size={16} aria-hidden />
          </Button>
        )}
      </header>
      <BookActionsSheet
        open={actionsOpen}
        onClose={() => setActionsOpen(false)}
        store={store}
        book={book}
        onAiLog={() => setAiLogOpen(true)}
        onAssistant={() => setAssistantOpen(true)}
        onSettings={props.onSettings}
      />
      {progress && (
        <div className="book-progress">
          <ProgressBar done={progress.done} total={progress.total} label={t('book.measuring', { name: isolated(progress.label) })} />
        </div>
      )}
      <div className="book-body">
        <nav className="book-tabs" ref={tabsNav} aria-label={t('book.actions')}>
          {bookTabs.map((id) => (
            <button
              key={id}
              type="button"
              className={`book-tab${tab === id ? ' selected' : ''}`}
              aria-current={tab === id ? 'page' : undefined}
              data-screen-focus={tab === id ? '' : undefined}
              onClick={() => setTab(id)}
            >
              {tabIcons[id]}
              <span>{t(`book.tab.${id}`)}</span>
              {id === 'pages' && designs > 0 && <span className="tab-count">{designs}</span>}
            </button>
          ))}
          {warnings > 0 && <p className="hint warn wide-only">{t('book.issuesSeeExport', { count: warnings })}</p>}
        </nav>
        <main ref={area} className="book-tab-area">
          {tab === 'pages' && (
            <>
              <GrayscaleSuggestion
                project={book}
                away={awayPages(geometry)}
                beforeCopy={() => store.flush()}
                onCreated={(made) => props.onOpenBook?.(made)}
              />
              <DesignsTab
                store={store}
                onSettings={props.onSettings}
                openPageId={pageToOpen}
                onPageOpened={() => setPageToOpen(null)}
                onPageClosed={() => openTabFocused('export', exportLink.current)}
              />
            </>
          )}
          {tab === 'styles' && (
            <Suspense fallback={null}>
              <StyleTab store={store} onManageStyles={props.onStyles} />
            </Suspense>
          )}
          {tab === 'cover' && (
            <Suspense fallback={<p className="hint">{t('book.loadingCover')}</p>}>
              <CoverTab store={store} />
            </Suspense>
          )}
          {tab === 'layout' && <LayoutTab store={store} onOpenBook={(made) => props.onOpenBook?.(made)} />}
          {tab === 'border' && <BorderTab store={store} />}
          {tab === 'mono' && <MonochromeTab store={store} />}
          {tab === 'export' && (
            <ExportTab
              store={store}
              onOpenPage={(link) => {
                exportLink.current = link;
                setPageToOpen(link.pageId);
                setTab('pages');
              }}
              onOpenCover={() => openTabFocused('cover')}
            />
          )}
        </main>
        {assistantOpen && (
          <AssistantPanel
            store={store}
            powers={powers}
            onPowers={setPowers}
            onClose={() => setAssistantOpen(false)}
            onSettings={props.onSettings}
          />
        )}
      </div>
    </div>
  );
}
