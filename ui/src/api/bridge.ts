// The shell bridge: the page's only way to the back end (window.folvyn, put in
// place by the desktop window or the test host before any page script runs).

import { noteBookStep } from './bookSteps';
import type { EventName, EventTable } from './generated/events';

export type DialogFilter = { name: string; extensions: string[] };
export type OpenDialogOptions = {
  title?: string;
  multiple?: boolean;
  directory?: boolean;
  defaultPath?: string;
  filters?: DialogFilter[];
};
export type SaveDialogOptions = { title?: string; defaultPath?: string; filters?: DialogFilter[] };

export interface FolvynBridge {
  invoke(name: string, args?: object | Uint8Array): Promise<unknown>;
  /** The step a command made in a book, by the value it answered (./bookSteps.ts). */
  stepOf?(value: unknown): unknown;
  listen(event: string, handler: (payload: unknown, event: string) => void): () => void;
  assetUrl(absolutePath: string): string;
  dialog: {
    open(options?: OpenDialogOptions): Promise<string | string[] | null>;
    save(options?: SaveDialogOptions): Promise<string | null>;
    folder(options?: { title?: string; defaultPath?: string }): Promise<string | null>;
  };
  opener: {
    openUrl(url: string): Promise<void>;
    openPath(path: string): Promise<void>;
    revealItemInDir(path: string): Promise<void>;
  };
}

declare global {
  interface Window {
    folvyn?: FolvynBridge;
  }
}

const missing = 'the desktop bridge is not available in this page';

export function bridge(): FolvynBridge {
  const b = typeof window === 'undefined' ? undefined : window.folvyn;
  if (!b) throw new Error(missing);
  return b;
}

/**
 * Sends a command; an absent argument object is sent as {}. Rejects with the back end's sentence. The step
 * the command made in a book, if any, is kept for the book in its answer (./bookSteps.ts).
 */
export function invoke<T = unknown>(command: string, args?: object): Promise<T> {
  try {
    const b = bridge();
    return b.invoke(command, args ?? {}).then((value) => {
      if (b.stepOf) noteBookStep(value, b.stepOf(value));
      return value as T;
    });
  } catch (error) {
    return Promise.reject(error);
  }
}

/**
 * Subscribes to a back-end event, its payload typed by the back end's event table
 * (./generated/events.ts); resolves with the unsubscribe operation.
 */
export async function listenEvent<E extends EventName>(name: E, handler: (payload: EventTable[E]) => void): Promise<() => void> {
  return bridge().listen(name, (payload) => handler(payload as EventTable[E]));
}

type Handler<E extends EventName> = (payload: EventTable[E]) => void;

/** A research-agent tool call: sent running (empty outcome), then finished; once when it was not carried out. */
export const listenAgentStep = (handler: Handler<'agent-step'>) => listenEvent('agent-step', handler);
export const listenBookAgentStep = (handler: Handler<'book-agent-step'>) => listenEvent('book-agent-step', handler);
export const listenBookAgentNote = (handler: Handler<'book-agent-note'>) => listenEvent('book-agent-note', handler);
export const listenBookAgentSpend = (handler: Handler<'book-agent-spend'>) => listenEvent('book-agent-spend', handler);
