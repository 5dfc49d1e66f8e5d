// The home screen: the library of books, five to a page, newest first.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { BookOpen, ChevronLeft, ChevronRight, Palette, Search, Settings, Trash2 } from 'lucide-react';
import { useT } from '../i18n/language';
import { api, errorText, platformInfo } from '../api/client';
import { knownErrorText } from '../api/backendWords';
import type { Project, ProjectPage, ProjectSummary } from '../api/types';
import { topmostModalPanel } from '../components/modal';
import { useToast } from '../components/toast';
import { Button, EmptyState } from '../components/controls';
import { assetUrl } from '../lib/files';
import { appVersion } from '../version';
import { jobCompletedEvent } from './JobsSheet';
import { AuthorsDialog, authorsChangedEvent } from '../authors/authors';
import { ArtModeBadge } from '../book/ArtModeBadge';
import { AiLogButton } from './ailog/AiLogSheet';
import { EmptyBookDialog } from './EmptyBookDialog';
import { createdShown, importedBookText, sharedNames } from './bookSentences';
import { BackupPanel } from './backup/BackupPanel';
import { importErrorText } from './importRefusals';
import { NewBookDialog } from '../planning/NewBookDialog';
import { announceCreated } from '../planning/created';
import { briefSpec, defaultBrief, jsonOrNull } from '../planning/brief';
import { pickBookPlan, pickBookZip } from '../lib/files';
import { SkillButtons } from '../skills/SkillButtons';
import type { BookSeed } from '../planning/brief';

export const pageSize = 5;

export function pageCountOf(total: number): number {
  return Math.max(1, Math.ceil(total / pageSize));
}

