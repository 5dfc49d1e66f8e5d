// The modal dialog of the font pickers: above any sheet it was opened from, with
// its own back step and close label. Escape closes only this dialog and Tab wraps
// inside it. In the touch layout it fills the screen or sits across the bottom.
import { useRef, type ReactNode } from 'react';
import { X } from 'lucide-react';
import { useBackStep } from '../components/backStack';
import { useModal } from '../components/modal';

export function FontDialog(props: {
  open: boolean;
  title: string;
  description?: ReactNode;
  closeLabel: string;
  backStep: string;
  onClose: () => void;
  touch: 'full' | 'bottom';
  footer?: ReactNode;
  children?: ReactNode;
}) {
  const panel = useRef<HTMLDivElement>(null);
  useBackStep(props.open ? props.backStep : null, props.onClose);
  useModal(props.open, panel, props.onClose);
  if (!props.open) return null;
  return (
    <div className="dialog-layer font-dialog-layer" data-touch={props.touch}>
      <button type="button" className="sheet-backdrop" aria-label={props.closeLabel} tabIndex={-1} onClick={props.onClose} />
      <div ref={panel} tabIndex={-1} className="dialog-panel font-dialog" role="dialog" aria-modal="true" aria-label={props.title}>
        <header className="sheet-header">
          <div>
            <h2 className="sheet-title">{props.title}</h2>
            {props.description && <p className="hint">{props.description}</p>}
          </div>
          <button type="button" className="icon-btn" aria-label={props.closeLabel} title={props.closeLabel} onClick={props.onClose}>
            <X size={16} />
          </button>
        </header>
        <div className="font-dialog-body">{props.children}</div>
        {props.footer && <footer className="font-dialog-footer">{props.footer}</footer>}
      </div>
    </div>
  );
}
