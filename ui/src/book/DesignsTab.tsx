// The Designs tab: every page as a card (or the book as spreads), import and
// insert, filters, selection with batch actions, reordering, and the lightbox.
import { useCallback, useEffect, useMemo, useState } from 'react';
import { FileText, GripVertical, ImagePlus, Plus, Square, Trash2 } from 'lucide-react';
import { api, errorText, pageDrawingCommands } from '../api/client';
import { activeJobsOf } from '../api/jobs';
import { useJobSnapshot } from '../api/useJobs';
import type { Project } from '../api/types';
import { useT, useLanguage } from '../i18n/language';
import type { MessageKey } from '../i18n/en';
import { useToast } from '../components/toast';
import { Button, EmptyState, Notice, ProgressBar, Segmented, Select } from '../components/controls';
import { ConfirmDialog } from '../components/overlays';
import { pickImages } from '../lib/files';
import { useSettingsView } from '../lib/settingsView';
import { GenerationRun } from './generation/GenerationRun';
import { storageGet, storageSet } from '../lib/storage';
import { BookSpreadView, SharedBlankPreview } from '../preview/BookSpreadView';
import { PagePreview } from '../preview/PagePreview';
import { isDesign, isDrawn, pagesOf, pdfOf, type Page, type PageStatus } from '../preview/model';
import { pagePicturesKey, useBookFonts, usePagePictures } from '../preview/support';
import { PageCard, pageBadges } from './PageCard';
import { PageLightbox } from './PageLightbox';
import { InsertPageDialog } from './InsertPageDialog';
import {
  densities,
  densitySizes,
  filters,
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
import type { BookDocumentStore } from './store';

const statuses: PageStatus[] = ['done', 'needs-refinement', 'unreviewed'];
const filterLabel: Record<Filter, MessageKey> = {
  all: 'pages.showAll',
  undrawn: 'pages.showUndrawn',
  unreviewed: 'pages.showUnreviewed',
  'needs-work': 'pages.showNeedsWork',
  done: 'pages.showDone',
};
const densityTitle = { s: 'pages.densitySmallest', m: 'pages.densityMedium', l: 'pages.densityLarge', xl: 'pages.densityLargest' } as const;

interface Progress {
  done: number;
  total: number;
  label: string;
}

/** A design's drag handle: pointer drags start after 6 pixels; arrow keys move it one step. */
function DragHandle(props: { index: number; onKeyMove: (to: number) => void; onDragStart: (e: React.PointerEvent) => void }) {
  const t = useT();
  const { dir } = useLanguage();
  return (
    <button
      type="button"
      className="drag-handle"
      aria-label={t('pages.reorderDesign')}
      title={t('pages.dragToReorder')}
      onPointerDown={props.onDragStart}
      onKeyDown={(e) => {
        const back = e.key === 'ArrowUp' || e.key === (dir === 'rtl' ? 'ArrowRight' : 'ArrowLeft');
        const forward = e.key === 'ArrowDown' || e.key === (dir === 'rtl' ? 'ArrowLeft' : 'ArrowRight');
        if (!back && !forward) return;
        e.preventDefault();
        props.onKeyMove(props.index + (back ? -1 : 1));
      }}
    >
      <GripVertical size={14} aria-hidden />
    </button>
  );
}

export function DesignsTab(props: { store: BookDocumentStore; onSettings?: () => void }) {
  const t = useT();
  const toast = useToast();
  const { store } = props;
  const book = store.project as Project;
  const pages = pagesOf(book);
  const pdf = pdfOf(book);
  const [view, setView] = useState<ViewSettings>(() => readViewSettings(storageGet(viewStorageKey)));
  const [filter, setFilter] = useState<Filter>('all');
  const [selected, setSelected] = useState<string[]>([]);
  const [openIndex, setOpenIndex] = useState<number | null>(null);
  const [inserting, setInserting] = useState(false);
  const [copyrightPage, setCopyrightPage] = useState<Page | null>(null);
  const [importing, setImporting] = useState(false);
  const [describing, setDescribing] = useState<Progress | null>(null);
  const [askBulkRemove, setAskBulkRemove] = useState(false);
  const [confirmRemove, setConfirmRemove] = useState<string | null>(null);
  const [drag, setDrag] = useState<{ from: number; over: number } | null>(null);
  const pictures = usePagePictures(store.id, pagePicturesKey(book));
  const fonts = useBookFonts(store.saved);
  const { settings } = useSettingsView();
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

  const counts = pageCounts(pages);
  const groups = pageGroups(pages);
  const shown = groups.filter((g) => g.some((p) => passesFilter(p, filter)));
  const indexOf = useMemo(() => new Map(pages.map((p, i) => [p.id, i])), [pages]);
  const boxes = liveBoxes(store.geometry);
  const sizes = densitySizes[view.density];

  const fail = useCallback((error: unknown) => toast.error(errorText(error)), [toast]);

  // Page commands read the stored book: pending edits go first.
  const runPageCommand = async (run: () => Promise<Project>) => {
    await store.flush();
    const answer = await run();
    await store.replace(answer);
    return answer;
  };

  const restorePages = async (ids: string[]) => {
    try {
      await store.flush();
      let last: Project | null = null;
      for (const id of ids) last = await api.restorePage(store.id, id);
      if (last) await store.replace(last);
    } catch (error) {
      fail(error);
      await store.refresh();
    }
  };

  const removeOne = async (page: Page) => {
    setConfirmRemove(null);
    try {
      await runPageCommand(() => api.removePage(store.id, page.id));
      setSelected((list) => list.filter((id) => id !== page.id));
      toast.ok(t('pages.removed', { name: page.name }), { label: t('common.undo'), run: () => void restorePages([page.id]) });
    } catch (error) {
      fail(error);
    }
  };

  const pastePicture = async (page: Page) => {
    try {
      await runPageCommand(() => api.pastePageArt(store.id, page.id));
      toast.ok(t('pages.pasted', { name: page.name }));
    } catch (error) {
      fail(error);
    }
  };

  const importPages = async () => {
    let paths: string[];
    try {
      paths = await pickImages(true);
    } catch (error) {
      fail(error);
      return;
    }
    if (paths.length === 0) return;
    setImporting(true);
    try {
      const before = new Set(pages.map((p) => p.id));
      await store.flush();
      const [doc, errors] = await api.addPages(store.id, paths);
      await store.replace(doc);
      if (errors.length > 0) toast.error(t('pages.importFailed', { count: errors.length, error: errors[0] }));
      else toast.ok(t('pages.imported', { count: paths.length }));
      const fresh = pagesOf(doc).filter((p) => !before.has(p.id));
      if (settings?.visionReady && settings?.describeOnImport && fresh.length > 0) {
        for (let i = 0; i < fresh.length; i++) {
          setDescribing({ done: i, total: fresh.length, label: fresh[i].name });
          try {
            await store.replace((await api.describePage(store.id, fresh[i].id)) as Project);
          } catch (error) {
            toast.error(`${fresh[i].name}: ${errorText(error)}`);
          }
        }
        toast.ok(t('pages.promptsWritten'));
      }
    } catch (error) {
      fail(error);
    } finally {
      setImporting(false);
      setDescribing(null);
    }
  };

  const move = (from: number, to: number) => {
    if (!moveShownGroup(pages, filter, from, to)) return;
    store.patch((doc) => {
      const next = moveShownGroup(pagesOf(doc), filter, from, to);
      if (next) doc.pages = next;
    });
    void store.flush();
  };

  const startDrag = (from: number) => (e: React.PointerEvent) => {
    if (e.pointerType === 'mouse' && e.button !== 0) return;
    const start = { x: e.clientX, y: e.clientY };
    let state: { from: number; over: number } | null = null;
    const overAt = (x: number, y: number) => {
      const el = document.elementFromPoint(x, y)?.closest('[data-group-index]');
      return el ? Number(el.getAttribute('data-group-index')) : null;
    };
    const onMove = (ev: PointerEvent) => {
      if (!state && Math.hypot(ev.clientX - start.x, ev.clientY - start.y) < 6) return;
      state = { from, over: overAt(ev.clientX, ev.clientY) ?? state?.over ?? from };
      setDrag(state);
    };
    const onUp = (ev: PointerEvent) => {
      window.removeEventListener('pointermove', onMove);
      window.removeEventListener('pointerup', onUp);
      window.removeEventListener('pointercancel', onCancel);
      setDrag(null);
      if (!state) return;
      const over = overAt(ev.clientX, ev.clientY) ?? state.over;
      if (over !== from) move(from, over);
    };
    const onCancel = () => {
      window.removeEventListener('pointermove', onMove);
      window.removeEventListener('pointerup', onUp);
      window.removeEventListener('pointercancel', onCancel);
      state = null;
      setDrag(null);
    };
    window.addEventListener('pointermove', onMove);
    window.addEventListener('pointerup', onUp);
    window.addEventListener('pointercancel', onCancel);
  };

  const toggle = (id: string) => setSelected((list) => (list.includes(id) ? list.filter((x) => x !== id) : [...list, id]));

  const bulkStatus = (status: PageStatus) => {
    const ids = new Set(selected);
    store.patch((doc) => {
      for (const page of pagesOf(doc)) if (ids.has(page.id)) page.status = status;
    });
    toast.ok(t('pages.bulkMarked', { count: ids.size, status: t(`status.${status}`).toLowerCase() }));
  };

  const bulkRun = async (command: 'duplicate' | 'remove') => {
    const ids = [...selected];
    let last: Project | null = null;
    try {
      await store.flush();
      for (const id of ids) last = command === 'duplicate' ? await api.duplicatePage(store.id, id) : await api.removePage(store.id, id);
      if (last) await store.replace(last);
      if (command === 'duplicate') toast.ok(t('pages.bulkDuplicated', { count: ids.length }));
      else {
        setSelected([]);
        toast.ok(t('pages.bulkRemoved', { count: ids.length }), { label: t('common.undo'), run: () => void restorePages(ids) });
      }
    } catch (error) {
      fail(error);
      // The pages handled so far changed in the back end: catch up before the next save.
      if (last) await store.replace(last);
      else await store.refresh();
    }
  };

  const patchPage = (id: string, change: (page: Page) => void) =>
    store.patch((doc) => {
      const page = pagesOf(doc).find((p) => p.id === id);
      if (page) change(page);
    });

  const openPage = (index: number) => {
    const page = pages[index];
    if (page.kind === 'copyright') setCopyrightPage(page);
    else if (page.kind !== 'blank') setOpenIndex(index);
  };

  const renderGroup = (group: Page[], k: number) => {
    const visible = group.filter((p) => passesFilter(p, filter));
    const isDragged = drag?.from === k;
    const isTarget = drag !== null && drag.over === k && drag.from !== k;
    return (
      <div key={group[0].id} className={`page-group${isDragged ? ' dragging' : ''}${isTarget ? ' drop-target' : ''}`} data-group-index={k}>
        {visible.map((page, j) => {
          const index = indexOf.get(page.id) ?? 0;
          const handle = j === 0 ? <DragHandle index={k} onKeyMove={(to) => move(k, to)} onDragStart={startDrag(k)} /> : null;
          if (!isDesign(page)) {
            const copyright = page.kind === 'copyright';
            return (
              <div key={page.id} className="page-card small-card">
                <button
                  type="button"
                  className="preview-button"
                  aria-label={copyright ? t('pages.editCopyrightPage') : t('pages.blankPage')}
                  disabled={!copyright}
                  onClick={() => setCopyrightPage(page)}
                >
                  <PagePreview {...previewFor(book, index, store.geometry, pictures)} />
                </button>
                <div className="card-bar">
                  {handle}
                  <span className="grow page-name-text" dir="auto">
                    {index + 1}. {page.name}
                  </span>
                  {copyright && (
                    <Button size="sm" variant="ghost" onClick={() => setCopyrightPage(page)}>
                      <FileText size={14} aria-hidden />
                      {t('pages.editText')}
                    </Button>
                  )}
                  <Button
                    size="sm"
                    variant="ghost"
                    ariaLabel={t('pages.removePage')}
                    title={t('pages.removePage')}
                    onClick={() => void removeOne(page)}
                  >
                    <Trash2 size={14} aria-hidden />
                  </Button>
                </div>
              </div>
            );
          }
          return (
            <PageCard
              key={page.id}
              store={store}
              book={book}
              page={page}
              index={index}
              pictures={pictures}
              stack={view.layout === 'stack'}
              cardWidth={view.layout === 'stack' ? sizes.stack : sizes.grid}
              selected={selected.includes(page.id)}
              drawing={drawing.has(page.id)}
              confirming={confirmRemove === page.id}
              handle={handle}
              badges={pageBadges(book, page, index)}
              onToggle={() => toggle(page.id)}
              onOpen={() => setOpenIndex(index)}
              onRename={(name) => patchPage(page.id, (p) => void (p.name = name))}
              onStatus={(status) => patchPage(page.id, (p) => void (p.status = status))}
              onRemove={() => (confirmRemove === page.id ? void removeOne(page) : setConfirmRemove(page.id))}
              onPaste={() => void pastePicture(page)}
            />
          );
        })}
      </div>
    );
  };

  const staleCount = pages.filter((p) => isStaleOutline(book, p)).length;
  const untraced = book.artMode === 'monochrome' && pages.some((p) => isTraceable(p) && !p.monoProcessed);
  const undrawnWithPrompt = pages.some((p) => (p.prompt ?? '').trim() !== '' && !isDrawn(p));

  return (
    <div className="designs-tab">
      <header className="designs-head">
        <h2 className="card-title">{t('pages.heading')}</h2>
        {counts.drawn > 0 && (
          <span className="row hint">
            <span className={counts.done === counts.drawn ? 'ok-text' : ''}>
              {t('pages.doneOf', { done: counts.done, total: counts.drawn })}
            </span>
            {counts.needsWork > 0 && <span className="warn-text">{t('pages.needWork', { count: counts.needsWork })}</span>}
            {counts.unreviewed > 0 && <span>{t('pages.notReviewed', { count: counts.unreviewed })}</span>}
          </span>
        )}
      </header>
      <div className="designs-toolbar">
        <Segmented
          value={view.layout}
          onChange={(layout) => setView((v) => ({ ...v, layout: layout as ViewSettings['layout'] }))}
          options={[
            { value: 'grid', label: t('pages.layoutGrid'), title: t('pages.layoutGridTitle') },
            { value: 'stack', label: t('pages.layoutStack'), title: t('pages.layoutStackTitle') },
            { value: 'book', label: t('pages.layoutBook'), title: t('pages.layoutBookTitle') },
          ]}
        />
        {pages.some((p) => (p.prompt ?? '').trim() !== '') && (
          <GenerationRun store={store} pages={pages} selected={selected} view={view} setView={setView} />
        )}
        <Button size="sm" busy={importing} onClick={() => void importPages()}>
          <ImagePlus size={14} aria-hidden />
          {t('pages.importPages')}
        </Button>
        <Button size="sm" title={t('pages.insertPageTitle')} onClick={() => setInserting(true)}>
          <Plus size={14} aria-hidden />
          {t('pages.insertPage')}
        </Button>
        {view.layout !== 'book' && (
          <>
            <Select
              ariaLabel={t('pages.filter')}
              value={filter}
              onChange={(value) => setFilter(value as Filter)}
              options={filters.map((f) => ({
                value: f,
                label: t(filterLabel[f], {
                  count:
                    f === 'all'
                      ? counts.all
                      : f === 'undrawn'
                        ? counts.undrawn
                        : f === 'unreviewed'
                          ? counts.unreviewed
                          : f === 'needs-work'
                            ? counts.needsWork
                            : counts.done,
                }),
              }))}
            />
            <Segmented
              value={view.density}
              onChange={(density) => setView((v) => ({ ...v, density: density as ViewSettings['density'] }))}
              options={densities.map((d) => ({ value: d, label: d.toUpperCase(), title: t(densityTitle[d]) }))}
            />
          </>
        )}
      </div>
      {describing && (
        <div className="card">
          <ProgressBar done={describing.done} total={describing.total} label={t('pages.readingArtwork', { name: describing.label })} />
          <p className="hint">{t('pages.visionHint')}</p>
        </div>
      )}
      {selected.length > 0 && (
        <div className="selection-bar" role="toolbar" aria-label={t('pages.selectedCount', { count: selected.length })}>
          <span>{t('pages.selectedCount', { count: selected.length })}</span>
          <Button size="sm" variant="ghost" onClick={() => setSelected([])}>
            {t('pages.clearSelection')}
          </Button>
          <Button size="sm" variant="ghost" title={t('pages.selectAllTitle')} onClick={() => setSelected(pages.map((p) => p.id))}>
            {t('pages.selectAll')}
          </Button>
          <Button
            size="sm"
            variant="ghost"
            title={t('pages.invertTitle')}
            onClick={() => setSelected(pages.filter((p) => !selected.includes(p.id)).map((p) => p.id))}
          >
            {t('pages.invert')}
          </Button>
          {statuses.map((s) => (
            <Button key={s} size="sm" onClick={() => bulkStatus(s)}>
              {t(`status.${s}`)}
            </Button>
          ))}
          <Button size="sm" title={t('pages.duplicateTitle')} onClick={() => void bulkRun('duplicate')}>
            {t('pages.duplicate')}
          </Button>
          <Button size="sm" variant="danger" onClick={() => setAskBulkRemove(true)}>
            {t('pages.remove')}
          </Button>
        </div>
      )}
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
          {shown.map(renderGroup)}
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
          void bulkRun('remove');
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
          onClose={() => setOpenIndex(null)}
          onPatchPage={patchPage}
        />
      )}
    </div>
  );
}