export function BooksHome(props: {
  onOpen: (bookId: string) => void;
  page: number;
  onPage: (page: number) => void;
  focusBook: string | null;
  onSettings: () => void;
  onStyles: () => void;
  onResearch: () => void;
  seed: BookSeed | null;
  onSeedUsed: () => void;
}) {
  const t = useT();
  const toast = useToast();
  const [data, setData] = useState<ProjectPage | null>(null);
  const shared = useMemo(() => sharedNames(data?.items ?? []), [data]);
  const [loadError, setLoadError] = useState<string | null>(null);
  const { page, onPage: setPage, focusBook } = props;
  const [emptyBookOpen, setEmptyBookOpen] = useState(false);
  const [newBookOpen, setNewBookOpen] = useState(false);
  const [creatingFromJson, setCreatingFromJson] = useState(false);
  const [importingZip, setImportingZip] = useState(false);
  const [confirmingDelete, setConfirmingDelete] = useState<string | null>(null);
  const request = useRef(0);

  const load = useCallback(async () => {
    const mine = ++request.current;
    try {
      const answer = await api.listProjects(page, pageSize);
      if (mine !== request.current) return;
      setData(answer);
      setLoadError(null);
      if (answer.page !== page) setPage(answer.page);
    } catch (e) {
      if (mine !== request.current) return;
      // No stale rows, and no "No books yet" for a library that could not be read.
      setData(null);
      setLoadError(errorText(e));
    }
  }, [page, setPage]);

  // Back from a book: the focus returns to that book's row once the rows are drawn.
  const list = useRef<HTMLElement>(null);
  const focused = useRef(false);
  useEffect(() => {
    if (focused.current || !data || !focusBook) return;
    focused.current = true;
    if (topmostModalPanel()) return;
    list.current?.querySelector<HTMLElement>(`[data-book-id="${CSS.escape(focusBook)}"] .book-open`)?.focus();
  }, [data, focusBook]);

  useEffect(() => {
    void load();
  }, [load]);

  useEffect(() => {
    const reload = () => void load();
    window.addEventListener(jobCompletedEvent, reload);
    window.addEventListener(authorsChangedEvent, reload);
    return () => {
      window.removeEventListener(jobCompletedEvent, reload);
      window.removeEventListener(authorsChangedEvent, reload);
    };
  }, [load]);

  const remove = async (id: string) => {
    try {
      await api.deleteProject(id);
      setConfirmingDelete(null);
      await load();
      toast.ok(t('books.deleted'));
    } catch (e) {
      toast.error(errorText(e));
    }
  };

  // A plan from the clipboard or from a picked file; `read` answers null when the user cancels.
  const createFromJson = async (read: () => Promise<string | null>, noJson: string) => {
    if (creatingFromJson) return;
    setCreatingFromJson(true);
    try {
      const text = await read();
      if (text === null) return;
      const json = jsonOrNull(text);
      if (json === null) throw noJson;
      const created = await api.createBookFromJson(briefSpec({ ...defaultBrief }), json, null);
      announceCreated(toast, created);
      props.onOpen(created.project.id);
    } catch (e) {
      toast.error(knownErrorText(e, t), { persistent: true, copyable: true });
    } finally {
      setCreatingFromJson(false);
    }
  };
  const fromClipboard = () => createFromJson(async () => String(await api.clipboardText()), t('book.clipboardNoJson'));
  const fromFile = () =>
    createFromJson(async () => {
      const path = await pickBookPlan();
      return path === null ? null : String(await api.readPickedText(path));
    }, t('books.fileNoJson'));

  // A book archive opens its book; a library archive's books are listed. A failed
  // import opens nothing: the back end keeps no half-imported book.
  const shown = useRef(true);
  useEffect(() => {
    shown.current = true;
    return () => {
      shown.current = false;
    };
  }, []);
  const importZip = async () => {
    if (importingZip) return;
    let path: string | null;
    try {
      path = await pickBookZip();
    } catch (e) {
      toast.error(errorText(e));
      return;
    }
    if (path === null) return;
    setImportingZip(true);
    try {
      const books = await api.importZip(path);
      if (books.length === 1) {
        const [book] = books;
        toast.ok(importedBookText(book, t));
        if (shown.current) props.onOpen(book.id);
      } else {
        toast.ok(t('books.importedMany', { count: books.length }));
        if (shown.current) await load();
      }
    } catch (e) {
      toast.error(importErrorText(e, t), { persistent: true, copyable: true });
    } finally {
      if (shown.current) setImportingZip(false);
    }
  };

  // A seed from research opens the new-book dialog.
  useEffect(() => {
    if (props.seed) setNewBookOpen(true);
  }, [props.seed]);

  const pages = pageCountOf(data?.total ?? 0);
  return (
    <div className="screen home">
      <header className="home-header">
        <div className="brand">
          <img src="/brand/folvyn-wordmark.svg" alt="Folvyn" height={24} />
          <span className="hint num">v{appVersion}</span>
        </div>
        <div className="row">
          <AiLogButton showLabel />
          <Button variant="ghost" title={t('books.stylesTitle')} onClick={props.onStyles}>
            <Palette size={16} aria-hidden />
            {t('books.styles')}
          </Button>
          {/* Without a browser the research screen says how to get one. */}
          {!platformInfo().mobile && (
            <Button variant="ghost" title={t('books.researchTitle')} onClick={props.onResearch}>
              <Search size={16} aria-hidden />
              {t('books.research')}
            </Button>
          )}
          <Button variant="ghost" title={t('books.settingsTitle')} onClick={props.onSettings}>
            <Settings size={16} aria-hidden />
            {t('books.settings')}
          </Button>
        </div>
      </header>

      <div className="row home-create">
        <Button variant="primary" busy={creatingFromJson} title={t('books.createFromJsonTitle')} onClick={() => void fromClipboard()}>
          {creatingFromJson ? t('books.importing') : t('books.createFromJson')}
        </Button>
        <Button onClick={() => setNewBookOpen(true)}>{t('books.createManually')}</Button>
        <Button busy={importingZip} onClick={() => void importZip()}>
          {t('books.importZip')}
        </Button>
      </div>

      <div className="home-tools">
        <details className="more-options">
          <summary>{t('books.moreOptions')}</summary>
          <div className="row">
            <Button size="sm" title={t('books.jsonFileTitle')} disabled={creatingFromJson} onClick={() => void fromFile()}>
              {t('books.jsonFile')}
            </Button>
            <Button size="sm" title={t('books.emptyBookTitle')} onClick={() => setEmptyBookOpen(true)}>
              {t('books.emptyBook')}
            </Button>
          </div>
          <details className="backups-section">
            <summary>{t('books.backups')}</summary>
            <BackupPanel onRestored={() => void load()} />
          </details>
        </details>
        <div className="row wrap">
          <AuthorsDialog />
          <SkillButtons variant="ghost" />
          <SkillButtons work variant="ghost" />
        </div>
      </div>

      <section className="book-list" ref={list} aria-busy={data === null && loadError === null}>
        {loadError !== null ? (
          <div className="alert" role="alert">
            <span className="selectable">{t('books.loadError', { error: loadError })}</span>
            <Button size="sm" onClick={() => void load()}>
              {t('books.retry')}
            </Button>
          </div>
        ) : data === null ? (
          <p className="hint">{t('common.loading')}</p>
        ) : data.total === 0 && data.items.length === 0 ? (
          <EmptyState icon={<BookOpen size={28} />} title={t('books.emptyTitle')} hint={t('books.emptyHint')} />
        ) : (
          <>
            <ul className="book-rows">
              {data.items.map((book) => (
                <BookRow
                  key={book.id}
                  book={book}
                  nameShared={shared.has(book.name)}
                  confirming={confirmingDelete === book.id}
                  onOpen={() => props.onOpen(book.id)}
                  onAskDelete={() => setConfirmingDelete(book.id)}
                  onCancelDelete={() => setConfirmingDelete(null)}
                  onDelete={() => void remove(book.id)}
                />
              ))}
            </ul>
            {pages > 1 && (
              <div className="pager">
                <button
                  type="button"
                  className="icon-btn"
                  title={t('books.prevPage')}
                  aria-label={t('books.prevPage')}
                  disabled={page <= 0}
                  onClick={() => setPage(page - 1)}
                >
                  <ChevronLeft size={16} className="flip-rtl" />
                </button>
                <span className="pager-label">{t('books.pageOf', { page: page + 1, pages })}</span>
                <button
                  type="button"
                  className="icon-btn"
                  title={t('books.nextPage')}
                  aria-label={t('books.nextPage')}
                  disabled={page >= pages - 1}
                  onClick={() => setPage(page + 1)}
                >
                  <ChevronRight size={16} className="flip-rtl" />
                </button>
              </div>
            )}
          </>
        )}
      </section>

      <NewBookDialog
        open={newBookOpen}
        seed={props.seed}
        onClose={() => {
          setNewBookOpen(false);
          props.onSeedUsed();
        }}
        onCreated={(project: Project) => {
          setNewBookOpen(false);
          props.onSeedUsed();
          props.onOpen(project.id);
        }}
      />
      <EmptyBookDialog
        open={emptyBookOpen}
        onClose={() => setEmptyBookOpen(false)}
        onChanged={() => void load()}
        onCreated={(project: Project) => {
          setEmptyBookOpen(false);
          props.onOpen(project.id);
        }}
      />
    </div>
  );
}

