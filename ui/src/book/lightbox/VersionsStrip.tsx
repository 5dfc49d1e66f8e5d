// The earlier drawings of one page in the lightbox: every refine or redraw keeps
// what it replaced, and choosing one makes it the page's drawing again.
import { useEffect, useState } from 'react';
import { LoaderCircle } from 'lucide-react';
import { api, errorText } from '../../api/client';
import type { PageVersion } from '../../api/commands';
import { useLanguage } from '../../i18n/language';
import { useToast } from '../../components/toast';
import { assetUrl } from '../../lib/files';
import type { Page } from '../../preview/model';
import type { BookDocumentStore } from '../store';
import './lightboxHistory.css';
import { hasEarlierVersions, lowResolutionNote, versionDisabled, versionTitle } from './versions';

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
      <div className="versions-grid">
        {versions.map((v, i) => (
          <button
            key={`${v.file}-${i}`}
            type="button"
            className={`version-tile${v.current ? ' current' : ''}`}
            disabled={versionDisabled(v, restoring !== null)}
            title={versionTitle(v, t('lightbox.inBookNow'), t('lightbox.makeActive'))}
            onClick={() => void restore(v.file)}
          >
            {v.path && <img src={assetUrl(v.path)} alt={v.how} loading="lazy" />}
            <span className={`version-tag${!v.current && v.resolution === lowResolutionNote ? ' low' : ''}`}>
              {v.current ? t('lightbox.active') : v.width > 0 ? `${v.width}px` : ''}
            </span>
          </button>
        ))}
      </div>
      <p className="hint">{t('lightbox.historyHint')}</p>
    </section>
  );
}
