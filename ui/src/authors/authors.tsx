// Authors: the shared author list, the author picker and the authors dialog.
import { useCallback, useEffect, useId, useRef, useState } from 'react';
import { useT } from '../i18n/language';
import { isolated, withoutDirectionControls } from '../i18n/translate';
import { api, errorText } from '../api/client';
import { useToast } from '../components/toast';
import { Button } from '../components/controls';
import { Sheet } from '../components/overlays';
import type { Author } from '../api/types';

export type { Author };

export const authorsChangedEvent = 'quelb:authors-changed';
export const maxAuthorName = 100;

// The back end counts a name's characters (code points); an input's maxLength
// counts UTF-16 units and would cut names with emoji at half the length. A
// direction control typed or pasted is dropped: no author's name keeps one.
export function clipAuthorName(text: string): string {
  const chars = Array.from(withoutDirectionControls(text));
  return chars.slice(0, maxAuthorName).join('');
}

export function announceAuthorsChanged(): void {
  window.dispatchEvent(new Event(authorsChangedEvent));
}

export function useAuthors(): { authors: Author[]; error: string; loading: boolean; refresh: () => Promise<void> } {
  const [authors, setAuthors] = useState<Author[]>([]);
  const [error, setError] = useState('');
  const [loading, setLoading] = useState(true);
  const alive = useRef(true);
  const refresh = useCallback(async () => {
    try {
      const list = await api.listAuthors();
      if (!alive.current) return;
      setAuthors(list);
      setError('');
    } catch (e) {
      if (alive.current) setError(errorText(e));
    } finally {
      if (alive.current) setLoading(false);
    }
  }, []);
  useEffect(() => {
    alive.current = true;
    void refresh();
    const onChange = () => void refresh();
    window.addEventListener(authorsChangedEvent, onChange);
    return () => {
      alive.current = false;
      window.removeEventListener(authorsChangedEvent, onChange);
    };
  }, [refresh]);
  return { authors, error, loading, refresh };
}

/** The picker's options for a query: matches and whether to offer creating the query. */
export function pickerOptions(authors: readonly Author[], query: string): { matches: Author[]; offerCreate: boolean } {
  const q = query.trim().toLowerCase();
  const matches = authors.filter((a) => a.name.toLowerCase().includes(q));
  const offerCreate = q !== '' && !authors.some((a) => a.name.toLowerCase() === q);
  return { matches, offerCreate };
}

export function AuthorPicker(props: {
  value: string | null;
  name?: string;
  onChange: (author: Author | null) => void;
  disabled?: boolean;
}) {
  const t = useT();
  const toast = useToast();
  const { authors, error, loading, refresh } = useAuthors();
  const [open, setOpen] = useState(false);
  const [query, setQuery] = useState('');
  const [active, setActive] = useState(0);
  const [creating, setCreating] = useState(false);
  const listId = useId();
  const box = useRef<HTMLDivElement>(null);

  const shownName = authors.find((a) => a.id === props.value)?.name ?? props.name ?? '';
  const { matches, offerCreate } = pickerOptions(authors, query);
  const count = matches.length + 1 + (offerCreate ? 1 : 0);

  const reset = () => {
    setOpen(false);
    setQuery('');
    setActive(0);
  };
  const select = (author: Author | null) => {
    props.onChange(author);
    reset();
  };
  const create = async () => {
    setCreating(true);
    try {
      const author = await api.createAuthor(query.trim());
      select(author);
      announceAuthorsChanged();
    } catch (e) {
      toast.error(errorText(e));
    } finally {
      setCreating(false);
    }
  };
  const choose = (index: number) => {
    if (index === 0) select(null);
    else if (index <= matches.length) select(matches[index - 1]);
    else if (offerCreate) void create();
  };

  const showList = open && !loading && !error;
  const optionId = (i: number) => `${listId}-${i}`;
  return (
    <div
      className="author-picker"
      ref={box}
      onBlur={(e) => {
        if (!box.current?.contains(e.relatedTarget as Node | null)) reset();
      }}
    >
      <input
        className="input"
        dir="auto"
        role="combobox"
        aria-label={t('newBook.author')}
        aria-expanded={showList}
        aria-controls={listId}
        aria-autocomplete="list"
        aria-activedescendant={showList ? optionId(active) : undefined}
        value={open ? query : shownName}
        placeholder={loading ? t('authors.loading') : t('authors.searchOrCreate')}
        disabled={props.disabled}
        // Read-only, not disabled, while the new author is made, so the field keeps the focus.
        readOnly={creating}
        aria-busy={creating || undefined}
        onFocus={() => {
          setOpen(true);
          setQuery('');
          setActive(0);
        }}
        onChange={(e) => {
          const text = clipAuthorName(e.target.value);
          setQuery(text);
          setOpen(true);
          setActive(text.trim() !== '' ? 1 : 0);
        }}
        onKeyDown={(e) => {
          if (creating) {
            if (e.key === 'Enter') e.preventDefault();
          } else if (e.key === 'Escape' && open) {
            e.preventDefault();
            e.stopPropagation();
            e.nativeEvent.stopImmediatePropagation();
            reset();
          } else if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
            e.preventDefault();
            setOpen(true);
            // Stops at both ends: wrapping from a typed new name round to "Unassigned" lost the name on Enter.
            setActive((a) => Math.min(count - 1, Math.max(0, a + (e.key === 'ArrowDown' ? 1 : -1))));
          } else if (e.key === 'Enter' && open) {
            e.preventDefault();
            choose(active);
          }
        }}
      />
      {showList && (
        <ul className="picker-list" role="listbox" id={listId} aria-label={t('books.authors')}>
          {[null, ...matches].map((author, i) => (
            <li
              key={author?.id ?? '-'}
              id={optionId(i)}
              role="option"
              aria-selected={author ? author.id === props.value : !props.value}
              className={i === active ? 'active' : ''}
              onPointerEnter={() => setActive(i)}
              onMouseDown={(e) => e.preventDefault()}
              onClick={() => choose(i)}
            >
              {author ? (
                <>
                  <span>
                    <bdi>{author.name}</bdi>
                  </span>
                  <span className="hint">{t('authors.bookCount', { count: author.bookCount })}</span>
                </>
              ) : (
                t('authors.unassigned')
              )}
            </li>
          ))}
          {offerCreate && (
            <li
              id={optionId(matches.length + 1)}
              role="option"
              aria-selected={false}
              className={active === matches.length + 1 ? 'active' : ''}
              onPointerEnter={() => setActive(matches.length + 1)}
              onMouseDown={(e) => e.preventDefault()}
              onClick={() => choose(matches.length + 1)}
            >
              {t('authors.createNamed', { name: isolated(query.trim()) })}
            </li>
          )}
        </ul>
      )}
      {error && (
        <div className="inline-error">
          <span>{error}</span>
          <Button size="sm" onClick={() => void refresh()}>
            {t('authors.retry')}
          </Button>
        </div>
      )}
    </div>
  );
}

