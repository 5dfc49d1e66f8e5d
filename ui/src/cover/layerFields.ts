// The text layer editor's fields, in the order the editor shows them: what each
// control writes, its label, its kind, its bounds and the value a layer without
// one is set with. The bounds and fallbacks are the back end's; they are written
// here once, for every control that shows or writes them.
import type { MessageKey } from '../i18n/en';
import type { CoverText } from './coverModel';
import { sliderPlace } from './textLayers';

export const roles = ['title', 'subtitle', 'author', 'tagline', 'badge', 'custom'] as const;
const anchors = ['top-left', 'top', 'top-right', 'left', 'center', 'right', 'bottom-left', 'bottom', 'bottom-right'] as const;
/** The face a layer without one is set in. */
export const defaultFace = 'Sigmar';

/** The layer's members whose values are numbers, or true/false. */
type MemberOf<V> = { [K in keyof CoverText]-?: NonNullable<CoverText[K]> extends V ? K : never }[keyof CoverText];
export type NumberKey = MemberOf<number>;
export type SwitchKey = MemberOf<boolean>;
export type ChoiceKey = 'role' | 'anchor' | 'align' | 'effect' | 'shape';
export type ColourKey = 'color' | 'effectColor' | 'shapeColor';

/** Sets one member of a layer; a field's key and value come typed from the table. */
export function setMember<K extends keyof CoverText>(layer: CoverText, key: K, value: CoverText[K]): void {
  layer[key] = value;
}

/** What decides whether a field shows. */
export interface FieldContext {
  spine: boolean;
  /** The layer sits under another one, which places it. */
  stacked: boolean;
  effect: string;
  shape: string;
}

interface FieldBase {
  label: MessageKey;
  hint?: MessageKey;
  shown?: (c: FieldContext) => boolean;
}

export interface SliderField extends FieldBase {
  kind: 'slider';
  key: NumberKey;
  /** The label on the spine, where the slider runs along it. */
  spineLabel?: MessageKey;
  min: number;
  max: number;
  step: number;
  /** The value of a layer that has none, in stored units. */
  fallback?: number;
  /** The slider shows the stored value times this, rounded, and stores what it shows divided by it. */
  scale?: number;
  /** A place: shown rounded, stored snapped to 0, 50 or 100 when near them. */
  place?: boolean;
  unit: 'percent' | 'em' | 'times' | 'degrees';
}

export interface ChoiceField extends FieldBase {
  kind: 'choice';
  key: ChoiceKey;
  control: 'select' | 'segmented';
  options: readonly { value: string; label: MessageKey }[];
  fallback?: string;
  /** Left stays left in a right-to-left interface. */
  ltr?: boolean;
}

export interface SwitchField extends FieldBase {
  kind: 'switch';
  key: SwitchKey;
}

export interface ColourChoiceField extends FieldBase {
  kind: 'colour';
  key: ColourKey;
  /** What a layer stores for "automatic". */
  auto: '' | null;
}

/** Fit to the box, or a size in points with its slider. */
export interface SizeField extends FieldBase {
  kind: 'size';
  key: 'size';
  min: number;
  max: number;
  step: number;
  /** The size a layer switched to points starts at. */
  fallback: number;
}

/** Left/centre/right or top/middle/bottom: sets the place and that part of the anchor. */
export interface AnchorPartField {
  kind: 'anchorPart';
  key: 'h' | 'v';
  shown: (c: FieldContext) => boolean;
}

/** A control that needs more than the layer (the fonts, the other layers): drawn by the editor. */
export interface OwnField {
  kind: 'own';
  key: 'font' | 'weight' | 'stackAfter';
}

export type LayerField = SliderField | ChoiceField | SwitchField | ColourChoiceField | SizeField | AnchorPartField | OwnField;

const placed = (c: FieldContext) => !c.stacked;
const placedOffSpine = (c: FieldContext) => !c.stacked && !c.spine;
const offSpine = (c: FieldContext) => !c.spine;
const withEffect = (c: FieldContext) => c.effect !== 'none';
const withShape = (c: FieldContext) => !c.spine && c.shape !== 'none';

export const horizontalParts = [
  { value: 'left', label: 'coverText.left' },
  { value: 'center', label: 'coverText.centre' },
  { value: 'right', label: 'coverText.right' },
] as const;
export const verticalParts = [
  { value: 'top', label: 'coverText.top' },
  { value: 'center', label: 'coverText.middle' },
  { value: 'bottom', label: 'coverText.bottom' },
] as const;

const effectField: ChoiceField = {
  kind: 'choice',
  key: 'effect',
  control: 'segmented',
  label: 'coverText.legibility',
  hint: 'coverText.legibilityHint',
  options: (['none', 'outline', 'shadow', 'glow'] as const).map((e) => ({ value: e, label: `coverText.${e}` as const })),
  fallback: 'none',
};

const shapeField: ChoiceField = {
  kind: 'choice',
  key: 'shape',
  control: 'segmented',
  label: 'coverText.shapeBehind',
  hint: 'coverText.shapeHint',
  options: (['none', 'circle', 'tag', 'ribbon'] as const).map((s) => ({ value: s, label: `coverText.${s}` as const })),
  fallback: 'none',
  shown: offSpine,
};

