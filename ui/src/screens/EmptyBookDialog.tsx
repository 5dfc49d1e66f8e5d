// The empty-book dialog: a title, an author, the print setup and optional pictures.
import { useState } from 'react';
import { useT } from '../i18n/language';
import { isolated, withoutDirectionControls } from '../i18n/translate';
import { emptyBookCreatedText } from './bookSentences';
import { api, errorText } from '../api/client';
import type { Project } from '../api/types';
import { useToast } from '../components/toast';
import { Button, FieldRow, NumberInput, Segmented, Select, StatTile, Switch } from '../components/controls';
import { Sheet } from '../components/overlays';
import {
  artModes,
  interiorPageEstimate,
  kdpMinimumPages,
  papers,
  trimLabel,
  trimSizes,
  type ArtMode,
  type Paper,
  type Trim,
} from '../lib/bookSetup';
import { pickImages, shownFileName } from '../lib/files';
import { pagesOf } from '../preview/model';
import { tellImportNotes, traceImportedPages } from '../book/traceImported';
import { AuthorPicker } from '../authors/authors';
import { failedImports, importFailureText } from '../book/tabs/preflightModel';

interface Form {
  title: string;
  authorId: string | null;
  trim: Trim;
  paper: Paper;
  artMode: ArtMode;
  blankPageBetween: boolean;
  pictures: string[];
}

const defaults: Form = {
  title: '',
  authorId: null,
  trim: { width: 8.5, height: 8.5 },
  paper: 'white',
  artMode: 'line-art',
  blankPageBetween: true,
  pictures: [],
};

/** Adds picked paths that are not listed yet, in the order picked. */
export function addPictures(list: readonly string[], picked: readonly string[]): string[] {
  const out = [...list];
  for (const path of picked) if (!out.includes(path)) out.push(path);
  return out;
}

