// The one control that composes a prompt on demand and copies it for a chat app.
import { useEffect, useRef, useState } from 'react';
import { Check, Copy } from 'lucide-react';
import { useT } from '../i18n/language';
import { errorText } from '../api/client';
import { copyText } from '../lib/files';
import { useToast } from './toast';
import { Button, type ButtonVariant } from './controls';

export const copiedMs = 1400;

export function PromptCopyButton(props: {
  getText: () => Promise<string>;
  label?: string | null;
  title?: string;
  appearance?: 'button' | 'hover' | 'link';
  variant?: ButtonVariant;
  size?: 'sm' | 'md';
  disabled?: boolean;
  emptyMessage?: string;
  onDone?: (how: 'copy') => void;
}) {
  const t = useT();
  const toast = useToast();
  const [busy, setBusy] = useState(false);
  const [copied, setCopied] = useState(false);
  // A ref, not the state, guards against a second press before the next drawing.
  const running = useRef(false);
  const timer = useRef<number | undefined>(undefined);
  useEffect(() => () => window.clearTimeout(timer.current), []);

  const press = async () => {
    if (running.current || props.disabled) return;
    running.current = true;
    setBusy(true);
    try {
      const text = String((await props.getText()) ?? '').trim();
      if (text === '') {
        toast.error(props.emptyMessage ?? t('prompt.empty'));
        return;
      }
      await copyText(text);
      setCopied(true);
      window.clearTimeout(timer.current);
      timer.current = window.setTimeout(() => setCopied(false), copiedMs);
      toast.ok(t('prompt.copied'));
      props.onDone?.('copy');
    } catch (e) {
      toast.error(errorText(e));
    } finally {
      running.current = false;
      setBusy(false);
    }
  };

  const label = props.label === undefined ? t('prompt.label') : props.label;
  const icon = copied ? <Check size={14} aria-hidden /> : <Copy size={14} aria-hidden />;
  const appearance = props.appearance ?? 'button';
  if (appearance === 'button')
    return (
      <Button
        size={props.size ?? 'sm'}
        variant={copied ? 'default' : (props.variant ?? 'default')}
        busy={busy}
        disabled={props.disabled}
        title={props.title}
        ariaLabel={label ? undefined : props.title}
        className={`prompt-copy${copied ? ' copied' : ''}`}
        onClick={() => void press()}
      >
        {!busy && icon}
        {label && <span className={copied ? 'green' : undefined}>{label}</span>}
      </Button>
    );
  return (
    <button
      type="button"
      className={
        appearance === 'hover' ? `icon-btn prompt-copy-hover${copied ? ' copied' : ''}` : `link prompt-copy-link${copied ? ' green' : ''}`
      }
      disabled={busy || props.disabled}
      title={props.title}
      aria-label={appearance === 'hover' ? (props.title ?? t('prompt.label')) : undefined}
      onClick={() => void press()}
    >
      {icon}
      {appearance === 'link' && label}
    </button>
  );
}
