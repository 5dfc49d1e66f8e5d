// Inserting a design, blank or copyright page anywhere in the book, and editing
// the text of an existing copyright page.
import { useState } from 'react';
import { noteBookStep } from '../api/bookSteps';
import { api, errorText } from '../api/client';
import type { Project } from '../api/types';
import { useT } from '../i18n/language';
import { isolated } from '../i18n/translate';
import { useToast } from '../components/toast';
import { Button, FieldRow, Segmented, Select } from '../components/controls';
import { Sheet } from '../components/overlays';
import { pagesOf, type Page, type PageKind } from '../preview/model';
import { initialCopyrightText } from './pages';
import { deepCopy, type BookDocumentStore } from './store';

const kinds: PageKind[] = ['artwork', 'blank', 'copyright'];
const endOfBook = '';

export function InsertPageDialog(props: {
  project: Project;
  store: BookDocumentStore;
  page: Page | null;
  onClose: () => void;
  onInserted: (book: Project, page: Page) => void;
}) {
  const t = useT();
  const toast = useToast();
  const { project, store, page } = props;
  const editing = page !== null;
  const [kind, setKind] = useState<PageKind>(editing ? 'copyright' : 'artwork');
  const [before, setBefore] = useState<string>(endOfBook);
  const [text, setText] = useState(() => initialCopyrightText(project, page, new Date().getFullYear()));
  const [busy, setBusy] = useState(false);
  const pages = pagesOf(project);

  const submit = async () => {
    setBusy(true);
    try {
      await store.flush();
      if (editing) {
        const copy = deepCopy(store.project ?? project);
        const target = pagesOf(copy).find((p) => p.id === page.id);
        if (target) target.copyrightText = text;
        const base = store.saved;
        const answer = await api.saveProject(copy, base ?? undefined);
        // The undo step is this edit alone, not what the save took in from others.
        if (base) noteBookStep(answer, { before: base, after: copy });
        await store.replace(answer);
        toast.ok(t('insertPage.updated'));
      } else {
        const known = new Set(pagesOf(store.project ?? project).map((p) => p.id));
        // A blank or copyright page is named in the window's language; a design is numbered.
        const name = kind === 'artwork' ? null : t(kind === 'blank' ? 'insertPage.name.blank' : 'insertPage.name.copyright');
        const answer = await api.insertPage(store.id, kind, before === endOfBook ? null : before, kind === 'copyright' ? text : '', name);
        await store.replace(answer);
        const added = pagesOf(answer).find((p) => !known.has(p.id));
        toast.ok(t('insertPage.inserted'));
        props.onClose();
        if (added) props.onInserted(answer, added);
        return;
      }
      props.onClose();
    } catch (error) {
      toast.error(errorText(error));
    } finally {
      setBusy(false);
    }
  };

  const title = editing ? t('insertPage.editTitle') : t('pages.insertPage');
  return (
    <Sheet
      open
      title={title}
      onClose={props.onClose}
      footer={
        <>
          <Button variant="ghost" disabled={busy} onClick={props.onClose}>
            {t('common.cancel')}
          </Button>
          <Button variant="primary" busy={busy} onClick={() => void submit()}>
            {editing ? t('insertPage.save') : t('pages.insertPage')}
          </Button>
        </>
      }
    >
      <div className="stack">
        {!editing && (
          <>
            <FieldRow label={t('insertPage.type')} wide>
              <Segmented
                value={kind}
                onChange={(k) => setKind(k as PageKind)}
                options={kinds.map((k) => ({ value: k, label: t(`insertPage.kind.${k}`) }))}
              />
            </FieldRow>
            <FieldRow label={t('insertPage.before')}>
              <Select
                ariaLabel={t('insertPage.before')}
                value={before}
                onChange={setBefore}
                options={[
                  ...pages.map((p, i) => ({ value: p.id, label: `${i + 1}. ${isolated(p.name)}` })),
                  { value: endOfBook, label: t('insertPage.end') },
                ]}
              />
            </FieldRow>
          </>
        )}
        {kind === 'copyright' && (
          <FieldRow label={t('insertPage.text')} hint={t('insertPage.textHint')} wide>
            <textarea
              className="input"
              dir="auto"
              rows={9}
              aria-label={t('insertPage.text')}
              value={text}
              onChange={(e) => setText(e.target.value)}
            />
          </FieldRow>
        )}
        {kind === 'blank' && <p className="hint">{t('insertPage.blankHint')}</p>}
        {kind === 'artwork' && <p className="hint">{t('insertPage.artworkHint')}</p>}
      </div>
    </Sheet>
  );
}
