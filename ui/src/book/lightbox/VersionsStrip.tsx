// The earlier drawings of one page in the lightbox: every refine or redraw keeps
// what it replaced, and choosing one makes it the page's drawing again.
import { useEffect, useId, useState } from 'react';
import { LoaderCircle } from 'lucide-react';
import { api, errorText } from '../../api/client';
import type { PageVersion } from '../../api/commands';
import { useLanguage, useT } from '../../i18n/language';
import { useToast } from '../../components/toast';
import { assetUrl } from '../../lib/files';
import type { Page } from '../../preview/model';
import type { BookDocumentStore } from '../store';
import './lightboxHistory.css';
import { hasEarlierVersions, lowResolutionNote, versionDisabled, versionFacts, versionHow, versionTitle } from './versions';

/**
 * One drawing of a page's history. A drawing that cannot be chosen (the current
 * one, any while a restore runs) stays in the Tab order, so that its facts, the
 * tile's description, reach the keyboard and a screen reader as they reach the
 * pointer's hover; a strip without resolutions marks none low.
 */
function VersionTile(props: {
  version: PageVersion;
  restoring: boolean;
  words: TileWords;
  withDpi: boolean;
  onChoose: () => void;
  onFocus: () => void;
  onBlur: () => void;
}) {
  const t = useT();
  const described = useId();
  const { version: v, words } = props;
  const unavailable = versionDisabled(v, props.restoring);
  const { withDpi } = props;
  const facts = versionFacts(v, t, words.current, withDpi);
  const low = withDpi && !v.current && v.resolution === lowResolutionNote;
  return (
    <>
      <button
        type="button"
        className={`version-tile${v.current ? ' current' : ''}`}
        aria-disabled={unavailable || undefined}
        aria-describedby={described}
        title={versionTitle(v, facts, words.invite)}
        onClick={() => !unavailable && props.onChoose()}
        onFocus={props.onFocus}
        onBlur={props.onBlur}
      >
        {v.path && <img src={assetUrl(v.path)} alt={v.current ? words.current : versionHow(v.how, t)} loading="lazy" />}
        <span className={`version-tag${low ? ' low' : ''}`}>{v.current ? words.now : v.width > 0 ? `${v.width}px` : ''}</span>
      </button>
      <span id={described} className="visually-hidden">
        {facts}
      </span>
    </>
  );
}

/** What the tiles call the current drawing, what choosing one does, and the current drawing's tag. */
interface TileWords {
  current: string;
  invite: string;
  now: string;
}

/**
 * A page's drawings as tiles and, under them, the facts of the tile that has
 * the focus: what a pointer reads on hover, shown to the keyboard (a screen
 * reader has them as the tile's description). `withDpi` false leaves the
 * print resolution out, as the design cards do.
 */
export function VersionsGrid(props: {
  className?: string;
  versions: readonly PageVersion[];
  restoring: boolean;
  words: TileWords;
  withDpi?: boolean;
  onChoose: (file: string) => void;
}) {
  const t = useT();
  const [focused, setFocused] = useState<string | null>(null);
  const withDpi = props.withDpi ?? true;
  const shown = focused === null ? undefined : props.versions.find((v) => v.file === focused);
  return (
    <>
      <div className={`versions-grid${props.className ? ` ${props.className}` : ''}`}>
        {props.versions.map((v, i) => (
          <VersionTile
            key={`${v.file}-${i}`}
            version={v}
            restoring={props.restoring}
            words={props.words}
            withDpi={withDpi}
            onChoose={() => props.onChoose(v.file)}
            onFocus={() => setFocused(v.file)}
            onBlur={() => setFocused((was) => (was === v.file ? null : was))}
          />
        ))}
      </div>
      {shown && (
        <p className="hint version-focus-facts" aria-hidden>
          {versionFacts(shown, t, props.words.current, withDpi)}
        </p>
      )}
    </>
  );
}

export function VersionsStrip(props: { store: BookDocumentStore; page: Page }) {
  const { t } = useLanguage();
  const toast = useToast();
  const { store, page } = props;
  const bookId = store.id;
  // The list answered for a page; the next page shows none of it while its own is asked for.
  const [answered, setAnswered] = useState<{ pageId: string; versions: PageVersion[] }>({ pageId: '', versions: [] });
  const [restoring, setRestoring] = useState<string | null>(null);

  useEffect(() => {
    let current = true;
    const pageId = page.id;
    api.pageVersions(bookId, pageId).then(
      (list) => current && setAnswered({ pageId, versions: list }),
      () => current && setAnswered({ pageId, versions: [] }),
    );
    return () => {
      current = false;
    };
  }, [bookId, page.id, page.file]);

  const versions = answered.pageId === page.id ? answered.versions : [];
  if (!hasEarlierVersions(versions)) return null;

  const restore = async (file: string) => {
    setRestoring(file);
    try {
      await store.flush();
      await store.replace(await api.restorePageVersion(bookId, page.id, file));
      toast.ok(t('lightbox.madeActive'));
    } catch (error) {
      toast.error(errorText(error));
    } finally {
      setRestoring(null);
    }
  };

  return (
    <section className="lightbox-section versions-strip" aria-label={t('lightbox.historyCount', { count: versions.length })}>
      <h3 className="section-title">
        {t('lightbox.historyCount', { count: versions.length })} — <span className="hint">{t('lightbox.historyActive')}</span>
        {restoring && <LoaderCircle className="spin" size={14} aria-hidden />}
      </h3>
      <VersionsGrid
        versions={versions}
        restoring={restoring !== null}
        words={{ current: t('lightbox.inBookNow'), invite: t('lightbox.makeActive'), now: t('lightbox.active') }}
        onChoose={(file) => void restore(file)}
      />
      <p className="hint">{t('lightbox.historyHint')}</p>
    </section>
  );
}
