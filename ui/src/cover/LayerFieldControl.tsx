// One field of the text layer editor, drawn from its row in the field table.
import type { ReactNode } from 'react';
import { useT } from '../i18n/language';
import { ColourField, FieldRow, Segmented, Select, StepSlider, Switch } from '../components/controls';
import type { CoverText } from './coverModel';
import { pickHorizontal, pickVertical, anchorParts, type Horizontal, type Vertical } from './textLayers';
import {
  choiceValue,
  horizontalParts,
  sliderValue,
  storedValue,
  verticalParts,
  type FieldContext,
  type LayerField,
  setMember,
  type ChoiceKey,
  type SliderField,
} from './layerFields';

type Update = (change: (l: CoverText) => void) => void;

function sliderFormat(field: SliderField, t: ReturnType<typeof useT>): { format?: (n: number) => string; suffix?: string } {
  switch (field.unit) {
    case 'percent':
      return { format: (n) => `${Math.round(n)} %` };
    case 'em':
      return { format: (n) => `${(n / 1000).toFixed(2)} em` };
    case 'times':
      return { format: (n) => (n === 0 ? t('common.auto') : `${(n / 100).toFixed(2)}×`) };
    case 'degrees':
      return { suffix: '°' };
  }
}

export function LayerFieldControl(props: {
  field: LayerField;
  layer: CoverText;
  context: FieldContext;
  update: Update;
  /** Draws the fields the table leaves to the editor. */
  own: (key: 'font' | 'weight' | 'stackAfter') => ReactNode;
}): ReactNode {
  const t = useT();
  const { field, layer, context, update } = props;
  if (field.kind === 'own') return props.own(field.key);
  if (field.shown && !field.shown(context)) return null;
  switch (field.kind) {
    case 'slider':
      return (
        <StepSlider
          label={t(context.spine && field.spineLabel ? field.spineLabel : field.label)}
          hint={field.hint && t(field.hint)}
          value={sliderValue(field, layer[field.key])}
          min={field.min}
          max={field.max}
          step={field.step}
          {...sliderFormat(field, t)}
          onChange={(n) => update((l) => setMember(l, field.key, storedValue(field, n)))}
        />
      );
    case 'choice': {
      const options = field.options.map((o) => ({ value: o.value, label: t(o.label) }));
      // The options are the member's own values.
      const set = (value: string) => update((l) => setMember(l, field.key, value as CoverText[ChoiceKey]));
      const value = choiceValue(field, layer[field.key]);
      const control =
        field.control === 'select' ? (
          <Select value={value} ariaLabel={t(field.label)} options={options} onChange={set} />
        ) : (
          <Segmented value={value} options={options} onChange={set} />
        );
      return (
        <FieldRow label={t(field.label)} hint={field.hint && t(field.hint)}>
          {field.ltr ? <div dir="ltr">{control}</div> : control}
        </FieldRow>
      );
    }
    case 'switch':
      return (
        <FieldRow label={t(field.label)} hint={field.hint && t(field.hint)}>
          <Switch
            checked={Boolean(layer[field.key])}
            label={t(field.label)}
            onChange={(on) => update((l) => setMember(l, field.key, on))}
          />
        </FieldRow>
      );
    case 'colour': {
      const stored = layer[field.key];
      return (
        <FieldRow label={t(field.label)} hint={field.hint && t(field.hint)}>
          <ColourField
            allowAuto
            value={field.auto === '' ? stored || null : (stored ?? null)}
            onChange={(c) => update((l) => setMember(l, field.key, c ?? field.auto))}
          />
        </FieldRow>
      );
    }
    case 'size': {
      const size = (layer.size as { mode?: string; pt?: number } | undefined) ?? { mode: 'fit' };
      const points = size.mode === 'pt';
      return (
        <>
          <FieldRow label={t(field.label)} hint={t(points ? 'coverText.sizeHintPt' : 'coverText.sizeHintFit')}>
            <Segmented
              value={points ? 'pt' : 'fit'}
              options={[
                { value: 'fit', label: t('coverText.fit') },
                { value: 'pt', label: t('coverText.points') },
              ]}
              onChange={(mode) => update((l) => void (l.size = mode === 'pt' ? { mode: 'pt', pt: field.fallback } : { mode: 'fit' }))}
            />
          </FieldRow>
          {points && (
            <StepSlider
              label={t('coverText.points')}
              value={size.pt ?? field.fallback}
              min={field.min}
              max={field.max}
              step={field.step}
              suffix="pt"
              onChange={(pt) => update((l) => void (l.size = { mode: 'pt', pt }))}
            />
          )}
        </>
      );
    }
    case 'anchorPart': {
      const horizontal = field.key === 'h';
      const parts = anchorParts(layer.anchor);
      return (
        <Segmented
          dir="ltr"
          value={horizontal ? parts.h : parts.v}
          options={(horizontal ? horizontalParts : verticalParts).map((o) => ({ value: o.value, label: t(o.label) }))}
          onChange={(part) => update((l) => (horizontal ? pickHorizontal(l, part as Horizontal) : pickVertical(l, part as Vertical)))}
        />
      );
    }
  }
}
