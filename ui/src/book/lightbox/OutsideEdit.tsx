// "Edit": a page's original opens in the outside image editor, and saving it
// there brings the new file into the book, from the lightbox or from a design card.
import { useEffect, useRef, useState } from 'react';
import { Pencil } from 'lucide-react';
import { api, errorText } from '../../api/client';
import { useLanguage } from '../../i18n/language';
import { useToast } from '../../components/toast';
import { Button } from '../../components/controls';
import type { BookDocumentStore } from '../store';
import { EditWatch, openForEditing, stampText } from './outsideEditor';

export interface EditWatchHandle {
  /** The pages opened for editing and not picked up yet. */
  watching: readonly string[];
  open: (pageId: string) => Promise<void>;
}

/**
 * A watch that ends with its owner: the lightbox watches one page at a time, the
 * Designs tab every page opened from its cards (`many`).
 */
export function useEditWatch(store: BookDocumentStore, many = false): EditWatchHandle {
  const { t } = useLanguage();
  const toast = useToast();
  const [watching, setWatching] = useState<readonly string[]>([]);
  const said = useRef({ t, toast });
  said.current = { t, toast };
  const bookId = store.id;
  const [watch] = useState(
    () =>
      new EditWatch(
        {
          stamp: async (pageId) => stampText(await api.pageArtStamp(bookId, pageId)),
          refresh: async (pageId) => store.replace(await api.refreshPageArt(bookId, pageId)),
          pickedUp: () => said.current.toast.ok(said.current.t('pages.editPickedUp')),
          changed: setWatching,
        },
        many,
      ),
  );
  useEffect(() => () => watch.stop(), [watch]);
  // Opens the page's file and watches it; says how it went, and never rejects.
  const open = async (pageId: string) => {
    const ports = {
      artPath: (id: string) => api.pageArtPath(bookId, id),
      stamp: async (id: string) => stampText(await api.pageArtStamp(bookId, id)),
      open: async (path: string) => void (await api.openInEditor(path)),
    };
    try {
      await openForEditing(ports, watch, pageId);
      said.current.toast.ok(said.current.t('pages.openedForEditing'));
    } catch (error) {
      said.current.toast.error(errorText(error));
    }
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
  const editing = props.watch.watching.length > 0;
  const edit = async () => {
    props.onBusy(true);
    await props.watch.open(props.pageId);
    props.onBusy(false);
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
