// Modal overlays: the side sheet and the confirmation dialog.
import { useEffect, useRef, useState, type ReactNode, type RefObject } from 'react';
import { X } from 'lucide-react';
import { useT } from '../i18n/language';
import { useBackStep } from './backStack';
import { useClosingDelay } from './closingDelay';
import { Button } from './controls';
import { tabbables, useModal } from './modal';

/**
 * Whether `element` scrolls while holding no control of its own: such a body is made a tab stop,
 * so the keyboard can scroll it (text-only sheets such as a list of abilities).
 */
function useScrollsWithoutControls(element: RefObject<HTMLElement | null>, shown: boolean): boolean {
  const [scrolls, setScrolls] = useState(false);
  useEffect(() => {
    const el = element.current;
    if (!shown || !el) return;
    const measure = () => setScrolls(el.scrollHeight > el.clientHeight + 1 && tabbables(el).length === 0);
    measure();
    const resize = new ResizeObserver(measure);
    resize.observe(el);
    const changes = new MutationObserver(measure);
    changes.observe(el, { childList: true, subtree: true });
    return () => {
      resize.disconnect();
      changes.disconnect();
    };
  }, [element, shown]);
  return scrolls;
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
  const panel = useRef<HTMLDivElement>(null);
  const body = useRef<HTMLDivElement>(null);
  const drawn = useClosingDelay(props.open);
  const scrolls = useScrollsWithoutControls(body, drawn);
  useBackStep(props.open ? 'sheet' : null, props.onClose);
  useModal(props.open, panel, props.onClose);
  if (!drawn) return null;
  return (
    <div className="sheet-layer" data-state={props.open ? 'open' : 'closed'} data-side={side} aria-hidden={!props.open || undefined}>
      <button type="button" className="sheet-backdrop" aria-label={t('common.close')} tabIndex={-1} onClick={props.onClose} />
      <div ref={panel} tabIndex={-1} className={`sheet-panel sheet-${side}`} role="dialog" aria-modal="true" aria-label={props.title}>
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
        <div
          ref={body}
          className="sheet-body"
          tabIndex={scrolls ? 0 : undefined}
          role={scrolls ? 'region' : undefined}
          aria-label={scrolls ? props.title : undefined}
        >
          {props.children}
        </div>
        {props.footer && <footer className="sheet-footer">{props.footer}</footer>}
      </div>
    </div>
  );
}

/** A question with its confirmation; without `onConfirm` it only tells, and its one button closes it. */
export function ConfirmDialog(props: {
  open: boolean;
  title: string;
  confirmLabel?: string;
  onConfirm?: () => void;
  onCancel: () => void;
  danger?: boolean;
  children?: ReactNode;
}) {
  const t = useT();
  const panel = useRef<HTMLDivElement>(null);
  useBackStep(props.open ? 'confirm' : null, props.onCancel);
  useModal(props.open, panel, props.onCancel);
  if (!props.open) return null;
  return (
    <div className="dialog-layer">
      <button
        type="button"
        className="sheet-backdrop"
        aria-label={t(props.onConfirm ? 'common.cancel' : 'common.close')}
        tabIndex={-1}
        onClick={props.onCancel}
      />
      <div ref={panel} tabIndex={-1} className="dialog-panel" role="alertdialog" aria-modal="true" aria-label={props.title}>
        <h2 className="sheet-title">{props.title}</h2>
        <div className="dialog-body">{props.children}</div>
        <footer className="sheet-footer">
          {props.onConfirm ? (
            <>
              <Button variant="ghost" onClick={props.onCancel}>
                {t('common.cancel')}
              </Button>
              <Button variant={props.danger ? 'danger' : 'primary'} onClick={props.onConfirm}>
                {props.confirmLabel}
              </Button>
            </>
          ) : (
            <Button variant="primary" onClick={props.onCancel}>
              {t('common.close')}
            </Button>
          )}
        </footer>
      </div>
    </div>
  );
}
