// The small set of controls every screen is built from.
import {
  createContext,
  useContext,
  useId,
  useLayoutEffect,
  useRef,
  useState,
  type KeyboardEvent,
  type PointerEvent,
  type ReactNode,
  type CSSProperties,
} from 'react';
import { ClipboardPaste, Copy, Info, LoaderCircle, Minus, Plus, TriangleAlert } from 'lucide-react';
import { useT } from '../i18n/language';
import { api, errorText } from '../api/client';
import { isEmptyClipboard } from '../api/backendWords';
import { copyText } from '../lib/files';
import { commitNumber, parseHexColour, snap } from '../lib/format';
import { useToast } from './toast';
import { ColourDialog } from './ColourDialog';

export type ButtonVariant = 'default' | 'primary' | 'ghost' | 'danger';

export function Button(props: {
  children?: ReactNode;
  onClick?: () => void;
  variant?: ButtonVariant;
  size?: 'sm' | 'md';
  disabled?: boolean;
  busy?: boolean;
  title?: string;
  ariaLabel?: string;
  className?: string;
  /** For a switch drawn as a button: its state, told to assistive technology. */
  pressed?: boolean;
}) {
  const { variant = 'default', size = 'md', busy = false } = props;
  return (
    <button
      type="button"
      className={`btn btn-${variant} btn-${size} ${props.className ?? ''}`}
      disabled={props.disabled || busy}
      aria-busy={busy || undefined}
      title={props.title}
      aria-label={props.ariaLabel}
      aria-pressed={props.pressed}
      onClick={props.onClick}
    >
      {busy && <LoaderCircle className="spin" size={14} aria-hidden />}
      {props.children}
    </button>
  );
}

export function Section(props: { title?: ReactNode; hint?: ReactNode; right?: ReactNode; children?: ReactNode }) {
  return (
    <section className="card">
      {props.title !== undefined && (
        <header className="card-header">
          <div>
            <h2 className="card-title">{props.title}</h2>
            {props.hint && <p className="hint">{props.hint}</p>}
          </div>
          {props.right && <div className="card-right">{props.right}</div>}
        </header>
      )}
      {props.children}
    </section>
  );
}

// The id of the label of the field row a control sits in: a control given no name
// of its own is named by that label, so that every field is announced by what the
// row shows beside it.
const FieldLabel = createContext<string | undefined>(undefined);

/** The id to name a control by when it has no `aria-label` of its own. */
function useFieldLabel(ownName: string | undefined): string | undefined {
  const id = useContext(FieldLabel);
  return ownName ? undefined : id;
}

export function FieldRow(props: { label: ReactNode; hint?: ReactNode; children: ReactNode; wide?: boolean }) {
  const id = useId();
  return (
    <div className={`field-row${props.wide ? ' wide' : ''}`}>
      <div className="field-label">
        <div id={id}>{props.label}</div>
      </div>
      <div className="field-control">
        <FieldLabel.Provider value={id}>{props.children}</FieldLabel.Provider>
        {props.hint && <div className="hint field-hint">{props.hint}</div>}
      </div>
    </div>
  );
}

export function CopyField(props: { label: ReactNode; hint?: ReactNode; value?: string; extra?: ReactNode; children?: ReactNode }) {
  const t = useT();
  const toast = useToast();
  return (
    <div className="copy-field">
      <div className="copy-field-head">
        <div>
          <div>{props.label}</div>
          {props.hint && <div className="hint">{props.hint}</div>}
        </div>
        {props.value !== undefined && (
          <Button
            size="sm"
            title={t('common.copyTheText')}
            disabled={props.value.trim() === ''}
            onClick={() =>
              copyText(props.value!).then(
                () => toast.ok(t('common.copied')),
                () => toast.error(t('common.couldNotCopy')),
              )
            }
          >
            <Copy size={14} aria-hidden />
            {t('common.copy')}
          </Button>
        )}
        {props.extra}
      </div>
      {props.children}
    </div>
  );
}

export function PasteButton(props: { onPaste: (text: string) => void; title?: string }) {
  const t = useT();
  const toast = useToast();
  const paste = async () => {
    try {
      const text = String(await api.clipboardText()).trim();
      if (text === '') toast.error(t('common.clipboardNoText'));
      else props.onPaste(text);
    } catch (error) {
      toast.error(isEmptyClipboard(error) ? t('common.clipboardNoText') : errorText(error));
    }
  };
  return (
    <Button size="sm" title={props.title ?? t('common.pasteFromClipboard')} onClick={() => void paste()}>
      <ClipboardPaste size={14} aria-hidden />
      {t('common.paste')}
    </Button>
  );
}