export function EmptyBookDialog(props: {
  open: boolean;
  onClose: () => void;
  onCreated: (project: Project) => void;
  /** The library changed without the flow finishing (a book made whose later steps failed). */
  onChanged: () => void;
}) {
  const t = useT();
  const toast = useToast();
  const [form, setForm] = useState<Form>(defaults);
  const [creating, setCreating] = useState(false);
  const [pending, setPending] = useState<Project | null>(null);
  const set = <K extends keyof Form>(key: K, value: Form[K]) => setForm((f) => ({ ...f, [key]: value }));

  const choose = async () => {
    try {
      const picked = await pickImages(true);
      if (picked.length > 0) setForm((f) => ({ ...f, pictures: addPictures(f.pictures, picked) }));
    } catch (e) {
      toast.error(errorText(e));
    }
  };

  const create = async () => {
    const title = form.title.trim();
    if (title === '') {
      toast.error(t('emptyBook.needTitle'));
      return;
    }
    if (creating) return;
    setCreating(true);
    // A book made by an earlier press whose later steps failed is finished, not made
    // again, unless it has gone meanwhile (deleted from the home screen): then a new one is made.
    let book: Project | null = pending;
    let step: 'setup' | 'pictures' = 'setup';
    try {
      if (book) book = await api.loadProject(book.id).catch(() => null);
      const made: Project = book ?? (await api.createProject(title, form.authorId));
      book = made;
      setPending(made);
      book = await api.saveProject({
        ...made,
        name: title,
        trim: form.trim,
        paper: form.paper,
        artMode: form.artMode,
        pdf: { ...made.pdf, blankPageBetween: form.blankPageBetween },
      });
      setPending(book);
      if (form.pictures.length > 0) {
        step = 'pictures';
        const [saved, warnings] = await api.addPages(book.id, form.pictures);
        book = saved;
        // The book and its pages are made: a trace that cannot be queued is told, not a failed step.
        const traces = await traceImportedPages(
          saved,
          pagesOf(saved).map((p) => p.id),
        ).catch((e) => {
          toast.error(errorText(e));
          return [];
        });
        const failed = failedImports(form.pictures.length, saved.pages?.length ?? 0, warnings);
        void tellImportNotes(toast, t, saved, pagesOf(saved), traces);
        const error = failed.length > 0 ? importFailureText(failed[0], form.pictures, t) : '';
        if (failed.length === form.pictures.length) toast.error(t('emptyBook.noneImported', { error }));
        else if (failed.length > 0)
          toast.error(t('emptyBook.someFailed', { count: failed.length, failed: failed.length, total: form.pictures.length, error }));
      }
      toast.ok(emptyBookCreatedText(book, t));
      setForm(defaults);
      setPending(null);
      props.onCreated(book);
    } catch (e) {
      const options = { persistent: true, copyable: true };
      if (book) {
        toast.error(
          t('emptyBook.stepFailed', { name: isolated(book.name), step: t(`emptyBook.step.${step}`), error: errorText(e) }),
          options,
        );
        props.onChanged();
      } else {
        toast.error(errorText(e), options);
      }
    } finally {
      setCreating(false);
    }
  };

  const label = trimLabel(form.trim);
  const estimate = interiorPageEstimate(form.pictures.length, form.blankPageBetween);
  const short = kdpMinimumPages - estimate;
  const count = form.pictures.length;
  return (
    <Sheet
      open={props.open}
      title={t('books.emptyBook')}
      description={t('emptyBook.description')}
      onClose={props.onClose}
      footer={
        <>
          <Button variant="ghost" onClick={props.onClose}>
            {t('common.cancel')}
          </Button>
          <Button
            variant="primary"
            busy={creating}
            disabled={form.title.trim() === ''}
            title={count > 0 ? t('emptyBook.createWithPages', { count }) : t('emptyBook.createNoPages')}
            onClick={() => void create()}
          >
            {t('emptyBook.create')}
          </Button>
        </>
      }
    >
      <div className="stack">
        <FieldRow label={t('newBook.author')}>
          <AuthorPicker value={form.authorId} onChange={(a) => set('authorId', a?.id ?? null)} disabled={creating} />
        </FieldRow>
        <FieldRow label={t('emptyBook.title')}>
          <input
            className="input"
            dir="auto"
            aria-label={t('emptyBook.title')}
            value={form.title}
            placeholder={t('emptyBook.titlePlaceholder')}
            onChange={(e) => set('title', withoutDirectionControls(e.target.value))}
          />
        </FieldRow>
        <FieldRow label={t('newBook.trimSize')}>
          <Select
            ariaLabel={t('newBook.trimSize')}
            value={label}
            onChange={(value) => {
              const size = trimSizes.find((s) => s.label === value);
              if (size) set('trim', { width: size.width, height: size.height });
            }}
            options={[{ value: 'custom', label: t('newBook.custom') }, ...trimSizes.map((s) => ({ value: s.label, label: s.label }))]}
          />
        </FieldRow>
        {label === 'custom' && (
          <FieldRow label={t('emptyBook.customTrim')} hint={t('emptyBook.customTrimHint')}>
            <div className="row" dir="ltr">
              <NumberInput
                value={form.trim.width}
                min={4}
                max={8.5}
                onChange={(w) => w !== null && set('trim', { ...form.trim, width: w })}
              />
              <span>×</span>
              <NumberInput
                value={form.trim.height}
                min={6}
                max={11.69}
                onChange={(h) => h !== null && set('trim', { ...form.trim, height: h })}
              />
            </div>
          </FieldRow>
        )}
        <FieldRow label={t('newBook.paper')}>
          <Select
            ariaLabel={t('newBook.paper')}
            value={form.paper}
            onChange={(value) => set('paper', value)}
            options={papers.map((p) => ({ value: p, label: t(`paper.${p}`) }))}
          />
        </FieldRow>
        <FieldRow label={t('emptyBook.artMode')} hint={t('emptyBook.artModeHint')} wide>
          <Segmented
            value={form.artMode}
            onChange={(value) => set('artMode', value)}
            options={artModes.map((m) => ({ value: m, label: t(`artMode.${m}`) }))}
          />
        </FieldRow>
        <FieldRow label={t('newBook.blankBetween')} hint={t('newBook.blankBetweenHint')}>
          <Switch checked={form.blankPageBetween} label={t('newBook.blankBetween')} onChange={(v) => set('blankPageBetween', v)} />
        </FieldRow>
        <div className="card">
          <div className="card-header">
            <div>
              <h3 className="card-title">{t('newBook.designs')}</h3>
              <p className="hint">{t('emptyBook.designsHint')}</p>
            </div>
            <Button size="sm" disabled={creating} onClick={() => void choose()}>
              {count === 0 ? t('emptyBook.choosePictures') : t('emptyBook.addMore')}
            </Button>
          </div>
          {count > 0 && (
            <ol className="picture-list">
              {form.pictures.map((path, i) => (
                <li key={path} title={path}>
                  <span className="num">{i + 1}.</span>
                  <span className="grow">{shownFileName(path)}</span>
                  <Button
                    size="sm"
                    variant="ghost"
                    onClick={() =>
                      set(
                        'pictures',
                        form.pictures.filter((p) => p !== path),
                      )
                    }
                  >
                    {t('emptyBook.remove')}
                  </Button>
                </li>
              ))}
            </ol>
          )}
        </div>
        <div className="row">
          <StatTile label={t('newBook.interiorPages')} value={estimate} emphasis />
          <StatTile label={t('newBook.kdpMinimum')} value={short > 0 ? t('newBook.kdpShort', { count: short }) : t('newBook.kdpMet')} />
        </div>
      </div>
    </Sheet>
  );
}
