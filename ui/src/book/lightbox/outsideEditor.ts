// Handing a page's artwork to the outside image editor and picking up the
// saved file: the page is watched with the art stamp it had when opened, and
// the first different, non-empty stamp has the page re-read its artwork.

export const editPollMs = 1500;

export interface EditWatchPorts {
  /** The page's current art stamp ("" when it cannot be read). */
  stamp: (pageId: string) => Promise<string>;
  /** Re-reads the page's artwork and hands the document on. */
  refresh: (pageId: string) => Promise<void>;
  /** Called once the edit has been picked up. */
  pickedUp: (pageId: string) => void;
  /** Called whenever the watched page changes (started, picked up or stopped). */
  changed?: (pageId: string | null) => void;
}

/** The stamp reply as text: anything but a string counts as no stamp. */
export function stampText(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

/** One watch at a time: starting another replaces it. */
export class EditWatch {
  private watched: { pageId: string; stamp: string } | null = null;
  private timer: ReturnType<typeof setInterval> | null = null;
  private checking = false;

  constructor(private readonly ports: EditWatchPorts) {}

  get pageId(): string | null {
    return this.watched?.pageId ?? null;
  }

  start(pageId: string, stamp: string): void {
    this.clearTimer();
    this.watched = { pageId, stamp };
    this.timer = setInterval(() => void this.check(), editPollMs);
    this.ports.changed?.(pageId);
  }

  stop(): void {
    const had = this.watched !== null;
    this.clearTimer();
    this.watched = null;
    if (had) this.ports.changed?.(null);
  }

  /** One poll. Failures are silent and leave the watch running. */
  async check(): Promise<void> {
    const watched = this.watched;
    if (!watched || this.checking) return;
    this.checking = true;
    try {
      const now = await this.ports.stamp(watched.pageId);
      if (this.watched !== watched || now === '' || now === watched.stamp) return;
      await this.ports.refresh(watched.pageId);
      if (this.watched !== watched) return;
      this.stop();
      this.ports.pickedUp(watched.pageId);
    } catch {
      // The file may be half written or the book busy: the next poll tries again.
    } finally {
      this.checking = false;
    }
  }

  private clearTimer(): void {
    if (this.timer !== null) clearInterval(this.timer);
    this.timer = null;
  }
}

export interface OpenForEditingPorts {
  artPath: (pageId: string) => Promise<string | null>;
  stamp: (pageId: string) => Promise<string>;
  open: (path: string) => Promise<void>;
}

/** Asks the page's file and stamp, opens the file, then watches the page. */
export async function openForEditing(ports: OpenForEditingPorts, watch: EditWatch, pageId: string): Promise<void> {
  const path = await ports.artPath(pageId);
  if (!path) throw new Error('This page has no artwork file to edit');
  const stamp = await ports.stamp(pageId);
  await ports.open(path);
  watch.start(pageId, stamp);
}
