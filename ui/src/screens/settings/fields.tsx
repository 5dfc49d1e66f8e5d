// Small controls of the settings screen: a text field that commits once, the
// model list button and a notice whose text can be copied.
import { useId, useRef, type ReactNode } from 'react';
import { Copy } from 'lucide-react';
import { Button, Notice } from '../../components/controls';
import { useToast } from '../../components/toast';
import { useT } from '../../i18n/language';
import { copyText } from '../../lib/files';

/**
 * A text setting: Enter commits, and so does leaving the field, unless Enter
 * already committed what it holds; typing again re-arms the commit on leaving.
 */
export function CommitText(props: {
  value: string;
  onChange: (value: string) => void;
  onCommit: () => void;
  commitOnBlur?: boolean;
  placeholder?: string;
  suggestions?: readonly string[];
  disabled?: boolean;
  ariaLabel?: string;
  dir?: 'ltr' | 'rtl' | 'auto';
}) {
  const listId = useId();
  const committed = useRef(false);
  const hasSuggestions = (props.suggestions?.length ?? 0) > 0;
  return (
    <>
      <input
        className="input"
        value={props.value}
        placeholder={props.placeholder}
        disabled={props.disabled}
        aria-label={props.ariaLabel}
        dir={props.dir}
        spellCheck={false}
        list={hasSuggestions ? listId : undefined}
        onChange={(e) => {
          committed.current = false;
          props.onChange(e.target.value);
        }}
        onKeyDown={(e) => {
          if (e.key !== 'Enter') return;
          committed.current = true;
          props.onCommit();
        }}
        onBlur={() => {
          if (props.commitOnBlur === false || committed.current) return;
          committed.current = true;
          props.onCommit();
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

export function LoadModelsButton(props: { loading: boolean; onClick: () => void }) {
  const t = useT();
  return (
    <Button variant="ghost" size="sm" title={t('settings.loadModelsTitle')} busy={props.loading} onClick={props.onClick}>
      {t('settings.loadModels')}
    </Button>
  );
}

/** A notice with a result text shown whole, selectable and copyable. */
export function ResultNotice(props: { ok: boolean; text: string; children?: ReactNode }) {
  const t = useT();
  const toast = useToast();
  return (
    <Notice kind={props.ok ? 'info' : 'warn'}>
      <div className="result-notice">
        <span className="selectable result-text">{props.text}</span>
        <button
          type="button"
          className="icon-btn"
          title={t('common.copy')}
          aria-label={t('common.copy')}
          onClick={() =>
            copyText(props.text).then(
              () => toast.ok(t('common.copied')),
              () => toast.error(t('common.couldNotCopy')),
            )
          }
        >
          <Copy size={14} aria-hidden />
        </button>
      </div>
      {props.children}
    </Notice>
  );
}
