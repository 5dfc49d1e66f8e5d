// The new-book dialog: one brief, and the routes that turn it into a planned book.
import { useT } from '../i18n/language';
import { keyFor } from '../i18n/translate';
import { platformInfo } from '../api/client';
import type { Project } from '../api/types';
import { Button, FieldRow, Notice, NumberInput, PasteButton, Segmented, Select, StatTile, Switch, TextArea } from '../components/controls';
import { Sheet } from '../components/overlays';
import { PromptCopyButton } from '../components/PromptCopyButton';
import { SkillButtons } from '../skills/SkillButtons';
import { artModes, interiorPageEstimate, kdpMinimumPages, papers, trimLabel, trimSizes } from '../lib/bookSetup';
import { AuthorPicker } from '../authors/authors';
import { designCountOf, styleOptions, type BookSeed } from './brief';
import { ReferencePictures } from './ReferencePictures';
import { useNewBook } from './useNewBook';

export function NewBookDialog(props: { open: boolean; onClose: () => void; onCreated: (project: Project) => void; seed: BookSeed | null }) {
  const t = useT();
  const platform = platformInfo();
  const {
    textReady,
    brief,
    setBrief,
    set,
    styles,
    styleId,
    chooseStyle,
    onPasteStyle,
    activeRoute,
    runRoute,
    fromResearch,
    moreOptions,
    marketNote,
    showMarketNote,
    planningPrompt,
  } = useNewBook(props);
  const busy = activeRoute !== null;
  const label = trimLabel(brief.trim);
  const estimate = interiorPageEstimate(brief.designCount, brief.blankPageBetween);
  const short = kdpMinimumPages - estimate;
  const refs = brief.references.length;
  return (
    <Sheet
      open={props.open}
      title={t('newBook.title')}
      description={t('newBook.description')}
      onClose={props.onClose}
      footer={
        <>
          <Button variant="ghost" onClick={props.onClose}>
            {t('common.cancel')}
          </Button>
          {platform.browser && (
            <Button
              busy={activeRoute === 'chat'}
              disabled={busy}
              title={t('newBook.planWithChatGptTitle')}
              onClick={() => void runRoute('chat')}
            >
              {t('newBook.planWithChatGpt')}
            </Button>
          )}
          <Button
            variant="primary"
            busy={activeRoute === 'ai'}
            disabled={busy || !textReady}
            title={textReady ? t('newBook.planWithAiReady') : t('newBook.planWithAiNotReady')}
            onClick={() => void runRoute('ai')}
          >
            {t('newBook.planWithAi')}
          </Button>
        </>
      }
    >
      <div className="stack new-book">
        {fromResearch && (brief.market !== '' || refs > 0) && (
          <Notice>
            {brief.market !== '' && `${t('newBook.researchCameAlong')} `}
            {refs > 0 && `${t('newBook.researchPictures', { count: refs })} `}
            {brief.market !== '' && (
              <button type="button" className="link" onClick={showMarketNote}>
                {t('newBook.marketReadIt')}
              </button>
            )}
          </Notice>
        )}
        <FieldRow label={t('newBook.topic')} hint={t('newBook.topicHint')} wide>
          <div className="row align-start">
            <TextArea
              rows={3}
              value={brief.topic}
              onChange={(v) => set('topic', v)}
              placeholder={t('newBook.topicPlaceholder')}
              ariaLabel={t('newBook.topic')}
            />
            <PasteButton onPaste={(text) => set('topic', text)} />
          </div>
        </FieldRow>
        <FieldRow label={t('newBook.author')} hint={t('newBook.authorHint')}>
          <AuthorPicker value={brief.authorId ?? null} onChange={(a) => set('authorId', a?.id ?? null)} disabled={busy} />
        </FieldRow>
        <FieldRow label={t('newBook.style')} hint={t('newBook.styleHint')} wide>
          <div className="row">
            <Select
              ariaLabel={t('newBook.style')}
              value={styleId}
              onChange={(id) => chooseStyle(styles.find((s) => s.id === id) ?? null)}
              options={[
                { value: '', label: brief.stylePrompt.trim() !== '' ? t('newBook.styleCustom') : t('newBook.styleNone') },
                ...styleOptions(styles, (mode) => t(`newBook.styleGroup.${mode}`)),
              ]}
            />
            <PasteButton title={t('newBook.pasteStyleTitle')} onPaste={onPasteStyle} />
          </div>
          {styleId === '' && brief.stylePrompt.trim() !== '' && <p className="hint clamp-3 selectable">{brief.stylePrompt}</p>}
        </FieldRow>
        {styleId === '' && (
          <FieldRow label={t('newBook.artKind')} hint={t('newBook.artKindHint')} wide>
            <Segmented
              value={brief.artMode}
              onChange={(v) => set('artMode', v)}
              options={artModes.map((m) => ({ value: m, label: t(`artMode.${m}`) }))}
            />
          </FieldRow>
        )}
        <FieldRow label={t('newBook.avoid')} hint={t('newBook.avoidHint')} wide>
          <div className="row align-start">
            <TextArea
              rows={2}
              value={brief.avoid}
              onChange={(v) => set('avoid', v)}
              placeholder={t('newBook.avoidPlaceholder')}
              ariaLabel={t('newBook.avoid')}
            />
            <PasteButton onPaste={(text) => set('avoid', text)} />
          </div>
        </FieldRow>

        <section className="chat-box" aria-label={t('newBook.chatTitle')}>
          <h3>{t('newBook.chatTitle')}</h3>
          <ol>
            <li>
              {t('newBook.chatStep1')}
              {refs > 0 && ` ${t('newBook.chatStep1Refs', { count: refs })}`}.
            </li>
            <li>{t('newBook.chatStep2')}</li>
            <li>{t('newBook.chatStep3')}</li>
          </ol>
          <div className="row wrap">
            <Button
              variant="primary"
              size="sm"
              busy={activeRoute === 'json'}
              disabled={busy}
              title={t('newBook.createFromCopiedTitle')}
              onClick={() => void runRoute('json')}
            >
              {t('newBook.createFromCopied')}
            </Button>
            <SkillButtons disabled={busy} />
            <PromptCopyButton
              label={t('newBook.planningPrompt')}
              title={t('newBook.planningPromptTitle')}
              disabled={busy}
              getText={planningPrompt}
            />
          </div>
        </section>

        <details className="more-options" ref={moreOptions}>
          <summary>
            {t('newBook.moreOptions')}{' '}
            <span className="hint">
              {t('newBook.designCount', { count: brief.designCount })} ·{' '}
              {label === 'custom' ? t('newBook.customTrim', { width: brief.trim.width, height: brief.trim.height }) : label} ·{' '}
              {t(keyFor('paper.', brief.paper))}
            </span>
          </summary>
          <div className="stack">
            <FieldRow label={t('newBook.audience')} hint={t('newBook.audienceHint')}>
              <div className="row">
                <input
                  className="input"
                  dir="auto"
                  aria-label={t('newBook.audience')}
                  value={brief.audience}
                  placeholder={t('newBook.audiencePlaceholder')}
                  onChange={(e) => set('audience', e.target.value)}
                />
                <PasteButton onPaste={(text) => set('audience', text)} />
              </div>
            </FieldRow>
            <FieldRow label={t('newBook.designs')} hint={t('newBook.designsHint')}>
              <NumberInput
                ariaLabel={t('newBook.designs')}
                value={brief.designCount}
                min={1}
                max={200}
                onChange={(v) => v !== null && set('designCount', designCountOf(v))}
              />
            </FieldRow>
            <FieldRow label={t('newBook.trimSize')}>
              <Select
                ariaLabel={t('newBook.trimSize')}
                value={label}
                onChange={(v) => {
                  const found = trimSizes.find((s) => s.label === v);
                  if (found) set('trim', { width: found.width, height: found.height });
                }}
                options={[{ value: 'custom', label: t('newBook.custom') }, ...trimSizes.map((s) => ({ value: s.label, label: s.label }))]}
              />
            </FieldRow>
            <FieldRow label={t('newBook.paper')}>
              <Select
                ariaLabel={t('newBook.paper')}
                value={brief.paper}
                onChange={(v) => set('paper', v)}
                options={papers.map((p) => ({ value: p, label: t(`paper.${p}`) }))}
              />
            </FieldRow>
            <FieldRow label={t('newBook.blankBetween')} hint={t('newBook.blankBetweenHint')}>
              <Switch checked={brief.blankPageBetween} onChange={(v) => set('blankPageBetween', v)} label={t('newBook.blankBetween')} />
            </FieldRow>
            <div className="row">
              <StatTile label={t('newBook.interiorPages')} value={estimate} emphasis />
              <StatTile label={t('newBook.kdpMinimum')} value={short > 0 ? t('newBook.kdpShort', { count: short }) : t('newBook.kdpMet')} />
            </div>
            <FieldRow label={t('newBook.notes')} hint={t('newBook.notesHint')} wide>
              <div className="row align-start">
                <TextArea
                  rows={2}
                  value={brief.notes}
                  onChange={(v) => set('notes', v)}
                  placeholder={t('newBook.notesPlaceholder')}
                  ariaLabel={t('newBook.notes')}
                />
                <PasteButton onPaste={(text) => set('notes', text === '—' ? '' : text)} />
              </div>
            </FieldRow>
            {brief.market !== '' && (
              <details ref={marketNote}>
                <summary>
                  {t('newBook.marketAttached')} <span className="hint">{t('newBook.marketReadIt')}</span>
                </summary>
                <p className="hint">{t('newBook.marketBody')}</p>
                <TextArea rows={10} value={brief.market} onChange={(v) => set('market', v)} ariaLabel={t('newBook.marketAttached')} />
                <Button size="sm" onClick={() => set('market', '')}>
                  {t('newBook.removeIt')}
                </Button>
              </details>
            )}
            <ReferencePictures brief={brief} setBrief={setBrief} open={props.open} busy={busy} />
          </div>
        </details>

        {activeRoute === 'chat' ? (
          <Notice>{t('newBook.chatBusy')}</Notice>
        ) : (
          !textReady && (
            <Notice kind="warn">
              {t('newBook.noTextModel')}
              {platform.localCli && t('newBook.noTextModelCli')}
              {t('newBook.noTextModelChat')}
              {platform.browser && t('newBook.noTextModelBrowser')}.
            </Notice>
          )
        )}
      </div>
    </Sheet>
  );
}
