// Modal overlays: the side sheet and the confirmation dialog.
import { useEffect, useRef, type ReactNode } from 'react';
import { X } from 'lucide-react';
import { useT } from '../i18n/language';
import { registerBackStep } from './backStack';
import { closingDelay } from './closingDelay';
import { Button } from './controls';

/** True when `layer` is the last open sheet layer of the document. */
export function isTopmostOpenLayer(layer: Element | null): boolean {
  if (!layer) return false;
  const open = document.querySelectorAll('.sheet-layer[data-state="open"]');
  return open.length > 0 && open[open.length - 1] === layer;
}

/** Closes on Escape when `layer` is the topmost open sheet, consuming the key. */
export function useTopmostEscape(open: boolean, layer: { current: Element | null }, onClose: () => void): void {
  const latest = useRef(onClose);
  latest.current = onClose;
  useEffect(() => {
    if (!open) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape' || e.defaultPrevented || !isTopmostOpenLayer(layer.current)) return;
      e.preventDefault();
      e.stopImmediatePropagation();
      latest.current();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [open, layer]);
}

export function Sheet(props: {
  open: boolean;
  title: string;
  description?: ReactNode;
  onClose: () => void;
  footer?: ReactNode;
  side?: 'right' | 'bottom' | 'full';
  preview?: ReactNode;
  children?: ReactNode;
}) {
  const t = useT();
  const side = props.side ?? 'right';
  const layer = useRef<HTMLDivElement>(null);
  const drawn = closingDelay(props.open);
  registerBackStep(props.open ? 'sheet' : null, props.onClose);
  useTopmostEscape(props.open, layer, props.onClose);
  if (!drawn) return null;
  return (
    <div
      ref={layer}
      className="sheet-layer"
      data-state={props.open ? 'open' : 'closed'}
      data-side={side}
      aria-hidden={!props.open || undefined}
    >
      <button type="button" className="sheet-backdrop" aria-label={t('common.close')} tabIndex={-1} onClick={props.onClose} />
      <div className={`sheet-panel sheet-${side}`} role="dialog" aria-modal="true" aria-label={props.title}>
        {side === 'bottom' && <div className="grab-bar" aria-hidden />}
        <header className="sheet-header">
          <div>
            <h2 className="sheet-title">{props.title}</h2>
            {props.description && <p className="hint">{props.description}</p>}
          </div>
          <button
            type="button"
            className="icon-btn"
            aria-label={t('common.closeNamed', { title: props.title })}
            title={t('common.closeNamed', { title: props.title })}
            onClick={props.onClose}
          >
            <X size={16} />
          </button>
        </header>
        {props.preview && <div className="sheet-preview">{props.preview}</div>}
        <div className="sheet-body">{props.children}</div>
        {props.footer && <footer className="sheet-footer">{props.footer}</footer>}
      </div>
    </div>
  );
}

export function ConfirmDialog(props: {
  open: boolean;
  title: string;
  confirmLabel: string;
  onConfirm: () => void;
  onCancel: () => void;
  danger?: boolean;
  children?: ReactNode;
}) {
  const t = useT();
  const cancel = useRef(props.onCancel);
  cancel.current = props.onCancel;
  registerBackStep(props.open ? 'confirm' : null, props.onCancel);
  useEffect(() => {
    if (!props.open) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape') return;
      e.preventDefault();
      e.stopImmediatePropagation();
      cancel.current();
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [props.open]);
  if (!props.open) return null;
  return (
    <div className="dialog-layer">
      <button type="button" className="sheet-backdrop" aria-label={t('common.cancel')} tabIndex={-1} onClick={props.onCancel} />
      <div className="dialog-panel" role="alertdialog" aria-modal="true" aria-label={props.title}>
        <h2 className="sheet-title">{props.title}</h2>
        <div className="dialog-body">{props.children}</div>
        <footer className="sheet-footer">
          <Button variant="ghost" onClick={props.onCancel}>
            {t('common.cancel')}
          </Button>
          <Button variant={props.danger ? 'danger' : 'primary'} onClick={props.onConfirm}>
            {props.confirmLabel}
          </Button>
        </footer>
      </div>
    </div>
  );
}
