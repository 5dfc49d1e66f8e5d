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
  /** Called whenever the watched pages change (one started, picked up or stopped). */
  changed?: (pageIds: readonly string[]) => void;
}

/** The stamp reply as text: anything but a string counts as no stamp. */
export function stampText(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

/**
 * The watched pages, each with the stamp it had when opened. The lightbox watches
 * one page at a time (starting another replaces it); the Designs tab watches
 * every page it handed out (`many`).
 */
export class EditWatch {
  private readonly watched = new Map<string, { stamp: string }>();
  private timer: ReturnType<typeof setInterval> | null = null;
  private checking = false;

  constructor(
    private readonly ports: EditWatchPorts,
    private readonly many = false,
  ) {}

  /** The first watched page, or null. */
  get pageId(): string | null {
    return this.pageIds[0] ?? null;
  }

  get pageIds(): string[] {
    return [...this.watched.keys()];
  }

  start(pageId: string, stamp: string): void {
    if (!this.many) this.watched.clear();
    this.watched.set(pageId, { stamp });
    if (this.timer === null) this.timer = setInterval(() => void this.check(), editPollMs);
    this.ports.changed?.(this.pageIds);
  }

  /** Ends the watch of `pageId`, or of every page. */
  stop(pageId?: string): void {
    const had = pageId === undefined ? this.watched.size > 0 : this.watched.has(pageId);
    if (pageId === undefined) this.watched.clear();
    else this.watched.delete(pageId);
    if (this.watched.size === 0) this.clearTimer();
    if (had) this.ports.changed?.(this.pageIds);
  }

  /** One poll of every watched page. Failures are silent and leave the watch running. */
  async check(): Promise<void> {
    if (this.checking) return;
    this.checking = true;
    try {
      for (const [pageId, watched] of [...this.watched]) await this.checkOne(pageId, watched);
    } finally {
      this.checking = false;
    }
  }

  private async checkOne(pageId: string, watched: { stamp: string }): Promise<void> {
    try {
      const now = await this.ports.stamp(pageId);
      if (this.watched.get(pageId) !== watched || now === '' || now === watched.stamp) return;
      await this.ports.refresh(pageId);
      if (this.watched.get(pageId) !== watched) return;
      this.stop(pageId);
      this.ports.pickedUp(pageId);
    } catch {
      // The file may be half written or the book busy: the next poll tries again.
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