export function Stack({ children }: { children: ReactNode }) {
  return <div className="stack">{children}</div>;
}

export function Switch(props: { checked: boolean; onChange: (value: boolean) => void; disabled?: boolean; label?: string }) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={props.checked}
      aria-label={props.label}
      className={`switch${props.checked ? ' on' : ''}`}
      disabled={props.disabled}
      onClick={() => props.onChange(!props.checked)}
    >
      <span className="switch-knob" />
    </button>
  );
}

/**
 * A text field whose `onEnter` commits on Enter and, unless `commitOnBlur` is
 * false, on leaving the field; leaving right after Enter, with nothing typed
 * since, does not commit the same text a second time.
 */
export function TextInput(props: {
  value: string;
  onChange: (value: string) => void;
  placeholder?: string;
  onEnter?: () => void;
  suggestions?: readonly string[];
  commitOnBlur?: boolean;
  maxLength?: number;
  disabled?: boolean;
  ariaLabel?: string;
  /** User text by default: laid out in the direction of its own first letters. */
  dir?: 'ltr' | 'rtl' | 'auto';
}) {
  const listId = useId();
  const committed = useRef(false);
  const labelledBy = useFieldLabel(props.ariaLabel);
  const hasSuggestions = (props.suggestions?.length ?? 0) > 0;
  return (
    <>
      <input
        className="input"
        value={props.value}
        placeholder={props.placeholder}
        maxLength={props.maxLength}
        disabled={props.disabled}
        aria-label={props.ariaLabel}
        aria-labelledby={labelledBy}
        dir={props.dir ?? 'auto'}
        list={hasSuggestions ? listId : undefined}
        onChange={(e) => {
          committed.current = false;
          props.onChange(e.target.value);
        }}
        onKeyDown={(e) => {
          if (e.key !== 'Enter') return;
          committed.current = true;
          props.onEnter?.();
        }}
        onBlur={() => {
          if (props.commitOnBlur === false || committed.current) return;
          committed.current = true;
          props.onEnter?.();
        }}
      />
      {hasSuggestions && (
        <datalist id={listId}>
          {props.suggestions!.map((s) => (
            <option key={s} value={s} />
          ))}
        </datalist>
      )}
    </>
  );
}

export function NumberInput(props: {
  value: number | null;
  onChange: (value: number | null) => void;
  min?: number;
  max?: number;
  suffix?: string;
  placeholder?: string;
  nullable?: boolean;
  /** Whole numbers only: a typed fraction is rounded. */
  integer?: boolean;
  ariaLabel?: string;
  disabled?: boolean;
}) {
  const [edit, setEdit] = useState<string | null>(null);
  // What the last commit gave, shown until the value given here changes: the save
  // answers later, and the field must not show the old number meanwhile.
  const [committed, setCommitted] = useState<{ text: string; over: number | null } | null>(null);
  if (committed && committed.over !== props.value) setCommitted(null);
  const labelledBy = useFieldLabel(props.ariaLabel);
  // Enter commits and then leaves the field, whose blur runs in the same drawing: the
  // ref lets that second commit see the edit text already taken.
  const pending = useRef<string | null>(null);
  const change = (text: string | null) => {
    pending.current = text;
    setEdit(text);
  };
  const commit = () => {
    const text = pending.current;
    if (text === null) return;
    change(null);
    const result = commitNumber(text, props);
    if (result === undefined) return;
    setCommitted({ text: result === null ? '' : String(result), over: props.value });
    props.onChange(result);
  };
  const given = props.value === null ? '' : String(props.value);
  return (
    <span className="number-input">
      <input
        className="input num"
        inputMode={props.integer ? 'numeric' : 'decimal'}
        value={edit ?? committed?.text ?? given}
        placeholder={props.placeholder}
        aria-label={props.ariaLabel}
        aria-labelledby={labelledBy}
        disabled={props.disabled}
        onChange={(e) => change(e.target.value)}
        onBlur={commit}
        onKeyDown={(e) => {
          if (e.key === 'Enter') {
            commit();
            e.currentTarget.blur();
          } else if (e.key === 'Escape') {
            change(null);
          }
        }}
      />
      {props.suffix && <span className="suffix">{props.suffix}</span>}
    </span>
  );
}

