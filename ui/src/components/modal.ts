// Keyboard behaviour shared by every overlay (side sheets, the jobs sheet, the
// confirmation and colour dialogs): opening moves the focus into the panel, Tab
// cycles inside it, everything behind it is inert, Escape closes the topmost open
// overlay, and closing gives the focus back to the element that opened it.
import { useEffect, useRef, type RefObject } from 'react';

interface OpenModal {
  panel: RefObject<HTMLElement | null>;
  onEscape: { current: () => void };
}

/** Open overlays, the topmost last. */
const openModals: OpenModal[] = [];

/** How many open overlays keep each element inert. */
const inertLocks = new Map<Element, number>();

const tabbableSelector = [
  'a[href]',
  'button:not([disabled])',
  'input:not([disabled]):not([type="hidden"])',
  'select:not([disabled])',
  'textarea:not([disabled])',
  'summary',
  '[tabindex]:not([tabindex="-1"])',
].join(',');

/** The elements of `root` that Tab visits, in document order. */
export function tabbables(root: ParentNode): HTMLElement[] {
  return [...root.querySelectorAll<HTMLElement>(tabbableSelector)].filter((el) => {
    if (el.closest('[inert]')) return false;
    if (el.tagName === 'SUMMARY' && el.parentElement?.tagName !== 'DETAILS') return false;
    // A control inside a closed <details> (other than its summary) is skipped.
    const details = el.parentElement?.closest('details');
    if (details && !details.open && el.tagName !== 'SUMMARY') return false;
    return el.getClientRects().length > 0;
  });
}

/** Moves the focus to the next or previous tabbable of `panel`, wrapping at both ends. */
export function cycleFocus(panel: HTMLElement, backwards: boolean): void {
  const list = tabbables(panel);
  if (list.length === 0) {
    panel.focus();
    return;
  }
  const at = list.indexOf(document.activeElement as HTMLElement);
  const next = backwards ? (at <= 0 ? list.length - 1 : at - 1) : at < 0 || at === list.length - 1 ? 0 : at + 1;
  list[next].focus();
}

function lockInert(element: Element): void {
  const count = inertLocks.get(element) ?? 0;
  inertLocks.set(element, count + 1);
  if (count === 0) element.setAttribute('inert', '');
}

function unlockInert(element: Element): void {
  const count = inertLocks.get(element) ?? 0;
  if (count <= 1) {
    inertLocks.delete(element);
    element.removeAttribute('inert');
  } else {
    inertLocks.set(element, count - 1);
  }
}

// Toasts float above every overlay and stay usable.
const keptLive = (element: Element) => element.classList.contains('toast-column');

/** Makes everything but `layer` (and its ancestors) inert; answers the elements locked. */
function makeRestInert(layer: Element): Element[] {
  const locked: Element[] = [];
  for (let node: Element | null = layer; node && node !== document.body; node = node.parentElement) {
    const parent: Element | null = node.parentElement;
    if (!parent) break;
    for (const sibling of Array.from(parent.children) as Element[]) {
      if (sibling === node || keptLive(sibling) || sibling.tagName === 'SCRIPT') continue;
      lockInert(sibling);
      locked.push(sibling);
    }
  }
  return locked;
}

function onKeyDown(e: KeyboardEvent): void {
  const top = openModals[openModals.length - 1];
  const panel = top?.panel.current;
  if (!top || !panel) return;
  if (e.key === 'Escape') {
    if (e.defaultPrevented) return;
    e.preventDefault();
    e.stopImmediatePropagation();
    top.onEscape.current();
  } else if (e.key === 'Tab') {
    e.preventDefault();
    cycleFocus(panel, e.shiftKey);
  }
}

let keysInstalled = false;

/**
 * Makes `panel` modal while `open`: `onEscape` runs when Escape is pressed and this
 * overlay is the topmost open one. The panel needs tabIndex -1 so it can hold the
 * focus when it has no control.
 */
