// The lightbox's prompt and artwork sections: the prompt and its copy, the page
// title, drawing, choosing, pasting, copying and describing a picture, refining
// the drawing with style references, switching between the drawing's candidates
// and earlier drawings, its status and tools, and the print target.
import { ChevronDown, ChevronRight, LoaderCircle } from 'lucide-react';
import { useT } from '../../i18n/language';
import type { Project } from '../../api/types';
import { Button, Switch, TextArea } from '../../components/controls';
import { PromptCopyButton } from '../../components/PromptCopyButton';
import { isDrawn, type Page, type PageStatus } from '../../preview/model';
import type { PicturesMap } from '../../preview/support';
import type { BookDocumentStore } from '../store';
import { candidateNumber, doneReferences, drawBlocker } from './art';
import { OutsideEditButton, type EditWatchHandle } from './OutsideEdit';
import { DrawingChecksLine, PageTitleSection, PrintTarget, RemoveConfirm, StatusTools } from './PageSections';
import { VersionsStrip } from './VersionsStrip';
import { pictureAway } from '../pageView';
import { useArtActions, type ArtBusy } from './useArtActions';
import './lightbox.css';

type ArtPage = Page & { candidates?: string[]; hasText?: boolean };

export function ArtActions(props: {
  store: BookDocumentStore;
  book: Project;
  pages: readonly Page[];
  page: Page;
  view: 'page' | 'original';
  pictures: PicturesMap;
  busy: string | null;
  setBusy: (busy: ArtBusy | null) => void;
  onPatchPage: (id: string, change: (page: Page) => void) => void;
  editWatch: EditWatchHandle;
  /** Removing this back page brings the automatic blank back. */
  returnsBlank: boolean;
  hasBack: boolean;
  onClose: () => void;
}) {
  const t = useT();
  const { store, page, busy } = props;
  const art = page as ArtPage;
  const {
    imageReady,
    visionReady,
    composed,
    drawingJob,
    stopDrawing,
    generate,
    choosePicture,
    copyImage,
    paste,
    describe,
    instruction,
    setInstruction,
    references,
    setReferences,
    pickerOpen,
    setPickerOpen,
    refine,
    switching,
    choose,
    duplicate,
    confirmRemove,
    setConfirmRemove,
    remove,
  } = useArtActions(props);
  const drawn = isDrawn(page);
  // A picture that is away cannot be copied, as it is or on its page.
  const away = pictureAway(store.geometry, page.id);
  const patch = (change: (p: Page) => void) => props.onPatchPage(page.id, change);

  const blocker = drawBlocker(imageReady, page.prompt);
  const candidates = art.candidates ?? [];
  const candidatePictures = props.pictures.get(page.id)?.candidates ?? [];
  const inBook = candidateNumber(page.file, candidates);
  const others = props.pages.filter((p) => p.id !== page.id && isDrawn(p));
  const locked = busy !== null;

  return (
    <div className="art-actions stack">
      <section>
        <div className="row">
          <h3 className="grow">{t('lightbox.prompt')}</h3>
          <PromptCopyButton
            label={t('lightbox.prompt')}
            title={t('lightbox.promptTitle')}
            disabled={composed === null}
            getText={async () => (composed && !composed.empty ? composed.text : '')}
          />
        </div>
        <TextArea
          rows={4}
          value={page.prompt ?? ''}
          ariaLabel={t('lightbox.prompt')}
          placeholder={t('lightbox.promptPlaceholder')}
          onChange={(v) => patch((p) => void (p.prompt = v))}
        />
        <div className="row" title={t('lightbox.hasTextTitle')}>
          <Switch
            checked={art.hasText === true}
            label={t('lightbox.hasText')}
            onChange={(on) => patch((p) => void ((p as ArtPage).hasText = on))}
          />
          <span className="hint">{t('lightbox.hasText')}</span>
        </div>
      </section>

      <PageTitleSection book={props.book} page={page} onChange={(v) => patch((p) => void (p.title = v))} />
      <DrawingChecksLine composed={composed} page={page} />

      <section className="art-main-actions">
        <Button
          variant="primary"
          busy={busy === 'generate'}
          disabled={locked || blocker !== null}
          title={blocker ? t(blocker) : t('lightbox.generateTitle')}
          onClick={() => void generate()}
        >
          {drawn ? t('lightbox.regenerate') : t('lightbox.generate')}
        </Button>
        {drawingJob && (
          <Button
            variant="danger"
            busy={drawingJob.status === 'cancelling'}
            title={t('lightbox.stopTitle')}
            onClick={() => void stopDrawing(drawingJob.id)}
          >
            {t('lightbox.stop')}
          </Button>
        )}
        <Button busy={busy === 'replace'} disabled={locked} title={t('lightbox.choosePictureTitle')} onClick={() => void choosePicture()}>
          {t('lightbox.choosePicture')}
        </Button>
        {!away && (
          <Button
            busy={busy === 'copy'}
            disabled={locked || (props.view === 'original' && !drawn)}
            title={props.view === 'original' ? t('lightbox.copyOriginalTitle') : t('lightbox.copyPageTitle')}
            onClick={() => void copyImage()}
          >
            {t('lightbox.copyImage')}
          </Button>
        )}
        <Button busy={busy === 'paste'} disabled={locked} title={t('lightbox.pastePictureTitle')} onClick={() => void paste()}>
          {t('pages.pastePicture')}
        </Button>
        <Button
          busy={busy === 'describe'}
          disabled={locked || !visionReady || !drawn}
          title={!visionReady ? t('lightbox.addApiKey') : !drawn ? t('lightbox.noArtworkToRead') : t('lightbox.describeTitle')}
          onClick={() => void describe()}
        >
          {t('lightbox.describe')}
        </Button>
      </section>
      {!imageReady && (
        <p className="hint">
          {t('lightbox.noImageKeyBefore')} <strong>{t('pages.pastePicture')}</strong> {t('lightbox.noImageKeyMiddle')}{' '}
          <strong>{t('lightbox.choosePicture')}</strong>
          {t('lightbox.noImageKeyAfter')}
        </p>
      )}

      {drawn && (
        <section className="refine">
          <h3>{t('lightbox.refineHeading')}</h3>
          <TextArea
            rows={2}
            value={instruction}
            ariaLabel={t('lightbox.refineHeading')}
            placeholder={t('lightbox.refinePlaceholder')}
            onChange={setInstruction}
          />
          <button type="button" className="link" aria-expanded={pickerOpen} onClick={() => setPickerOpen((o) => !o)}>
            {t('lightbox.styleReference')}{' '}
            {references.length === 0 ? t('lightbox.styleReferenceNone') : t('lightbox.styleReferencePages', { count: references.length })}
            {pickerOpen ? <ChevronDown size={14} aria-hidden /> : <ChevronRight size={14} aria-hidden className="flip-rtl" />}
          </button>
          {pickerOpen && (
            <div className="style-references">
              <div className="row">
                <Button size="sm" title={t('lightbox.useDoneTitle')} onClick={() => setReferences(doneReferences(props.pages, page.id))}>
                  {t('lightbox.useDone')}
                </Button>
                <Button size="sm" variant="ghost" onClick={() => setReferences([])}>
                  {t('pages.clearSelection')}
                </Button>
              </div>
              <div className="reference-grid">
                {others.map((p) => {
                  const picture = props.pictures.get(p.id)?.art;
                  const on = references.includes(p.id);
                  return (
                    <button
                      key={p.id}
                      type="button"
                      className={`reference-thumb${on ? ' selected' : ''}`}
                      title={p.name}
                      aria-pressed={on}
                      onClick={() => setReferences((list) => (on ? list.filter((id) => id !== p.id) : [...list, p.id]))}
                    >
                      {picture ? <img src={picture} alt={p.name} /> : <span>{p.name}</span>}
                    </button>
                  );
                })}
              </div>
            </div>
          )}
          <div className="row">
            <Button
              busy={busy === 'refine'}
              disabled={locked || instruction.trim() === ''}
              title={t('lightbox.refineTitle')}
              onClick={() => void refine()}
            >
              {t('lightbox.refine')}
            </Button>
            <span className="hint">{t('lightbox.refineHint')}</span>
          </div>
        </section>
      )}

      {candidates.length > 1 && (
        <section className="candidates">
          <div className="row">
            <span>
              {t('lightbox.versions', { count: candidates.length })} · {t('lightbox.versionInBook', { number: inBook })}
            </span>
            {switching && <LoaderCircle className="spin" size={14} aria-hidden />}
          </div>
          <div className="candidate-grid">
            {candidates.map((file, i) => {
              const current = file === page.file;
              return (
                <button
                  key={file}
                  type="button"
                  className={`candidate${current ? ' current' : ''}`}
                  title={t('lightbox.useVersion', { number: i + 1 })}
                  disabled={switching}
                  onClick={() => !current && void choose(file)}
                >
                  {candidatePictures[i] && <img src={candidatePictures[i]} alt={t('lightbox.versionAlt', { number: i + 1 })} />}
                  <span className="badge badge-neutral">{current ? t('lightbox.inBook') : i + 1}</span>
                </button>
              );
            })}
          </div>
          <p className="hint">{t('lightbox.versionsHint')}</p>
        </section>
      )}

      <VersionsStrip store={store} page={page} />

      {drawn && (
        <StatusTools
          page={page}
          locked={locked}
          duplicating={busy === 'duplicate'}
          replacing={busy === 'replace'}
          edit={
            <OutsideEditButton
              watch={props.editWatch}
              pageId={page.id}
              busy={busy === 'edit'}
              locked={locked}
              onBusy={(on) => props.setBusy(on ? 'edit' : null)}
            />
          }
          onStatus={(status: PageStatus) => patch((p) => void (p.status = status))}
          onDuplicate={() => void duplicate()}
          onReplace={() => void choosePicture()}
          onRemove={() => setConfirmRemove(true)}
        />
      )}

      {composed && <PrintTarget book={props.book} composed={composed} page={page} away={away} />}

      <RemoveConfirm
        open={confirmRemove}
        name={page.name}
        returnsBlank={props.returnsBlank}
        hasBack={props.hasBack}
        onCancel={() => setConfirmRemove(false)}
        onConfirm={() => void remove()}
      />
    </div>
  );
}
