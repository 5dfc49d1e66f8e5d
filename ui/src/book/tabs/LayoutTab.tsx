// The Layout tab: the book's print figures, title and author, trim and paper,
// how dark the designs print, the automatic blanks and the margins. Every
// control patches the document; the figures follow the geometry after a save.
import { useState } from 'react';
import { activeBookJobs, api, errorText } from '../../api/client';
import { useJobSnapshot } from '../../api/useJobs';
import { defaults, type BlankReplacement } from '../../api/generated/records';
import type { Project } from '../../api/types';
import { useT } from '../../i18n/language';
import { useToast } from '../../components/toast';
import {
  Button,
  ColourField,
  FieldRow,
  Notice,
  NumberInput,
  Section,
  Segmented,
  Select,
  StatTile,
  StepSlider,
  Switch,
  TextArea,
  TextInput,
} from '../../components/controls';
import { AuthorPicker } from '../../authors/authors';
import { papers, trimSizes } from '../../lib/bookSetup';
import { copyText, pickImages } from '../../lib/files';
import { useSettingsView } from '../../lib/settingsView';
import { pagesOf, pdfOf, trimOf, type PdfOptions } from '../../preview/model';
import { pagePicturesKey, usePagePictures } from '../../preview/support';
import { SharedBlankPreview } from '../../preview/BookSpreadView';
import { GrayscaleCopyButton } from '../GrayscaleCopy';
import { liveBoxes } from '../pageView';
import { awayPages } from './preflightModel';
import { useStoreState } from '../useStore';
import type { BookDocumentStore } from '../store';
import {
  clampMargin,
  clampPageCount,
  clampTrimSide,
  customTrim,
  darknessStrip,
  figure,
  liveArea,
  marginWhenSet,
  trimChoice,
  trimOfChoice,
} from './layoutModel';
import './tabs.css';

function patchPdf(store: BookDocumentStore, change: (pdf: PdfOptions) => void) {
  store.patch((d) => {
    const pdf = { ...pdfOf(d) };
    change(pdf);
    d.pdf = pdf;
  });
}