export const layerFields: readonly LayerField[] = [
  {
    kind: 'choice',
    key: 'role',
    control: 'select',
    label: 'coverText.role',
    hint: 'coverText.roleHint',
    options: roles.map((r) => ({ value: r, label: `coverText.role.${r}` as const })),
  },
  { kind: 'own', key: 'font' },
  { kind: 'own', key: 'weight' },
  { kind: 'size', key: 'size', label: 'coverText.size', min: 6, max: 160, step: 1, fallback: 24 },
  { kind: 'own', key: 'stackAfter' },
  {
    kind: 'slider',
    key: 'x',
    label: 'coverText.across',
    hint: 'coverText.acrossHint',
    min: 0,
    max: 100,
    step: 1,
    place: true,
    unit: 'percent',
    shown: placedOffSpine,
  },
  { kind: 'anchorPart', key: 'h', shown: placedOffSpine },
  {
    kind: 'slider',
    key: 'y',
    label: 'coverText.down',
    spineLabel: 'coverText.alongSpine',
    min: 0,
    max: 100,
    step: 1,
    place: true,
    unit: 'percent',
    shown: placed,
  },
  { kind: 'anchorPart', key: 'v', shown: placedOffSpine },
  {
    kind: 'choice',
    key: 'anchor',
    control: 'select',
    label: 'coverText.anchor',
    hint: 'coverText.anchorHint',
    options: anchors.map((a) => ({ value: a, label: `coverText.anchor.${a}` as const })),
    fallback: 'center',
    shown: placedOffSpine,
  },
  {
    kind: 'slider',
    key: 'w',
    label: 'coverText.width',
    spineLabel: 'coverText.length',
    min: 5,
    max: 100,
    step: 1,
    fallback: 80,
    unit: 'percent',
    shown: placed,
  },
  { kind: 'slider', key: 'h', label: 'coverText.height', min: 3, max: 100, step: 1, fallback: 20, unit: 'percent', shown: placedOffSpine },
  {
    kind: 'choice',
    key: 'align',
    control: 'segmented',
    label: 'coverText.align',
    options: horizontalParts,
    fallback: 'center',
    ltr: true,
    shown: offSpine,
  },
  { kind: 'slider', key: 'tracking', label: 'coverText.letterSpacing', min: -100, max: 400, step: 10, fallback: 0, unit: 'em' },
  { kind: 'slider', key: 'lineHeight', label: 'coverText.lineHeight', min: 0, max: 300, step: 5, fallback: 0, scale: 100, unit: 'times' },
  { kind: 'switch', key: 'uppercase', label: 'coverText.capitals', hint: 'coverText.capitalsHint' },
  {
    kind: 'slider',
    key: 'rotation',
    label: 'coverText.turn',
    hint: 'coverText.turnHint',
    min: -15,
    max: 15,
    step: 1,
    fallback: 0,
    unit: 'degrees',
    shown: offSpine,
  },
  { kind: 'colour', key: 'color', label: 'coverText.colour', hint: 'coverText.colourHint', auto: '' },
  { kind: 'slider', key: 'opacity', label: 'coverText.opacity', min: 10, max: 100, step: 5, fallback: 1, scale: 100, unit: 'percent' },
  effectField,
  { kind: 'colour', key: 'effectColor', label: 'coverText.effectColour', auto: null, shown: withEffect },
  {
    kind: 'slider',
    key: 'effectStrength',
    label: 'coverText.effectStrength',
    min: 50,
    max: 200,
    step: 10,
    fallback: 1,
    scale: 100,
    unit: 'percent',
    shown: withEffect,
  },
  shapeField,
  { kind: 'colour', key: 'shapeColor', label: 'coverText.shapeColour', auto: '', shown: withShape },
  {
    kind: 'slider',
    key: 'shapeOpacity',
    label: 'coverText.shapeOpacity',
    min: 10,
    max: 100,
    step: 5,
    fallback: 1,
    scale: 100,
    unit: 'percent',
    shown: withShape,
  },
  {
    kind: 'slider',
    key: 'shapePadding',
    label: 'coverText.padding',
    min: 0,
    max: 120,
    step: 5,
    fallback: 0,
    unit: 'percent',
    shown: withShape,
  },
];

export const choiceValue = (field: ChoiceField, stored: unknown) => String(stored ?? field.fallback);

export function fieldContext(layer: CoverText): FieldContext {
  return {
    spine: layer.slot === 'spine',
    stacked: Boolean(layer.stackAfter),
    effect: choiceValue(effectField, layer.effect),
    shape: choiceValue(shapeField, layer.shape),
  };
}

/** The number a slider shows for a layer's stored value. */
export function sliderValue(field: SliderField, stored: unknown): number {
  const value = Number(stored ?? field.fallback);
  if (field.scale) return Math.round(value * field.scale);
  return field.place ? Math.round(value) : value;
}

/** The value a slider stores for the number it shows. */
export function storedValue(field: SliderField, shown: number): number {
  if (field.scale) return shown / field.scale;
  return field.place ? sliderPlace(shown) : shown;
}
