// The tools of a design card beyond its name and status: handing the artwork to
// the outside editor, copying the full prompt, and the earlier drawings.
import { useEffect, useState } from 'react';
import { History, LoaderCircle, Pencil } from 'lucide-react';
import { api, errorText } from '../../api/client';
import type { PageVersion } from '../../api/commands';
import { useT } from '../../i18n/language';
import { useToast } from '../../components/toast';
import { Button } from '../../components/controls';
import { PromptCopyButton } from '../../components/PromptCopyButton';
import type { Page } from '../../preview/model';
import type { BookDocumentStore } from '../store';
import type { EditWatchHandle } from '../lightbox/OutsideEdit';
import { VersionsGrid } from '../lightbox/VersionsStrip';
import '../lightbox/lightboxHistory.css';
import './card.css';
import { isolated } from '../../i18n/translate';

/** "Edit": off while the page is out in the editor. */
export function CardEditButton(props: { watch: EditWatchHandle; pageId: string }) {
  const t = useT();
  const [busy, setBusy] = useState(false);
  const edit = async () => {
    setBusy(true);
    await props.watch.open(props.pageId);
    setBusy(false);
  };
  return (
    <Button
      size="sm"
      variant="ghost"
      busy={busy}
      disabled={props.watch.watching.includes(props.pageId)}
      ariaLabel={t('lightbox.edit')}
      title={t('pages.editExternallyTitle')}
      onClick={() => void edit()}
    >
      {!busy && <Pencil size={14} aria-hidden />}
    </Button>
  );
}

/** The composed prompt as an image model receives it, copied from the card's hover bar or its bottom bar. */
export function CardPromptCopy(props: { bookId: string; pageId: string; inBar?: boolean }) {
  const t = useT();
  const composed = async () => {
    const answer = await api.composePrompt(props.bookId, props.pageId);
    return answer.empty ? '' : answer.text;
  };
  if (props.inBar) return <PromptCopyButton label={null} variant="ghost" title={t('pages.fullPromptTitle')} getText={composed} />;
  return <PromptCopyButton appearance="hover" title={t('pages.fullPromptHoverTitle')} getText={composed} />;
}

/**
 * The count of earlier drawings, which opens and closes the strip. Its name holds the count it
 * shows, also where the language says one or two in words.
 */
export function EarlierDrawingsButton(props: { count: number; open: boolean; onToggle: () => void }) {
  const t = useT();
  const title = t('pages.earlierDrawings', { count: props.count });
  const shown = String(props.count);
  const name = title.includes(shown) ? title : `${shown} · ${title}`;
  return (
    <Button size="sm" variant={props.open ? 'default' : 'ghost'} ariaLabel={name} title={title} onClick={props.onToggle}>
      <History size={14} aria-hidden />
      <span className="num">{props.count}</span>
    </Button>
  );
}

/** The page's drawings, asked whenever the strip opens or the page's file changes. */
export function EarlierDrawingsStrip(props: { store: BookDocumentStore; page: Page }) {
  const t = useT();
  const toast = useToast();
  const { store, page } = props;
  // null while asking; 'failed' shows nothing more than the error's toast.
  const [versions, setVersions] = useState<PageVersion[] | null | 'failed'>(null);
  const [restoring, setRestoring] = useState<string | null>(null);

  useEffect(() => {
    let current = true;
    setVersions(null);
    api.pageVersions(store.id, page.id).then(
      (list) => current && setVersions(list),
      (error) => {
        if (!current) return;
        setVersions('failed');
        toast.error(errorText(error));
      },
    );
    return () => {
      current = false;
    };
  }, [store.id, page.id, page.file, toast]);

  const restore = async (file: string) => {
    setRestoring(file);
    try {
      await store.flush();
      await store.replace(await api.restorePageVersion(store.id, page.id, file));
      toast.ok(t('pages.restored', { name: isolated(page.name) }));
    } catch (error) {
      toast.error(errorText(error));
    } finally {
      setRestoring(null);
    }
  };

  if (versions === 'failed') return null;
  if (versions === null)
    return (
      <div className="card-versions" aria-busy="true">
        <LoaderCircle className="spin" size={14} aria-hidden />
      </div>
    );
  if (versions.length === 0) return <p className="card-versions hint">{t('pages.noEarlier')}</p>;
  return (
    <VersionsGrid
      className="card-versions"
      versions={versions}
      restoring={restoring !== null}
      words={{ current: t('pages.versionCurrent'), invite: t('pages.versionRestore'), now: t('pages.now') }}
      withDpi={false}
      onChoose={(file) => void restore(file)}
    />
  );
}