function BookRow(props: {
  book: ProjectSummary;
  nameShared: boolean;
  confirming: boolean;
  onOpen: () => void;
  onAskDelete: () => void;
  onCancelDelete: () => void;
  onDelete: () => void;
}) {
  const t = useT();
  const { book } = props;
  return (
    <li className="book-row" data-book-id={book.id}>
      <button type="button" className="book-open" onClick={props.onOpen}>
        {book.frontPath ? (
          <img className="book-cover" src={assetUrl(book.frontPath)} alt="" />
        ) : (
          <span className="book-cover placeholder" aria-hidden>
            <BookOpen size={20} />
          </span>
        )}
        <span className="book-text">
          <span className="book-name">
            <bdi>{book.name}</bdi>
            {book.grayscaleInterior && t('books.grayscale')}
          </span>
          <span className="book-author">{book.author ? <bdi>{book.author}</bdi> : t('books.unassignedAuthor')}</span>
          <span className="book-facts">
            <span dir="auto">{t('books.trim', { width: book.trim.width, height: book.trim.height })}</span>
            <span>{t('books.pageCounts', { count: book.designCount, generated: book.generatedPageCount, total: book.designCount })}</span>
            {book.needsWorkCount > 0 && <span className="amber">{t('books.needWork', { count: book.needsWorkCount })}</span>}
            {book.unreviewedCount > 0 && <span>{t('books.unreviewed', { count: book.unreviewedCount })}</span>}
            {book.allDone && <span className="green">{t('books.allDone')}</span>}
            <ArtModeBadge artMode={book.artMode} grayscaleInterior={book.grayscaleInterior} />
            {book.hasCover && <span className="badge badge-neutral">{t('books.coverBadge')}</span>}
            {book.createdAt && (
              <span className="dim num" dir="ltr">
                {createdShown(book.createdAt, props.nameShared)}
              </span>
            )}
          </span>
        </span>
      </button>
      <div className="book-side">
        {props.confirming ? (
          <div className="row confirm-delete">
            <span>{t('books.deleteConfirm')}</span>
            <Button size="sm" variant="danger" onClick={props.onDelete}>
              {t('common.delete')}
            </Button>
            <Button size="sm" onClick={props.onCancelDelete}>
              {t('common.cancel')}
            </Button>
          </div>
        ) : (
          <button
            type="button"
            className="icon-btn reveal-on-hover"
            title={t('books.deleteTitle')}
            aria-label={t('books.deleteTitle')}
            onClick={props.onAskDelete}
          >
            <Trash2 size={16} />
          </button>
        )}
      </div>
    </li>
  );
}