export function TextArea(props: {
  value: string;
  onChange: (value: string) => void;
  placeholder?: string;
  rows?: number;
  readOnly?: boolean;
  ariaLabel?: string;
}) {
  const labelledBy = useFieldLabel(props.ariaLabel);
  return (
    <textarea
      className="input textarea"
      value={props.value}
      placeholder={props.placeholder}
      rows={props.rows ?? 4}
      readOnly={props.readOnly}
      dir="auto"
      aria-label={props.ariaLabel}
      aria-labelledby={labelledBy}
      onChange={(e) => props.onChange(e.target.value)}
    />
  );
}

export interface SelectOption<V extends string = string> {
  value: V;
  label: string;
  group?: string;
}

/**
 * The direction of a text by its first letter that has one, or undefined when it has
 * none. A closed drop-down lays out its chosen label in the direction of the list
 * itself, so an Arabic list showing 8.5 x 11" takes this from the label.
 */
export function textDirection(text: string): 'ltr' | 'rtl' | undefined {
  const strong = /[A-Za-z\u00C0-\u024F\u0370-\u03FF\u0400-\u04FF]|[\u0590-\u08FF\uFB1D-\uFDFF\uFE70-\uFEFF]/.exec(text);
  if (!strong) return undefined;
  return /[A-Za-z\u00C0-\u024F\u0370-\u03FF\u0400-\u04FF]/.test(strong[0]) ? 'ltr' : 'rtl';
}

/** A choice among options; `onChange` answers the chosen option's own value, so typed options give typed values. */
export function Select<V extends string>(props: {
  value: V;
  onChange: (value: V) => void;
  options: SelectOption<V>[];
  disabled?: boolean;
  ariaLabel?: string;
}) {
  const labelledBy = useFieldLabel(props.ariaLabel);
  const loose = props.options.filter((o) => !o.group);
  const groups: string[] = [];
  for (const o of props.options) if (o.group && !groups.includes(o.group)) groups.push(o.group);
  return (
    <select
      className="input select"
      dir={textDirection(props.options.find((o) => o.value === props.value)?.label ?? '')}
      value={props.value}
      disabled={props.disabled}
      aria-label={props.ariaLabel}
      aria-labelledby={labelledBy}
      onChange={(e) => {
        const chosen = props.options.find((o) => o.value === e.target.value);
        if (chosen) props.onChange(chosen.value);
      }}
    >
      {loose.map((o) => (
        <option key={o.value} value={o.value} dir="auto">
          {o.label}
        </option>
      ))}
      {groups.map((g) => (
        <optgroup key={g} label={g}>
          {props.options
            .filter((o) => o.group === g)
            .map((o) => (
              <option key={o.value} value={o.value} dir="auto">
                {o.label}
              </option>
            ))}
        </optgroup>
      ))}
    </select>
  );
}

/**
 * A row of choices; `value` may name none of them, and `onChange` answers the chosen
 * option's own value. The row never wraps: where its container is narrower than the row,
 * the same choices show as a drop-down. A hidden copy of the row keeps its natural
 * width measured, so the choice between the two never swings back and forth.
 */
