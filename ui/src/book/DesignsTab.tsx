// The Designs tab: every page as a card (or the book as spreads), import and
// insert, filters, selection with batch actions, reordering, and the lightbox.
import { useEffect, useMemo, useRef, useState } from 'react';
import { Square } from 'lucide-react';
import { pageDrawingCommands } from '../api/client';
import { activeJobsOf } from '../api/jobs';
import { useJobSnapshot } from '../api/useJobs';
import { useT } from '../i18n/language';
import { useToast } from '../components/toast';
import { Button, EmptyState, Notice, ProgressBar } from '../components/controls';
import { ConfirmDialog } from '../components/overlays';
import { useSettingsView } from '../lib/settingsView';
import { storageGet, storageSet } from '../base/storage';
import { BookSpreadView, SharedBlankPreview } from '../preview/BookSpreadView';
import { PagePreview } from '../preview/PagePreview';
import { isDesign, isDrawn, pagesOf, pdfOf, type Page } from '../preview/model';
import { pagePicturesKey, useBookFonts, usePagePictures } from '../preview/support';
import { PageLightbox } from './PageLightbox';
import { InsertPageDialog } from './InsertPageDialog';
import {
  densitySizes,
  doneLine,
  isStaleOutline,
  isTraceable,
  moveShownGroup,
  pageCounts,
  pageGroups,
  passesFilter,
  readViewSettings,
  viewStorageKey,
  type Filter,
  type ViewSettings,
} from './pages';
import { liveBoxes, previewFor } from './pageView';
import { awayPages } from './tabs/preflightModel';
import type { BookDocumentStore } from './store';
import { DesignGroup } from './designs/DesignGroup';
import { DesignsToolbar } from './designs/DesignsToolbar';
import { SelectionBar } from './designs/SelectionBar';
import { useGroupDrag } from './designs/useGroupDrag';
import { useImportPages } from './designs/useImportPages';
import { usePageCommands } from './designs/usePageCommands';
import { useEditWatch } from './lightbox/OutsideEdit';
import { isolated } from '../i18n/translate';