export function useModal(open: boolean, panel: RefObject<HTMLElement | null>, onEscape: () => void): void {
  const escape = useRef(onEscape);
  escape.current = onEscape;
  useEffect(() => {
    if (!open) return;
    if (!keysInstalled) {
      window.addEventListener('keydown', onKeyDown);
      keysInstalled = true;
    }
    const opener = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const entry: OpenModal = { panel, onEscape: escape };
    openModals.push(entry);
    const element = panel.current;
    const layer = element?.parentElement ?? element;
    const locked = layer ? makeRestInert(layer) : [];
    if (element && !element.contains(document.activeElement)) element.focus({ preventScroll: true });
    return () => {
      const at = openModals.indexOf(entry);
      if (at >= 0) openModals.splice(at, 1);
      for (const el of locked) unlockInert(el);
      // Back to the opener when it is still there and usable; the focus guard
      // handles an opener that went away.
      const focusIsLost = !document.activeElement || document.activeElement === document.body || element?.contains(document.activeElement);
      if (focusIsLost && opener && opener.isConnected && !opener.closest('[inert]')) opener.focus({ preventScroll: true });
    };
  }, [open, panel]);
}

/** The topmost open overlay's panel, or null. */
export function topmostModalPanel(): HTMLElement | null {
  return openModals[openModals.length - 1]?.panel.current ?? null;
}

// The focus guard: when the focused control leaves the page (a row deleted, a
// confirmation answered, a screen replaced), the focus goes to the nearest control
// that is still there instead of dropping to the page body.
let lastFocused: HTMLElement | null = null;
let lastAncestors: Element[] = [];

function rememberFocus(e: FocusEvent): void {
  const target = e.target;
  if (!(target instanceof HTMLElement) || target === document.body) return;
  lastFocused = target;
  lastAncestors = [];
  for (let node = target.parentElement; node && node !== document.body; node = node.parentElement) lastAncestors.push(node);
}

/** The control to focus once `lost` is gone, looking outward from where it was. */
export function focusFallback(ancestors: readonly Element[]): HTMLElement | null {
  const scope = topmostModalPanel();
  for (const ancestor of ancestors) {
    if (!ancestor.isConnected) continue;
    if (scope && !scope.contains(ancestor)) break;
    const inside = tabbables(ancestor);
    if (inside.length > 0) return inside[0];
  }
  if (scope) return tabbables(scope)[0] ?? scope;
  const root = document.getElementById('root');
  return root ? (tabbables(root)[0] ?? null) : null;
}

// A pressed button that turns disabled (busy, or its job done) drops the focus to
// the page body. The focus goes to the nearest control beside it instead, and comes
// back to the button when it is enabled again while the focus is still parked there.
let parked: { button: HTMLElement; at: HTMLElement } | null = null;

const isDisabled = (el: HTMLElement) => el.matches(':disabled');

/** The control nearest to `lost` among its ancestors' controls: the next one after it, else the last before it. */
export function focusBeside(lost: HTMLElement, ancestors: readonly Element[]): HTMLElement | null {
  const scope = topmostModalPanel();
  for (const ancestor of ancestors) {
    if (!ancestor.isConnected) continue;
    if (scope && !scope.contains(ancestor)) break;
    const inside = tabbables(ancestor).filter((el) => el !== lost);
    if (inside.length === 0) continue;
    const after = inside.find((el) => lost.compareDocumentPosition(el) & Node.DOCUMENT_POSITION_FOLLOWING);
    return after ?? inside[inside.length - 1];
  }
  return null;
}

function restoreLostFocus(): void {
  if (parked) {
    const { button, at } = parked;
    if (!button.isConnected || !at.isConnected || document.activeElement !== at) parked = null;
    else if (!isDisabled(button)) {
      parked = null;
      button.focus({ preventScroll: true });
      return;
    }
  }
  const active = document.activeElement;
  if (active && active !== document.body && !(active === lastFocused && isDisabled(lastFocused))) return;
  if (!lastFocused) return;
  if (lastFocused.isConnected) {
    if (!isDisabled(lastFocused)) return;
    const button = lastFocused;
    const target = focusBeside(button, lastAncestors);
    if (!target) return;
    target.focus({ preventScroll: true });
    parked = { button, at: target };
    return;
  }
  const target = focusFallback(lastAncestors);
  lastFocused = null;
  target?.focus({ preventScroll: true });
}

/** Starts the focus guard once for the page. */
export function installFocusGuard(root: HTMLElement): void {
  document.addEventListener('focusin', rememberFocus);
  new MutationObserver(() => queueMicrotask(restoreLostFocus)).observe(root, {
    childList: true,
    subtree: true,
    attributes: true,
    attributeFilter: ['disabled'],
  });
}