export function LayoutTab(props: { store: BookDocumentStore; onOpenBook: (id: string) => void }) {
  const t = useT();
  const { store } = props;
  useStoreState(store);
  const book = store.project;
  if (!book) return null;
  const geometry = store.geometry;
  const pages = pagesOf(book);
  const pdf = pdfOf(book);
  const trim = trimOf(book);
  const darkness = book.inkDarkness;
  const marginIn = pdf.marginIn ?? null;
  const set = (change: (d: Project) => void) => store.patch(change);
  const setTrim = (next: { width?: number; height?: number }) => set((d) => void (d.trim = { ...trimOf(d), ...next }));

  return (
    <div className="tab-page layout-tab">
      <section className="card span-all" aria-label={t('layout.summary')}>
        <div className="stat-row">
          <StatTile label={t('layout.statDesigns')} value={geometry ? String(geometry.designCount) : pages.length} />
          <StatTile label={t('layout.statInteriorPages')} value={geometry ? String(geometry.interiorPageCount) : '—'} emphasis />
          <StatTile label={t('layout.statSpine')} value={figure(geometry?.cover?.spineIn, 3, '', ' in')} />
          <StatTile label={t('layout.statPrintCost')} value={figure(geometry?.printCostUsd, 2, '$')} />
          <StatTile label={t('layout.statMinPrice')} value={figure(geometry?.minListUsd, 2, '$')} emphasis />
          <StatTile label={t('layout.statColourFloor')} value={figure(geometry?.colourMinListUsd, 2, '$')} />
        </div>
        <p className="hint num layout-margins">
          {t('layout.bindingMargin')} {figure(geometry?.gutterIn, 3, '', ' in')} · {t('layout.outerMargin')}{' '}
          {figure(geometry?.outerMarginIn, 3, '', ' in')} · {t('layout.liveArea')} {liveArea(geometry?.liveBoxRecto)}
        </p>
        <details className="disclosure">
          <summary>{t('layout.aboutEstimates')}</summary>
          <p className="hint">{t('layout.aboutEstimatesBody')}</p>
        </details>
        {pages.length === 0 && (
          <FieldRow label={t('layout.assumedPageCount')} hint={t('layout.assumedPageCountHint')}>
            <NumberInput
              value={typeof book.pageCountOverride === 'number' ? book.pageCountOverride : null}
              placeholder="24"
              nullable
              ariaLabel={t('layout.assumedPageCount')}
              onChange={(v) => set((d) => void (d.pageCountOverride = v === null ? null : clampPageCount(v)))}
            />
          </FieldRow>
        )}
      </section>

      <Section title={t('layout.bookDetails')}>
        <FieldRow label={t('layout.title')}>
          <TextInput value={book.name} ariaLabel={t('layout.title')} onChange={(name) => set((d) => void (d.name = name))} />
        </FieldRow>
        <FieldRow label={t('layout.author')} hint={t('layout.authorHint')}>
          <AuthorPicker
            value={book.authorId ?? null}
            name={book.author}
            onChange={(author) =>
              set((d) => {
                d.authorId = author?.id ?? null;
                d.author = author?.name ?? '';
              })
            }
          />
        </FieldRow>
        {book.artMode === 'color' && !pdf.grayscaleInterior && (
          <FieldRow label="" hint={t('layout.grayscaleEditionHint')}>
            <GrayscaleCopyButton
              project={book}
              away={awayPages(store.geometry)}
              beforeCopy={() => store.flush()}
              onCreated={props.onOpenBook}
            />
          </FieldRow>
        )}
      </Section>

      <Section title={t('layout.trimAndPaper')} hint={t('layout.trimAndPaperHint')}>
        <FieldRow label={t('layout.trimSize')}>
          <Select
            value={trimChoice(trim)}
            ariaLabel={t('layout.trimSize')}
            options={[{ value: customTrim, label: t('layout.custom') }, ...trimSizes.map((p) => ({ value: p.label, label: p.label }))]}
            onChange={(choice) => {
              const next = trimOfChoice(choice);
              if (next) setTrim(next);
            }}
          />
        </FieldRow>
        <FieldRow label={t('layout.widthHeight')} hint={t('layout.widthHeightHint')}>
          <span className="row nowrap">
            <NumberInput
              value={trim.width}
              min={3}
              max={14}
              ariaLabel={t('layout.width')}
              onChange={(v) => v !== null && setTrim({ width: clampTrimSide(v) })}
            />
            ×
            <NumberInput
              value={trim.height}
              min={3}
              max={14}
              suffix="in"
              ariaLabel={t('layout.height')}
              onChange={(v) => v !== null && setTrim({ height: clampTrimSide(v) })}
            />
          </span>
        </FieldRow>
        <FieldRow label={t('layout.interiorPaper')} hint={t('layout.interiorPaperHint')}>
          <Select
            value={book.paper}
            ariaLabel={t('layout.interiorPaper')}
            options={papers.map((p) => ({ value: p, label: t(`paper.${p}`) }))}
            onChange={(paper) => set((d) => void (d.paper = paper))}
          />
        </FieldRow>
        <FieldRow label={t('layout.background')} hint={t('layout.backgroundHint')}>
          <ColourField
            value={pdf.background}
            onChange={(c) => patchPdf(store, (p) => void (p.background = c ?? defaults.PdfOptions.background))}
          />
        </FieldRow>
        <FieldRow label={t('layout.grayscaleInterior')} hint={t('layout.grayscaleInteriorHint')}>
          <Switch
            checked={Boolean(pdf.grayscaleInterior)}
            label={t('layout.grayscaleInterior')}
            onChange={(on) => patchPdf(store, (p) => void (p.grayscaleInterior = on))}
          />
        </FieldRow>
      </Section>

      <Section title={t('layout.equalizer')} hint={t('layout.equalizerHint')}>
        <StepSlider
          label={t('layout.darkness')}
          hint={t('layout.darknessHint')}
          value={darkness}
          min={10}
          max={100}
          step={5}
          suffix="%"
          onChange={(v) => set((d) => void (d.inkDarkness = v))}
        />
        <div
          className="darkness-strip"
          title={t('layout.darknessStripTitle')}
          style={{ height: 40, background: darknessStrip(darkness) }}
          data-grey={darkness}
        />
        <p className="hint">{t(darkness < 100 ? 'layout.darknessLowered' : 'layout.darknessFull')}</p>
      </Section>

      <Section title={t('layout.blankPages')} hint={t('layout.blankPagesHint')}>
        <FieldRow label={t('layout.blankBetween')} hint={t('layout.blankBetweenHint')}>
          <Switch
            checked={Boolean(pdf.blankPageBetween)}
            label={t('layout.blankBetween')}
            onChange={(on) => patchPdf(store, (p) => void (p.blankPageBetween = on))}
          />
        </FieldRow>
        <FieldRow label={t('layout.blankAfterLast')}>
          <Switch
            checked={Boolean(pdf.blankAfterLast)}
            label={t('layout.blankAfterLast')}
            onChange={(on) => patchPdf(store, (p) => void (p.blankAfterLast = on))}
          />
        </FieldRow>
        <FieldRow label={t('layout.padToEven')} hint={t('layout.padToEvenHint')}>
          <Switch
            checked={Boolean(pdf.padToEven)}
            label={t('layout.padToEven')}
            onChange={(on) => patchPdf(store, (p) => void (p.padToEven = on))}
          />
        </FieldRow>
        <BlankArtPanel store={store} />
      </Section>

      <Section title={t('layout.margins')} hint={t('layout.marginsHint')}>
        <FieldRow label={t('layout.bindingMargin')} hint={t('layout.bindingMarginHint')}>
          <span className="row">
            <Segmented
              value={marginIn === null ? 'auto' : 'set'}
              options={[
                { value: 'auto', label: t('common.auto') },
                { value: 'set', label: t('layout.set') },
              ]}
              onChange={(v) => patchPdf(store, (p) => void (p.marginIn = v === 'auto' ? null : marginWhenSet(geometry?.gutterIn)))}
            />
            {marginIn !== null && (
              <NumberInput
                value={marginIn}
                min={0}
                max={2}
                suffix="in"
                ariaLabel={t('layout.bindingMargin')}
                onChange={(v) => v !== null && patchPdf(store, (p) => void (p.marginIn = clampMargin(v)))}
              />
            )}
          </span>
        </FieldRow>
        <FieldRow label={t('layout.alternateGutter')} hint={t('layout.alternateGutterHint')}>
          <Switch
            checked={Boolean(pdf.alternateGutter)}
            label={t('layout.alternateGutter')}
            onChange={(on) => patchPdf(store, (p) => void (p.alternateGutter = on))}
          />
        </FieldRow>
        <FieldRow label={t('layout.trimWhitespace')} hint={t('layout.trimWhitespaceHint')}>
          <Switch
            checked={Boolean(pdf.trimWhitespace)}
            label={t('layout.trimWhitespace')}
            onChange={(on) => patchPdf(store, (p) => void (p.trimWhitespace = on))}
          />
        </FieldRow>
        {!pdf.trimWhitespace && <Notice>{t('layout.trimOffNotice')}</Notice>}
      </Section>
    </div>
  );
}

