// The cover tab's preview: the whole cover drawn as it will print, with the
// guides, the lettering warnings and, without a front picture, the ways to get one.
import { useState } from 'react';
import { platformInfo } from '../api/client';
import { useT } from '../i18n/language';
import { Button, Section, Switch } from '../components/controls';
import { storageGet, storageSet } from '../base/storage';
import { ZoomPane } from '../preview/ZoomPane';
import { CoverSheet, type CoverSheetProps } from './CoverSheet';
import type { CoverGeneration } from './CoverGeneration';
import { drawButtons } from './coverDraw';
import { coverOf, isFullWrap, isTypeset, type CoverReport } from './coverModel';
import { FontRetryButton, notDownloaded } from './FontRetry';
import { letteringWarningLines } from '../book/tabs/letteringWords';
import type { BookDocumentStore } from '../book/store';

export const coverPreviewKey = 'quelb.coverPreview';

export function CoverPreviewSection(props: {
  store: BookDocumentStore;
  sheetProps: CoverSheetProps;
  report: CoverReport | null;
  aspect: number;
  guides: boolean;
  setGuides: (on: boolean) => void;
  canGenerate: boolean;
  generation: CoverGeneration;
  locked: boolean;
  onPickFront: () => void;
}) {
  const t = useT();
  const { sheetProps, report, aspect, guides, setGuides, canGenerate, generation, locked } = props;
  const mobile = platformInfo().mobile;
  const cover = coverOf(sheetProps.project);
  const fullWrap = isFullWrap(cover);
  const running = generation.running !== null;
  const [previewShown, setPreviewShown] = useState(() => storageGet(coverPreviewKey) !== 'hidden');
  const lettering = isTypeset(cover) ? (report?.coverTexts ?? null) : null;
  const warnings = lettering?.warnings ?? [];
  const said = lettering ? letteringWarningLines(lettering, t) : [];
  return (
    <Section
      title={t('cover.preview')}
      right={
        <div className="row">
          {(!mobile || previewShown) && (
            <span className="row">
              <span className="hint">{t('cover.guides')}</span>
              <Switch checked={guides} disabled={!fullWrap} label={t('cover.guides')} onChange={setGuides} />
            </span>
          )}
          {mobile && (
            <Button
              size="sm"
              variant="ghost"
              ariaLabel={t(previewShown ? 'cover.hidePreview' : 'cover.showPreview')}
              onClick={() => {
                setPreviewShown(!previewShown);
                storageSet(coverPreviewKey, previewShown ? 'hidden' : 'shown');
              }}
            >
              {t(previewShown ? 'cover.hide' : 'cover.show')}
            </Button>
          )}
        </div>
      }
    >
      {(!mobile || previewShown) && (
        <div className="cover-preview-frame">
          <ZoomPane aspect={aspect} captureTouch>
            <CoverSheet {...sheetProps} />
          </ZoomPane>
        </div>
      )}
      {warnings.length > 0 && (
        <div className="cover-warnings-row">
          <ul className="hint warn cover-warnings">
            {said.map((line, i) => (
              <li key={i}>{line}</li>
            ))}
          </ul>
          {warnings.some((w) => w.includes(notDownloaded)) && <FontRetryButton store={props.store} />}
        </div>
      )}
      {!mobile && !cover.front && (
        <div className="notice cover-no-front">
          <span>{t('cover.noFrontYet')}</span>
          {canGenerate && (
            <Button
              size="sm"
              variant="primary"
              disabled={!drawButtons(cover, canGenerate).front.enabled || running}
              onClick={() => void generation.generate('front')}
            >
              {t('cover.generateFront')}
            </Button>
          )}
          <Button size="sm" disabled={locked} onClick={props.onPickFront}>
            {t('cover.chooseFile')}
          </Button>
        </div>
      )}
    </Section>
  );
}