export function Segmented<V extends string>(props: {
  value: string;
  onChange: (value: V) => void;
  options: { value: V; label: string; title?: string }[];
  disabled?: boolean;
  /** "ltr" for choices that stand for places left to right whatever the language. */
  dir?: 'ltr';
  ariaLabel?: string;
}) {
  const place = useRef<HTMLDivElement>(null);
  const measure = useRef<HTMLDivElement>(null);
  const [narrow, setNarrow] = useState(false);
  // Outside a field row the drop-down is named by its choices.
  const inFieldRow = useContext(FieldLabel) !== undefined;
  useLayoutEffect(() => {
    const room = place.current?.parentElement;
    const natural = measure.current;
    if (!room || !natural) return;
    // The room is the container's: in a row of controls the place itself is only as wide as what it shows.
    const fit = () => {
      const style = getComputedStyle(room);
      const width = room.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
      setNarrow(natural.scrollWidth > width + 0.5);
    };
    fit();
    const observer = new ResizeObserver(fit);
    observer.observe(room);
    observer.observe(natural);
    return () => observer.disconnect();
  }, []);
  const chosen = props.options.some((o) => o.value === props.value);
  const selectName = props.ariaLabel ?? (inFieldRow ? undefined : props.options.map((o) => o.label).join(' / '));
  return (
    <div className="segmented-place" ref={place}>
      <div className="segmented segmented-measure" dir={props.dir} ref={measure} aria-hidden>
        {props.options.map((o) => (
          <span key={o.value} className={o.value === props.value ? 'selected' : ''}>
            {o.label}
          </span>
        ))}
      </div>
      {narrow ? (
        <Select
          value={(chosen ? props.value : '') as V}
          options={chosen ? props.options : [{ value: '' as V, label: '—' }, ...props.options]}
          disabled={props.disabled}
          ariaLabel={selectName}
          onChange={(v) => v !== '' && props.onChange(v)}
        />
      ) : (
        <div className="segmented" role="group" aria-label={props.ariaLabel} dir={props.dir}>
          {props.options.map((o) => (
            <button
              key={o.value}
              type="button"
              className={o.value === props.value ? 'selected' : ''}
              aria-pressed={o.value === props.value}
              title={o.title}
              disabled={props.disabled}
              onClick={() => props.onChange(o.value)}
            >
              {o.label}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}

export function StepSlider(props: {
  label: ReactNode;
  hint?: ReactNode;
  value: number;
  onChange: (value: number) => void;
  min: number;
  max: number;
  step: number;
  suffix?: string;
  format?: (value: number) => string;
  disabled?: boolean;
}) {
  const t = useT();
  const labelId = useId();
  const { value, min, max, step, disabled } = props;
  const track = useRef<HTMLDivElement>(null);
  const drag = useRef<{ pointer: number; x: number; value: number; width: number } | null>(null);
  const fix = (v: number) => snap(v, min, max, step);
  const shown = (props.format ? props.format(value) : String(value)) + (props.suffix ? ` ${props.suffix}` : '');
  const percent = max <= min ? 0 : Math.min(100, Math.max(0, ((value - min) / (max - min)) * 100));

  const onKey = (e: KeyboardEvent) => {
    if (disabled) return;
    const moves: Record<string, number> = {
      ArrowRight: value + step,
      ArrowUp: value + step,
      ArrowLeft: value - step,
      ArrowDown: value - step,
      PageUp: value + 10 * step,
      PageDown: value - 10 * step,
      Home: min,
      End: max,
    };
    if (!(e.key in moves)) return;
    e.preventDefault();
    props.onChange(fix(moves[e.key]));
  };
  const onPointerDown = (e: PointerEvent<HTMLSpanElement>) => {
    const width = track.current?.getBoundingClientRect().width ?? 0;
    if (disabled || !e.isPrimary || e.button !== 0 || width <= 0) return;
    (e.currentTarget.parentElement as HTMLElement).focus({ preventScroll: true });
    e.currentTarget.setPointerCapture(e.pointerId);
    drag.current = { pointer: e.pointerId, x: e.clientX, value, width };
  };
  const onPointerMove = (e: PointerEvent<HTMLSpanElement>) => {
    const d = drag.current;
    if (!d || d.pointer !== e.pointerId) return;
    const candidate = fix(d.value + ((e.clientX - d.x) / d.width) * (max - min));
    if (candidate !== value) props.onChange(candidate);
  };
  const endDrag = () => {
    drag.current = null;
  };
  return (
    <div className="step-slider">
      <div className="step-slider-head">
        <span id={labelId}>{props.label}</span>
        <span className="num">{shown}</span>
      </div>
      {props.hint && <div className="hint">{props.hint}</div>}
      <div className="step-slider-row" dir="ltr">
        <button
          type="button"
          className="step-btn"
          title={t('common.decreaseStep')}
          aria-label={t('common.decreaseStep')}
          disabled={disabled || value <= min}
          onClick={() => props.onChange(fix(value - step))}
        >
          <Minus size={14} aria-hidden />
        </button>
        <div
          className="slider"
          role="slider"
          aria-labelledby={labelId}
          tabIndex={disabled ? -1 : 0}
          aria-valuemin={min}
          aria-valuemax={max}
          aria-valuenow={value}
          aria-valuetext={shown}
          aria-disabled={disabled || undefined}
          onKeyDown={onKey}
        >
          <div className="slider-track" ref={track} />
          <span
            className="slider-knob"
            style={{ '--at': percent / 100 } as CSSProperties}
            onPointerDown={onPointerDown}
            onPointerMove={onPointerMove}
            onPointerUp={endDrag}
            onPointerCancel={endDrag}
            onLostPointerCapture={endDrag}
          >
            <span className="slider-dot" />
          </span>
        </div>
        <button
          type="button"
          className="step-btn"
          title={t('common.increaseStep')}
          aria-label={t('common.increaseStep')}
          disabled={disabled || value >= max}
          onClick={() => props.onChange(fix(value + step))}
        >
          <Plus size={14} aria-hidden />
        </button>
      </div>
    </div>
  );
}

export function ColourField(props: {
  value: string | null;
  onChange: (value: string | null) => void;
  allowAuto?: boolean;
  /** The colour's name, for a field outside a field row. */
  ariaLabel?: string;
  disabled?: boolean;
}) {
  const t = useT();
  const labelledBy = useFieldLabel(props.ariaLabel);
  const disabled = props.disabled ?? false;
  const [edit, setEdit] = useState<string | null>(null);
  const [dialog, setDialog] = useState(false);
  const shown = props.value ?? '#ffffff';
  return (
    <div className="colour-field">
      {props.allowAuto && (
        <button
          type="button"
          className={`btn btn-sm ${props.value === null ? 'btn-primary' : 'btn-default'}`}
          disabled={disabled}
          onClick={() => props.onChange(props.value === null ? '#ffffff' : null)}
        >
          {t('common.auto')}
        </button>
      )}
      <button
        type="button"
        className="swatch"
        title={t('common.pickColour')}
        aria-label={t('common.pickColour')}
        disabled={disabled || props.value === null}
        style={{ background: shown }}
        onClick={() => setDialog(true)}
      />
      <input
        className="input colour-text"
        dir="ltr"
        aria-label={props.ariaLabel ?? (labelledBy ? undefined : t('common.colourCode'))}
        aria-labelledby={labelledBy}
        disabled={disabled || props.value === null}
        value={props.value === null ? 'sampled' : (edit ?? shown)}
        onChange={(e) => {
          setEdit(e.target.value);
          const colour = parseHexColour(e.target.value);
          if (colour) props.onChange(colour);
        }}
        onBlur={() => setEdit(null)}
      />
      {dialog && !disabled && props.value !== null && (
        <ColourDialog value={props.value} onChange={props.onChange} onClose={() => setDialog(false)} />
      )}
    </div>
  );
}

export function StatTile(props: { label: ReactNode; value: ReactNode; hint?: ReactNode; emphasis?: boolean }) {
  return (
    <div className={`stat-tile${props.emphasis ? ' emphasis' : ''}`}>
      <div className="stat-label">{props.label}</div>
      <div className="stat-value">{props.value}</div>
      {props.hint && <div className="hint">{props.hint}</div>}
    </div>
  );
}

export function Notice(props: { kind?: 'info' | 'warn'; children: ReactNode }) {
  const warn = props.kind === 'warn';
  return (
    <div className={`notice${warn ? ' notice-warn' : ''}`}>
      {warn ? <TriangleAlert size={16} aria-hidden /> : <Info size={16} aria-hidden />}
      <div>{props.children}</div>
    </div>
  );
}

export function ProgressBar(props: { done: number; total: number; label?: ReactNode }) {
  const t = useT();
  const percent = props.total > 0 ? Math.round((props.done / props.total) * 100) : 0;
  return (
    <div className="progress">
      <div className="progress-head">
        <span>{props.label ?? t('common.working')}</span>
        <span className="num" dir="ltr">
          {props.done} / {props.total}
        </span>
      </div>
      <div className="progress-track">
        <div className="progress-fill" style={{ width: `${percent}%` }} />
      </div>
    </div>
  );
}

export function EmptyState(props: { icon?: ReactNode; title: ReactNode; hint?: ReactNode; action?: ReactNode }) {
  return (
    <div className="empty-state">
      {props.icon && <div className="empty-icon">{props.icon}</div>}
      <div className="empty-title">{props.title}</div>
      {props.hint && <div className="hint">{props.hint}</div>}
      {props.action}
    </div>
  );
}

/** Whether keys typed at `target` belong to a field rather than to the view. */
export function isTypingTarget(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target.isContentEditable) return true;
  if (target instanceof HTMLTextAreaElement || target instanceof HTMLSelectElement) return true;
  if (target instanceof HTMLInputElement) return !['checkbox', 'radio', 'button', 'submit', 'range', 'color'].includes(target.type);
  return false;
}