export function DesignsTab(props: {
  store: BookDocumentStore;
  onSettings?: () => void;
  /** A page to open in the lightbox, asked for from another tab. */
  openPageId?: string | null;
  onPageOpened?: () => void;
  /** The lightbox of a page asked for by `openPageId` closed. */
  onPageClosed?: () => void;
}) {
  const t = useT();
  const toast = useToast();
  const { store } = props;
  const book = store.project!;
  const pages = pagesOf(book);
  const pdf = pdfOf(book);
  const [view, setView] = useState<ViewSettings>(() => readViewSettings(storageGet(viewStorageKey)));
  const [filter, setFilter] = useState<Filter>('all');
  const [selected, setSelected] = useState<string[]>([]);
  const [openIndex, setOpenIndex] = useState<number | null>(null);
  const [inserting, setInserting] = useState(false);
  const [copyrightPage, setCopyrightPage] = useState<Page | null>(null);
  const [askBulkRemove, setAskBulkRemove] = useState(false);
  // The pages whose picture is not in the book's folder count as not drawn, as on the book card.
  const away = useMemo(() => awayPages(store.geometry), [store.geometry]);
  const pictures = usePagePictures(store.id, pagePicturesKey(book, away));
  const fonts = useBookFonts(store.saved);
  const { settings } = useSettingsView();
  const { importing, describing, importPages } = useImportPages(store, pages, settings);
  const commands = usePageCommands(store, selected, setSelected);
  const editWatch = useEditWatch(store, true);
  const snapshot = useJobSnapshot();
  const drawing = useMemo(
    () => new Set(activeJobsOf(snapshot.jobs, store.id).flatMap((j) => (pageDrawingCommands.has(j.command) && j.pageId ? [j.pageId] : []))),
    [snapshot.jobs, store.id],
  );
  useEffect(() => storageSet(viewStorageKey, JSON.stringify(view)), [view]);
  const fontError = fonts.errors[0];
  useEffect(() => {
    if (fontError) toast.error(t('pages.fontError', { error: fontError }));
  }, [fontError, toast, t]);

  const counts = pageCounts(pages, away);
  const done = doneLine(counts);
  const groups = pageGroups(pages);
  const shown = groups.filter((g) => g.some((p) => passesFilter(p, filter, away)));
  const indexOf = useMemo(() => new Map(pages.map((p, i) => [p.id, i])), [pages]);
  const boxes = liveBoxes(store.geometry);
  const sizes = densitySizes[view.density];

  const move = (from: number, to: number) => {
    if (!moveShownGroup(pages, filter, from, to, away)) return;
    store.patch((doc) => {
      const next = moveShownGroup(pagesOf(doc), filter, from, to, away);
      if (next) doc.pages = next;
    });
    void store.flush();
  };
  const { drag, startDrag } = useGroupDrag(move);

  const toggle = (id: string) => setSelected((list) => (list.includes(id) ? list.filter((x) => x !== id) : [...list, id]));

  const patchPage = (id: string, change: (page: Page) => void) =>
    store.patch((doc) => {
      const page = pagesOf(doc).find((p) => p.id === id);
      if (page) change(page);
    });

  /** Opens the page at `index`: a copyright page in its editor, a design in the lightbox (answering true), a blank not at all. */
  const openPage = (index: number): boolean => {
    const page = pages[index];
    if (page.kind === 'copyright') setCopyrightPage(page);
    else if (page.kind !== 'blank') setOpenIndex(index);
    return page.kind !== 'copyright' && page.kind !== 'blank';
  };

  const { openPageId, onPageOpened } = props;
  const askedFor = useRef(false);
  useEffect(() => {
    if (!openPageId) return;
    const index = pages.findIndex((p) => p.id === openPageId);
    if (index >= 0) askedFor.current = openPage(index);
    onPageOpened?.();
    // Only a new request opens a page; the page list changing does not.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [openPageId]);

  const staleCount = pages.filter((p) => isStaleOutline(book, p)).length;
  const untraced = book.artMode === 'monochrome' && pages.some((p) => isTraceable(p) && !p.monoProcessed);
  const undrawnWithPrompt = pages.some((p) => (p.prompt ?? '').trim() !== '' && !isDrawn(p));

  return (
    <div className="designs-tab">
      <header className="designs-head">
        <h2 className="card-title">{t('pages.heading')}</h2>
        {counts.drawn > 0 && (
          <span className="row hint">
            <span className={done.complete ? 'ok-text' : ''}>{t('pages.doneOf', { done: done.done, total: done.total })}</span>
            {counts.needsWork > 0 && <span className="warn-text">{t('pages.needWork', { count: counts.needsWork })}</span>}
            {counts.unreviewed > 0 && <span>{t('pages.notReviewed', { count: counts.unreviewed })}</span>}
          </span>
        )}
      </header>
      <DesignsToolbar
        store={store}
        pages={pages}
        counts={counts}
        selected={selected}
        view={view}
        setView={setView}
        filter={filter}
        setFilter={setFilter}
        importing={importing}
        onImport={() => void importPages()}
        onInsert={() => setInserting(true)}
      />
      {describing && (
        <div className="card">
          <ProgressBar
            done={describing.done}
            total={describing.total}
            label={t('pages.readingArtwork', { name: isolated(describing.label) })}
          />
          <p className="hint">{t('pages.visionHint')}</p>
        </div>
      )}
      <SelectionBar
        pages={pages}
        selected={selected}
        setSelected={setSelected}
        commands={commands}
        onRemove={() => setAskBulkRemove(true)}
      />
      {pages.length === 0 ? (
        <EmptyState
          icon={<Square size={28} aria-hidden />}
          title={t('pages.emptyTitle')}
          hint={t('pages.emptyHint')}
          action={
            <div className="row">
              <Button variant="primary" busy={importing} onClick={() => void importPages()}>
                {t('pages.importPages')}
              </Button>
              <Button onClick={() => setInserting(true)}>{t('pages.insertPage')}</Button>
            </div>
          }
        />
      ) : view.layout === 'book' ? (
        <BookSpreadView
          project={book}
          liveBoxRecto={boxes.recto}
          liveBoxVerso={boxes.verso}
          renderPage={(index, guides) => {
            const page = pages[index];
            return (
              <button
                type="button"
                className="spread-page"
                aria-label={t('pages.openNamed', { name: page.name })}
                disabled={page.kind === 'blank'}
                onClick={() => openPage(index)}
              >
                <PagePreview {...previewFor(book, index, store.geometry, pictures)} showLiveBox={guides} />
                {drawing.has(page.id) && <span className="card-overlay">{t('pages.drawing')}</span>}
              </button>
            );
          }}
          renderBlank={(printed, guides) => (
            <div className="spread-page" role="img" aria-label={t('pages.blankArtworkLabel', { page: printed })}>
              <SharedBlankPreview
                project={book}
                src={pictures.get(pdf.blankReplacement?.page?.id ?? '')?.art ?? null}
                liveBox={pdf.alternateGutter !== false && printed % 2 === 0 ? boxes.verso : boxes.recto}
                guides={guides}
              />
            </div>
          )}
        />
      ) : (
        <div
          className={view.layout === 'grid' ? 'pages-grid' : 'pages-stack'}
          style={
            view.layout === 'grid'
              ? { gridTemplateColumns: `repeat(auto-fill, minmax(min(${sizes.grid}px, 45%), 1fr))` }
              : { maxWidth: `${sizes.stack}px` }
          }
        >
          {shown.map((group, k) => (
            <DesignGroup
              key={group[0].id}
              store={store}
              book={book}
              group={group}
              at={k}
              filter={filter}
              away={away}
              indexOf={indexOf}
              pictures={pictures}
              view={view}
              selected={selected}
              drawing={drawing}
              drag={drag}
              commands={commands}
              editWatch={editWatch}
              onMove={(to) => move(k, to)}
              onDragStart={startDrag(k)}
              onToggle={toggle}
              onOpen={setOpenIndex}
              onCopyright={setCopyrightPage}
              onPatchPage={patchPage}
            />
          ))}
        </div>
      )}
      {view.layout !== 'book' && pages.length > 0 && shown.length === 0 && <p className="hint">{t('pages.noMatch')}</p>}
      {untraced && <Notice kind="warn">{t('pages.untracedWarn')}</Notice>}
      {staleCount > 0 && <Notice kind="warn">{t('pages.staleWarn', { count: staleCount })}</Notice>}
      {settings && !settings.imageReady && undrawnWithPrompt && (
        <Notice>
          {t('pages.noArtworkBefore')}{' '}
          <button type="button" className="link" onClick={props.onSettings}>
            {t('books.settings')}
          </button>{' '}
          {t('pages.noArtworkAfter')}
        </Notice>
      )}
      <ConfirmDialog
        open={askBulkRemove}
        title={t('pages.bulkRemoveTitle', { count: selected.length })}
        confirmLabel={t('pages.bulkRemoveConfirm', { count: selected.length })}
        danger
        onCancel={() => setAskBulkRemove(false)}
        onConfirm={() => {
          setAskBulkRemove(false);
          void commands.bulkRun('remove');
        }}
      >
        <p>{t('pages.bulkRemoveBody')}</p>
        <p>{t('pages.bulkRemoveShift')}</p>
      </ConfirmDialog>
      {(inserting || copyrightPage) && (
        <InsertPageDialog
          project={book}
          store={store}
          page={copyrightPage}
          onClose={() => {
            setInserting(false);
            setCopyrightPage(null);
          }}
          onInserted={(answer, page) => {
            if (isDesign(page)) {
              const index = pagesOf(answer).findIndex((p) => p.id === page.id);
              if (index >= 0) setOpenIndex(index);
            }
          }}
        />
      )}
      {openIndex !== null && openIndex < pages.length && (
        <PageLightbox
          store={store}
          book={book}
          index={openIndex}
          pictures={pictures}
          drawing={drawing}
          onIndex={setOpenIndex}
          onClose={() => {
            setOpenIndex(null);
            if (askedFor.current) props.onPageClosed?.();
            askedFor.current = false;
          }}
          onPatchPage={patchPage}
        />
      )}
    </div>
  );
}
