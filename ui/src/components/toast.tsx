// The toast service: short notices at the bottom of the window on the end side.
import { createContext, useCallback, useContext, useLayoutEffect, useMemo, useRef, useState, type ReactNode, type RefObject } from 'react';
import { Check, Copy, Info, TriangleAlert, X } from 'lucide-react';
import { useT } from '../i18n/language';
import { withoutIsolates } from '../i18n/translate';
import { copyText } from '../lib/files';

export type ToastKind = 'ok' | 'warn' | 'error';
export interface ToastAction {
  label: string;
  run: () => void;
}
export interface ToastOptions {
  persistent?: boolean;
  copyable?: boolean;
}
export interface Toast extends ToastOptions {
  id: number;
  kind: ToastKind;
  text: string;
  action?: ToastAction;
}
export interface ToastService {
  ok(text: string, action?: ToastAction): void;
  warn(text: string, options?: ToastOptions): void;
  error(text: string, options?: ToastOptions): void;
}

export const shortToastMs = 3200;
export const longToastMs = 9000;

/** The text "Copy error" copies: the toast's words without the marks that set its names apart, which would travel into a mail or a search box. */
export const copiedError = (toast: Pick<Toast, 'text'>) => withoutIsolates(toast.text);

/** How long a toast stays, or null when it stays until dismissed. */
export function toastLifetime(toast: Pick<Toast, 'kind' | 'action' | 'persistent'>): number | null {
  if (toast.persistent) return null;
  return toast.kind !== 'ok' || toast.action ? longToastMs : shortToastMs;
}

const ToastContext = createContext<ToastService | null>(null);

export function ToastProvider({ children }: { children: ReactNode }) {
  const [toasts, setToasts] = useState<Toast[]>([]);
  const nextId = useRef(1);
  const remove = useCallback((id: number) => setToasts((list) => list.filter((t) => t.id !== id)), []);
  const add = useCallback(
    (toast: Omit<Toast, 'id'>) => {
      const id = nextId.current++;
      setToasts((list) => [...list, { ...toast, id }]);
      const lifetime = toastLifetime(toast);
      if (lifetime !== null) setTimeout(() => remove(id), lifetime);
    },
    [remove],
  );
  const service = useMemo<ToastService>(
    () => ({
      ok: (text, action) => add({ kind: 'ok', text, action }),
      warn: (text, options) => add({ kind: 'warn', text, ...options }),
      error: (text, options) => add({ kind: 'error', text, ...options }),
    }),
    [add],
  );
  return (
    <ToastContext.Provider value={service}>
      {children}
      <ToastColumn toasts={toasts} remove={remove} service={service} />
    </ToastContext.Provider>
  );
}

/** The custom property that holds how far up from the window's bottom the toasts reach. */
export const toastClearanceProperty = '--toast-clearance';

/**
 * While toasts are shown, how far they reach up from the window's bottom is kept in
 * `--toast-clearance` on the document, so that the scrolling areas can be scrolled past them and
 * scroll a control the focus moves to above them: a lasting toast then covers no work for good.
 */
function useToastClearance(column: RefObject<HTMLDivElement | null>, shown: boolean) {
  useLayoutEffect(() => {
    const el = column.current;
    const root = document.documentElement;
    if (!shown || !el) return;
    const fit = () => {
      const top = el.getBoundingClientRect().top;
      root.style.setProperty(toastClearanceProperty, `${Math.max(0, Math.round(window.innerHeight - top))}px`);
    };
    fit();
    const observer = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(fit);
    observer?.observe(el);
    window.addEventListener('resize', fit);
    return () => {
      observer?.disconnect();
      window.removeEventListener('resize', fit);
      root.style.removeProperty(toastClearanceProperty);
    };
  }, [column, shown]);
}

function ToastColumn({ toasts, remove, service }: { toasts: Toast[]; remove: (id: number) => void; service: ToastService }) {
  const t = useT();
  const column = useRef<HTMLDivElement>(null);
  useToastClearance(column, toasts.length > 0);
  if (toasts.length === 0) return null;
  return (
    <div ref={column} className="toast-column" role="region" aria-live="polite">
      {toasts.map((toast) => (
        <div key={toast.id} className={`toast toast-${toast.kind}`} role={toast.kind === 'error' ? 'alert' : 'status'}>
          <span className="toast-icon" aria-hidden>
            {toast.kind === 'ok' ? <Check size={16} /> : toast.kind === 'warn' ? <TriangleAlert size={16} /> : <Info size={16} />}
          </span>
          <span className="toast-text">{toast.text}</span>
          {toast.action && (
            <button
              type="button"
              className="toast-action"
              onClick={() => {
                remove(toast.id);
                toast.action!.run();
              }}
            >
              {toast.action.label}
            </button>
          )}
          {toast.copyable && (
            <button
              type="button"
              className="toast-button"
              title={t('toast.copyError')}
              aria-label={t('toast.copyError')}
              onClick={() =>
                copyText(copiedError(toast)).then(
                  () => service.ok(t('toast.errorCopied')),
                  () => service.error(t('toast.couldNotCopyError')),
                )
              }
            >
              <Copy size={14} />
            </button>
          )}
          <button type="button" className="toast-button" aria-label={t('toast.dismiss')} onClick={() => remove(toast.id)}>
            <X size={14} />
          </button>
        </div>
      ))}
    </div>
  );
}

export function useToast(): ToastService {
  const service = useContext(ToastContext);
  if (!service) throw new Error('useToast outside ToastProvider');
  return service;
}