export function AuthorsDialog() {
  const t = useT();
  const [open, setOpen] = useState(false);
  return (
    <>
      <Button size="sm" variant="ghost" onClick={() => setOpen(true)}>
        {t('books.authors')}
      </Button>
      {open && <AuthorsSheet onClose={() => setOpen(false)} />}
    </>
  );
}

// Mounted on each opening, so the list is read afresh every time.
function AuthorsSheet({ onClose }: { onClose: () => void }) {
  const t = useT();
  const toast = useToast();
  const { authors, error, loading, refresh } = useAuthors();
  const [name, setName] = useState('');
  const [busy, setBusy] = useState(false);
  const [open, setOpen] = useState(true);
  useEffect(() => {
    if (open) return;
    const timer = setTimeout(onClose, 200);
    return () => clearTimeout(timer);
  }, [open, onClose]);

  const create = async () => {
    if (name.trim() === '' || busy) return;
    setBusy(true);
    try {
      await api.createAuthor(name);
      setName('');
      announceAuthorsChanged();
    } catch (e) {
      toast.error(errorText(e));
    } finally {
      setBusy(false);
    }
  };
  return (
    <Sheet open={open} title={t('books.authors')} description={t('authors.description')} onClose={() => setOpen(false)}>
      <div className="authors-form">
        <label className="field-label" htmlFor="new-author">
          {t('authors.new')}
        </label>
        <div className="row">
          <input
            id="new-author"
            className="input"
            dir="auto"
            value={name}
            placeholder={t('authors.placeholder')}
            onChange={(e) => setName(clipAuthorName(e.target.value))}
            onKeyDown={(e) => {
              if (e.key === 'Enter') void create();
            }}
          />
          <Button variant="primary" disabled={name.trim() === ''} busy={busy} onClick={() => void create()}>
            {t('authors.create')}
          </Button>
        </div>
      </div>
      {error && (
        <div className="inline-error">
          <span>{error}</span>
          <Button size="sm" onClick={() => void refresh()}>
            {t('authors.retry')}
          </Button>
        </div>
      )}
      {loading ? (
        <p className="hint">{t('authors.loading')}</p>
      ) : authors.length === 0 ? (
        !error && <p className="hint">{t('authors.empty')}</p>
      ) : (
        <ul className="author-rows">
          {authors.map((author) => (
            <AuthorRow key={author.id} author={author} />
          ))}
        </ul>
      )}
    </Sheet>
  );
}

function AuthorRow({ author }: { author: Author }) {
  const t = useT();
  const toast = useToast();
  const [name, setName] = useState(author.name);
  const [busy, setBusy] = useState(false);
  useEffect(() => setName(author.name), [author.name]);
  const run = async (action: () => Promise<unknown>) => {
    setBusy(true);
    try {
      await action();
      announceAuthorsChanged();
    } catch (e) {
      toast.error(errorText(e));
    } finally {
      setBusy(false);
    }
  };
  const trimmed = name.trim();
  return (
    <li className="author-row" data-author-id={author.id}>
      <label className="field-label">
        {t('authors.name')}
        <input
          className="input"
          dir="auto"
          value={name}
          aria-label={t('authors.nameFor', { name: author.name })}
          onChange={(e) => setName(clipAuthorName(e.target.value))}
        />
      </label>
      <div className="hint">{t('authors.linkedBooks', { count: author.bookCount })}</div>
      <div className="row">
        <Button
          size="sm"
          disabled={busy || trimmed === '' || trimmed === author.name}
          onClick={() => void run(() => api.renameAuthor(author.id, name))}
        >
          {t('authors.saveName')}
        </Button>
        <Button
          size="sm"
          variant="danger"
          disabled={busy || author.bookCount > 0}
          onClick={() => void run(() => api.deleteAuthor(author.id))}
        >
          {t('common.delete')}
        </Button>
      </div>
      {author.bookCount > 0 && <div className="hint">{t('authors.reassign')}</div>}
    </li>
  );
}
