// The tracing settings, of the whole book or of one page: threshold, contour,
// thin parts, speckles, tint, the dot pattern and its colour.
import { useState } from 'react';
import type { Project } from '../../api/types';
import { useT } from '../../i18n/language';
import { Button, ColourField, FieldRow, Section, Segmented, StepSlider, Switch } from '../../components/controls';
import { pagesOf, type Page } from '../../preview/model';
import type { BookDocumentStore } from '../store';
import {
  defaultMono,
  dotSizeShown,
  dotSizeStored,
  dotSpacingShown,
  dotSpacingStored,
  effectiveMono,
  speckleShare,
  speckleShown,
  speckleStored,
  type MonoOptions,
} from './monoModel';
import { isolated } from '../../i18n/translate';

/** `page` is the page the settings of one page are for; without one, only the book's show. */
export function TracingSettings(props: { store: BookDocumentStore; book: Project; page: Page | null }) {
  const t = useT();
  const { store, book, page } = props;
  const [scope, setScope] = useState<'project' | 'page'>('project');
  const pageScope = scope === 'page' && page !== null;
  const shown = effectiveMono(book, pageScope ? page : null);
  const ownSettings = Boolean(page?.mono);
  const dots = shown.pattern !== 'solid';

  const setMono = (change: (m: MonoOptions) => void) =>
    store.patch((d) => {
      if (pageScope && page) {
        d.pages = pagesOf(d).map((p) => {
          if (p.id !== page.id) return p;
          const mono = { ...(p.mono ?? d.mono ?? defaultMono) };
          change(mono);
          return { ...p, mono };
        });
      } else {
        const mono = { ...(d.mono ?? defaultMono) };
        change(mono);
        d.mono = mono;
      }
    });

  return (
    <Section
      title={t('mono.tracingPanel')}
      hint={pageScope ? t('mono.pageScopeHint', { name: isolated(page?.name ?? '') }) : t('mono.projectScopeHint')}
      right={
        <Segmented
          value={scope}
          options={[
            { value: 'project', label: t('mono.scopeAll') },
            { value: 'page', label: t('mono.scopePage') },
          ]}
          onChange={(v) => setScope(v as 'project' | 'page')}
        />
      }
    >
      {pageScope && page && (
        <div className="row scope-bar">
          <span>
            <strong>
              <bdi>{page.name}</bdi>
            </strong>{' '}
            {t(ownSettings ? 'mono.ownSettings' : 'mono.followsProject')}
          </span>
          {ownSettings && (
            <Button
              size="sm"
              title={t('mono.resetTitle')}
              onClick={() => store.patch((d) => void (d.pages = pagesOf(d).map((p) => (p.id === page.id ? { ...p, mono: null } : p))))}
            >
              {t('mono.reset')}
            </Button>
          )}
        </div>
      )}
      <StepSlider
        label={t('mono.threshold')}
        hint={t('mono.thresholdHint')}
        value={Number(shown.threshold)}
        min={16}
        max={240}
        step={1}
        onChange={(v) => setMono((m) => void (m.threshold = Math.round(v)))}
      />
      <FieldRow label={t('mono.contour')}>
        <Segmented
          value={shown.strokePx === null || shown.strokePx === undefined ? 'auto' : 'set'}
          options={[
            { value: 'auto', label: t('common.auto') },
            { value: 'set', label: t('layout.set') },
          ]}
          onChange={(v) => setMono((m) => void (m.strokePx = v === 'auto' ? null : 6))}
        />
      </FieldRow>
      {shown.strokePx === null || shown.strokePx === undefined ? (
        <p className="hint">{t('mono.contourAuto')}</p>
      ) : (
        <StepSlider
          label={t('mono.contour')}
          value={Number(shown.strokePx)}
          min={2}
          max={30}
          step={1}
          suffix="px"
          onChange={(v) => setMono((m) => void (m.strokePx = v))}
        />
      )}
      <StepSlider
        label={t('mono.keepThin')}
        hint={t('mono.keepThinHint')}
        value={Number(shown.thinFactor)}
        min={0}
        max={6}
        step={0.1}
        format={(v) => v.toFixed(1)}
        onChange={(v) => setMono((m) => void (m.thinFactor = v))}
      />
      <StepSlider
        label={t('mono.speckle')}
        hint={t('mono.speckleHint')}
        value={speckleShown(Number(shown.minAreaFrac))}
        min={0}
        max={50}
        step={0.5}
        format={speckleShare}
        onChange={(v) => setMono((m) => void (m.minAreaFrac = speckleStored(v)))}
      />
      <FieldRow label={t('mono.tint')} hint={t('mono.tintHint')}>
        <Switch checked={Boolean(shown.tint)} label={t('mono.tint')} onChange={(on) => setMono((m) => void (m.tint = on))} />
      </FieldRow>
      <FieldRow label={t('mono.pattern')} hint={t(dots ? 'mono.patternDotsHint' : 'mono.patternSolidHint')}>
        <Segmented
          value={dots ? 'dots' : 'solid'}
          options={[
            { value: 'dots', label: t('mono.patternDots') },
            { value: 'solid', label: t('mono.patternSolid') },
          ]}
          onChange={(v) => setMono((m) => void (m.pattern = v))}
        />
      </FieldRow>
      {dots && (
        <>
          <StepSlider
            label={t('mono.dotSpacing')}
            hint={t('mono.dotSpacingHint')}
            value={dotSpacingShown(Number(shown.dotPitch))}
            min={10}
            max={60}
            step={1}
            suffix="/in"
            onChange={(v) => setMono((m) => void (m.dotPitch = dotSpacingStored(v)))}
          />
          <StepSlider
            label={t('mono.dotSize')}
            hint={t('mono.dotSizeHint')}
            value={dotSizeShown(Number(shown.dotSize))}
            min={15}
            max={80}
            step={5}
            suffix="%"
            onChange={(v) => setMono((m) => void (m.dotSize = dotSizeStored(v)))}
          />
        </>
      )}
      <FieldRow
        label={t(dots ? 'mono.dotColour' : 'mono.fillShade')}
        hint={t(pageScope ? 'mono.colourPageHint' : 'mono.colourProjectHint')}
      >
        <ColourField
          value={String(dots ? shown.dotColor : shown.fill)}
          onChange={(c) =>
            setMono((m) => {
              if (dots) m.dotColor = c ?? defaultMono.dotColor;
              else m.fill = c ?? defaultMono.fill;
            })
          }
        />
      </FieldRow>
    </Section>
  );
}
