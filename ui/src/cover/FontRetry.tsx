// "Retry" beside the lettering warnings when a cover font could not be
// downloaded: asks for the book's fonts again past the failure memory, lets the
// previews load the faces anew and reports what is still missing.
import { useState } from 'react';
import { api, errorText } from '../api/client';
import { useT } from '../i18n/language';
import { useToast } from '../components/toast';
import { Button } from '../components/controls';
import { bumpFontEpoch } from '../preview/support';
import type { BookDocumentStore } from '../book/store';
import './fontRetry.css';

export const notDownloaded = 'not downloaded';

export function FontRetryButton(props: { store: BookDocumentStore }) {
  const t = useT();
  const toast = useToast();
  const { store } = props;
  const [retrying, setRetrying] = useState(false);
  const retry = async () => {
    const book = store.project;
    if (!book) return;
    setRetrying(true);
    try {
      const fonts = await api.ensureFonts(store.id, { textStyles: book.textStyles ?? [], cover: book.cover }, true);
      bumpFontEpoch();
      // Pending edits are sent before the book and its lettering report are read again.
      await store.refresh();
      const missing = fonts.filter((f) => f.error || !f.file).map((f) => `${f.family} — ${f.error || t('cover.noFile')}`);
      if (missing.length > 0) toast.error(t('cover.fontsStillMissing', { list: missing.join('; ') }), { copyable: true });
      else toast.ok(t('cover.fontsDownloaded'));
    } catch (error) {
      toast.error(errorText(error));
    } finally {
      setRetrying(false);
    }
  };
  return (
    <Button size="sm" busy={retrying} onClick={() => void retry()}>
      {retrying ? t('cover.retrying') : t('cover.retry')}
    </Button>
  );
}
