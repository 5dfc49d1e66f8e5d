// The cover tab's first section: the prompts (folded to a summary once the
// front has one), drawing the pictures, and the panels' picture buttons.
import { useState } from 'react';
import type { Project } from '../api/types';
import { useT } from '../i18n/language';
import { isolated, withoutDirectionControls } from '../i18n/translate';
import { Button, CopyField, FieldRow, Section, Switch, TextArea, TextInput } from '../components/controls';
import type { SettingsView } from '../lib/settingsView';
import { AuthorPicker } from '../authors/authors';
import type { BookDocumentStore } from '../book/store';
import { CoverGenerationRow, type CoverGeneration } from './CoverGeneration';
import { CoverPanelCards } from './CoverPanelCards';
import { coverOf, isFullWrap, isTypeset, shortTitle, summaryAuthor, summaryFace, type CoverReport, type CoverSpec } from './coverModel';
import type { usePictureActions } from './usePictureActions';

export function CoverPromptsSection(props: {
  store: BookDocumentStore;
  book: Project;
  report: CoverReport | null;
  canGenerate: boolean;
  settings: SettingsView | null;
  generation: CoverGeneration;
  pictures: ReturnType<typeof usePictureActions>;
  /** A picture action or a drawing runs: the picture buttons wait. */
  locked: boolean;
  patchCover: (change: (c: CoverSpec) => void) => void;
}) {
  const t = useT();
  const { store, book, report, canGenerate, settings, generation, locked, patchCover } = props;
  const cover = coverOf(book);
  const fullWrap = isFullWrap(cover);
  const typeset = isTypeset(cover);
  const [promptsOpen, setPromptsOpen] = useState<boolean | null>(null);
  // Open by default when the tab is shown without a front prompt; decided once, so
  // that typing the first words does not fold the field away under the cursor.
  const [promptsOpenAtFirst] = useState(() => !(coverOf(store.project).frontPrompt ?? '').trim());
  const promptsExpanded = promptsOpen ?? promptsOpenAtFirst;

  const summary = [
    (cover.style ?? '').trim() ? t('cover.summaryStyle', { style: (cover.style ?? '').trim() }) : t('cover.summaryNoStyle'),
    cover.includeTitle
      ? t('cover.summaryTitle', { title: isolated((cover.title ?? '').trim() || shortTitle(book.name)) })
      : t('cover.summaryNoLettering'),
  ];
  if (cover.includeTitle) {
    const face = summaryFace(cover, report);
    summary.push(typeset ? t('cover.summarySetIn', { face: face || t('cover.summaryDefaultFace') }) : t('cover.summaryDrawn'));
  }
  const coverAuthor = summaryAuthor(book, cover);
  if (coverAuthor) summary.push(t('cover.summaryBy', { author: isolated(coverAuthor) }));
  const bookSubtitle = String(book.subtitle ?? '').trim();

  return (
    <Section
      title={t(canGenerate ? 'cover.generateTitle' : 'cover.promptsTitle')}
      hint={t(canGenerate ? 'cover.generateHint' : 'cover.promptsHint')}
      right={
        <Button
          size="sm"
          variant="ghost"
          title={t(promptsExpanded ? 'cover.hidePromptsTitle' : 'cover.showPromptsTitle')}
          onClick={() => setPromptsOpen(!promptsExpanded)}
        >
          {t(promptsExpanded ? 'cover.hide' : 'cover.edit')}
        </Button>
      }
    >
      {!promptsExpanded && (
        <button type="button" className="cover-summary" onClick={() => setPromptsOpen(true)}>
          <strong>{t('cover.prompts')}</strong>
          <span className="hint">{summary.join(' · ')}</span>
        </button>
      )}
      {/* Collapsed, the fields stay mounted but out of sight (".stack" would override "hidden"). */}
      <div hidden={!promptsExpanded} className="stack" style={promptsExpanded ? undefined : { display: 'none' }}>
        <CopyField label={t('cover.slot.front')} hint={t('cover.frontHint')} value={cover.frontPrompt ?? ''}>
          <TextArea
            value={cover.frontPrompt ?? ''}
            rows={4}
            placeholder={t('cover.frontPlaceholder')}
            ariaLabel={t('cover.slot.front')}
            onChange={(v) => patchCover((c) => void (c.frontPrompt = v))}
          />
        </CopyField>
        <div className={fullWrap ? '' : 'back-unused'}>
          <FieldRow label={t('cover.slot.back')} hint={t(cover.matchFront ? 'cover.backHintMatch' : 'cover.backHint')} wide>
            <TextArea
              value={cover.backPrompt ?? ''}
              rows={3}
              placeholder={t('cover.backPlaceholder')}
              ariaLabel={t('cover.slot.back')}
              onChange={(v) => patchCover((c) => void (c.backPrompt = v))}
            />
          </FieldRow>
        </div>
        <FieldRow label={t('cover.style')} hint={t('cover.styleHint')} wide>
          <TextArea
            value={cover.style ?? ''}
            rows={3}
            placeholder={t('cover.stylePlaceholder')}
            ariaLabel={t('cover.style')}
            onChange={(v) => patchCover((c) => void (c.style = v))}
          />
        </FieldRow>
        <FieldRow label={t('cover.matchFront')} hint={t('cover.matchFrontHint')}>
          <Switch
            checked={Boolean(cover.matchFront)}
            disabled={!fullWrap}
            label={t('cover.matchFront')}
            onChange={(v) => patchCover((c) => void (c.matchFront = v))}
          />
        </FieldRow>
        <FieldRow label={t('cover.renderTitle')} hint={t(cover.includeTitle ? 'cover.renderTitleHintOn' : 'cover.renderTitleHintOff')}>
          <Switch
            checked={Boolean(cover.includeTitle)}
            label={t('cover.renderTitle')}
            onChange={(v) => patchCover((c) => void (c.includeTitle = v))}
          />
        </FieldRow>
        {cover.includeTitle && (
          <>
            <FieldRow label={t('cover.titleOnCover')} hint={t('cover.titleOnCoverHint')}>
              <TextInput
                value={cover.title ?? ''}
                placeholder={shortTitle(book.name)}
                ariaLabel={t('cover.titleOnCover')}
                onChange={(v) => patchCover((c) => void (c.title = withoutDirectionControls(v)))}
              />
            </FieldRow>
            <FieldRow
              label={t('cover.alsoSubtitle')}
              hint={bookSubtitle ? t('cover.alsoSubtitleHint', { subtitle: isolated(bookSubtitle) }) : t('cover.noSubtitle')}
            >
              <Switch
                checked={Boolean(cover.includeSubtitle)}
                disabled={!bookSubtitle}
                label={t('cover.alsoSubtitle')}
                onChange={(v) => patchCover((c) => void (c.includeSubtitle = v))}
              />
            </FieldRow>
            <FieldRow label={t('cover.author')} hint={t('cover.authorHint')}>
              <AuthorPicker
                value={book.authorId ?? null}
                name={coverAuthor}
                onChange={(author) =>
                  store.patch((d) => {
                    d.authorId = author?.id ?? null;
                    d.author = author?.name ?? '';
                    const c = d.cover;
                    c.author = '';
                  })
                }
              />
            </FieldRow>
          </>
        )}
      </div>
      <CoverGenerationRow generation={generation} cover={cover} canGenerate={canGenerate} />
      <CoverPanelCards store={store} cover={cover} pictures={props.pictures} locked={locked} />
      {canGenerate && settings?.imageSource !== undefined && settings.imageSource !== 'provider' && (
        <p className="hint">{t('cover.chatAppNote')}</p>
      )}
    </Section>
  );
}