type BlankAction = 'select' | 'paste' | 'generate' | 'candidate';

/** The one shared picture that may fill the automatic blank pages. */
export function BlankArtPanel(props: { store: BookDocumentStore }) {
  const t = useT();
  const toast = useToast();
  const { store } = props;
  useJobSnapshot();
  const { settings } = useSettingsView();
  const [action, setAction] = useState<BlankAction | null>(null);
  const [copying, setCopying] = useState(false);
  const book = store.project!;
  const pictures = usePagePictures(store.id, pagePicturesKey(book));
  const pdf = pdfOf(book);
  const replacement = pdf.blankReplacement;
  const page = replacement.page;
  const pageId = page.id;
  const jobActive = activeBookJobs(store.id).some((j) => j.pageId === pageId);
  const busy = action !== null || jobActive;
  const prompt = page.prompt;
  const hasPicture = page.file.trim() !== '';
  const shared = pictures.get(pageId);
  const boxes = liveBoxes(store.geometry);
  const liveBox = pdf.alternateGutter ? boxes.verso : boxes.recto;

  const patchShared = (change: (r: BlankReplacement) => void) =>
    patchPdf(store, (p) => {
      const r = { ...p.blankReplacement, page: { ...p.blankReplacement.page } };
      change(r);
      p.blankReplacement = r;
    });

  const run = async (kind: BlankAction, command: () => Promise<Project | null>) => {
    setAction(kind);
    try {
      await store.flush();
      const answer = await command();
      if (!answer) return;
      await store.replace(answer);
      toast.ok(t('blankArt.updated'));
    } catch (error) {
      toast.error(errorText(error));
    } finally {
      setAction(null);
    }
  };
  const copyPrompt = async () => {
    setCopying(true);
    try {
      await store.flush();
      const composed = await api.composePrompt(store.id, pageId);
      await copyText(composed.text);
      toast.ok(t('common.copied'));
    } catch (error) {
      toast.error(errorText(error));
    } finally {
      setCopying(false);
    }
  };
  const imageReady = Boolean(settings?.imageReady);
  return (
    <div className="blank-art divided">
      <FieldRow label={t('blankArt.toggle')} hint={t('blankArt.toggleHint')}>
        <Switch
          checked={replacement.enabled}
          disabled={busy}
          label={t('blankArt.toggle')}
          onChange={(on) => patchShared((r) => void (r.enabled = on))}
        />
      </FieldRow>
      {replacement.enabled && (
        <>
          <div className="blank-art-preview">
            <SharedBlankPreview project={book} src={shared?.art ?? null} liveBox={liveBox} guides={false} />
          </div>
          <FieldRow label={t('blankArt.prompt')} hint={t('blankArt.promptHint')}>
            <TextArea
              value={prompt}
              rows={3}
              readOnly={busy}
              ariaLabel={t('blankArt.prompt')}
              onChange={(text) => patchShared((r) => void (r.page.prompt = text))}
            />
          </FieldRow>
          <FieldRow label={t('blankArt.hasText')} hint={t('blankArt.hasTextHint')}>
            <Switch
              checked={Boolean(page.hasText)}
              disabled={busy}
              label={t('blankArt.hasText')}
              onChange={(on) => patchShared((r) => void (r.page.hasText = on))}
            />
          </FieldRow>
          <div className="button-grid">
            <Button variant="primary" disabled={busy || prompt.trim() === ''} busy={copying} onClick={() => void copyPrompt()}>
              {t('blankArt.copyPrompt')}
            </Button>
            <Button disabled={busy} busy={action === 'paste'} onClick={() => void run('paste', () => api.pastePageArt(store.id, pageId))}>
              {t('pages.pastePicture')}
            </Button>
            <Button
              disabled={busy}
              busy={action === 'select'}
              onClick={() =>
                void run('select', async () => {
                  const [path] = await pickImages(false);
                  return path ? api.replacePageArt(store.id, pageId, path) : null;
                })
              }
            >
              {t('blankArt.selectImage')}
            </Button>
            <Button
              variant="primary"
              disabled={busy || !imageReady || prompt.trim() === ''}
              busy={action === 'generate' || jobActive}
              title={imageReady ? undefined : t('blankArt.noSource')}
              onClick={() => void run('generate', () => api.generatePageImage(store.id, pageId))}
            >
              {t(hasPicture ? 'blankArt.regenerate' : 'blankArt.generate')}
            </Button>
          </div>
          {(shared?.candidates.length ?? 0) > 0 && (
            <div className="candidate-grid">
              {(page.candidates ?? []).map((file, i) => (
                <button
                  key={file}
                  type="button"
                  className="candidate"
                  aria-label={t('blankArt.useOption', { n: i + 1 })}
                  aria-pressed={file === page.file}
                  disabled={busy}
                  onClick={() => void run('candidate', () => api.choosePageCandidate(store.id, pageId, file))}
                >
                  <img src={shared?.candidates[i]} alt={t('blankArt.option', { n: i + 1 })} />
                </button>
              ))}
            </div>
          )}
          {!hasPicture && <Notice kind="warn">{t('blankArt.needImage')}</Notice>}
          <p className="hint">{t('blankArt.footnote')}</p>
        </>
      )}
    </div>
  );
}
