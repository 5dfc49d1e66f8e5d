// "Edit": the page's original opens in the outside image editor, and saving it
// there brings the new file into the book while the lightbox stays open.
import { useEffect, useRef, useState } from 'react';
import { Pencil } from 'lucide-react';
import { api, errorText } from '../../api/client';
import { useLanguage } from '../../i18n/language';
import { useToast } from '../../components/toast';
import { Button } from '../../components/controls';
import type { BookDocumentStore } from '../store';
import { EditWatch, openForEditing, stampText } from './outsideEditor';

export interface EditWatchHandle {
  watching: string | null;
  open: (pageId: string) => Promise<void>;
}

/** One watch for the lifetime of the lightbox; closing it ends the watch. */
export function useEditWatch(store: BookDocumentStore): EditWatchHandle {
  const { t } = useLanguage();
  const toast = useToast();
  const [watching, setWatching] = useState<string | null>(null);
  const said = useRef({ t, toast });
  said.current = { t, toast };
  const bookId = store.id;
  const [watch] = useState(
    () =>
      new EditWatch({
        stamp: async (pageId) => stampText(await api.pageArtStamp(bookId, pageId)),
        refresh: async (pageId) => store.replace(await api.refreshPageArt(bookId, pageId)),
        pickedUp: () => said.current.toast.ok(said.current.t('pages.editPickedUp')),
        changed: setWatching,
      }),
  );
  useEffect(() => () => watch.stop(), [watch]);
  const open = async (pageId: string) => {
    const ports = {
      artPath: (id: string) => api.pageArtPath(bookId, id),
      stamp: async (id: string) => stampText(await api.pageArtStamp(bookId, id)),
      open: async (path: string) => void (await api.openInEditor(path)),
    };
    await openForEditing(ports, watch, pageId);
  };
  return { watching, open };
}

/** "Edit" runs as the lightbox's busy action "edit"; it stays off while a page is watched. */
export function OutsideEditButton(props: {
  watch: EditWatchHandle;
  pageId: string;
  busy: boolean;
  locked: boolean;
  onBusy: (on: boolean) => void;
}) {
  const { t } = useLanguage();
  const toast = useToast();
  const editing = props.watch.watching !== null;
  const edit = async () => {
    props.onBusy(true);
    try {
      await props.watch.open(props.pageId);
      toast.ok(t('pages.openedForEditing'));
    } catch (error) {
      toast.error(errorText(error));
    } finally {
      props.onBusy(false);
    }
  };
  return (
    <Button
      size="sm"
      busy={props.busy}
      disabled={editing || props.locked}
      title={t('pages.editExternallyTitle')}
      onClick={() => void edit()}
    >
      <Pencil size={14} aria-hidden />
      {editing ? t('lightbox.editing') : t('lightbox.edit')}
    </Button>
  );
}
