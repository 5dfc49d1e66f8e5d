// The working copy of an open book. Edits write a copy-on-write draft (the parts
// they do not touch stay shared with the document before) and are saved whole
// 220 ms after the last one; a document a command of the back end answers is
// adopted as it is; undo and redo restore whole documents, 50 steps deep. A step
// is what one save or command changed: a save's is the user's edit, a command's
// or a job's the one it answered beside the book (../api/bookSteps.ts); an
// action that runs several commands (a bulk remove) is one undo entry of all
// their steps, which an Undo pressed while it runs stops and takes back whole once
// its command under way has answered (undo and redo wait meanwhile, and say so). A
// save names the saved document it was edited from, and an undo
// or redo the document its step led to, so that what the back end saved
// meanwhile (a job, the assistant) stays in the book. Every save, adoption,
// reload, flush, undo and redo runs on one chain, in the order asked.
import type { GeometryReport } from '../api/commands';
import { takeBookStep, type BookStep } from '../api/bookSteps';
import type { Project } from '../api/types';
import { summarizeSteps } from '../lib/summarizeChange';
import { edited } from './draft';

export const autosaveMs = 220;
export const undoDepth = 50;

export interface StoreBackend {
  load(id: string): Promise<Project>;
  /** Saves the edits that turned `base` into `project` into the book as it is stored now. */
  save(project: Project, base: Project | null): Promise<Project>;
  /** Puts `document` back, taking back only the step from `base` to it where the book changed since. */
  restore(id: string, document: Project, base: Project): Promise<Project>;
  geometry(id: string): Promise<GeometryReport>;
}

export interface StoreOptions {
  backend: StoreBackend;
  onError: (error: unknown) => void;
  /** An undo or redo could not bring back these pages: their pictures left the book folder since. */
  onNotBack?: (names: string[]) => void;
  /** An Undo stopped an action whose command is under way, and waits for it: the label of the action's entry ('' when none). */
  onStopping?: (label: string) => void;
  /**
   * The screen was left while the store still changed the book (an action ran on, an Undo stopped it, or
   * a toast's Undo was pressed later): called once none of that runs any more, so that a screen that
   * shows the book now can load it as they left it.
   */
  onEndedAfterClose?: () => void;
  setTimer?: (run: () => void, ms: number) => unknown;
  clearTimer?: (handle: unknown) => void;
}

/**
 * One undo entry: the steps of one edit, command or action, in the order they were made. Each is taken
 * back by restoring its `before` over the book with its `after` as the base, which keeps what others
 * saved since; the last one first.
 */
interface UndoEntry {
  label: string;
  steps: BookStep[];
  /** The action that made the entry; kept when it moves between the stacks. */
  action?: number;
}

/** An action's outcome: the mark of its undo entry (none when it changed nothing) and whether an Undo stopped it. */
export interface ActionDone {
  entry: number | null;
  stopped: boolean;
}

/** An action that runs: an Undo asks it to stop, and waits until it has ended. */
interface RunningAction {
  mark: number;
  /** Its answers are adopted one by one as they come (a long run of slow commands). */
  showing: boolean;
  recorded: boolean;
  stop: boolean;
  /** The command under way, until its answer is on the chain. */
  command: Promise<unknown> | null;
  done: Promise<unknown>;
}

/** The entry that takes back what undoing (or redoing) `steps` did. */
const reversed = (steps: BookStep[]): BookStep[] => steps.map(({ before, after }) => ({ before: after, after: before })).reverse();

/**
 * The names of the pages a restore of `before` over `after` should have brought into the list and did not
 * bring: a page whose picture left the book since is left out.
 */
export function missingPages(before: Project, after: Project, answer: Project): string[] {
  const ids = (doc: Project) => new Set((doc.pages ?? []).map((page) => page.id));
  const had = ids(after);
  const now = ids(answer);
  return (before.pages ?? []).filter((page) => !had.has(page.id) && !now.has(page.id)).map((page) => page.name);
}

export function deepCopy<T>(value: T): T {
  return structuredClone(value);
}

/** Stamps are UTC "YYYY-MM-DDTHH:MM:SSZ", in order as text; a missing one is never newer. */
const isNewer = (doc: Project, than: Project | null) =>
  typeof doc.updatedAt === 'string' && typeof than?.updatedAt === 'string' && doc.updatedAt > than.updatedAt;

export class BookDocumentStore {
  readonly id: string;
  project: Project | null = null;
  saved: Project | null = null;
  geometry: GeometryReport | null = null;
  revision = 0;
  saving = false;
  failed = false;
  /**
   * While the document on screen holds an edit that is not saved because its last save failed: that
   * failure (its sentence is the header's reason). Null once a save succeeds or the book is loaded again.
   */
  saveError: unknown = null;

  private pending: Project | null = null;
  // The on-screen document holds an edit whose save failed: a reload must not
  // replace it; the next edit, a flush and leaving the screen send it again.
  private unsent = false;
  private edits = 0;
  private chain: Promise<void> = Promise.resolve();
  private timer: unknown = null;
  private undoStack: UndoEntry[] = [];
  private redoStack: UndoEntry[] = [];
  private running: RunningAction[] = [];
  /** The Undos that stop actions, by the action's mark, until each has taken back what its action did. */
  private stops = new Map<number, Promise<void>>();
  private actions = 0;
  private listeners = new Set<() => void>();
  private version = 0;
  private closed = false;
  private readonly backend: StoreBackend;
  private readonly onError: (error: unknown) => void;
  private readonly onNotBack: (names: string[]) => void;
  private readonly onStopping: (label: string) => void;
  private readonly onEndedAfterClose: () => void;
  private readonly setTimer: (run: () => void, ms: number) => unknown;
  private readonly clearTimer: (handle: unknown) => void;

  constructor(id: string, options: StoreOptions) {
    this.id = id;
    this.backend = options.backend;
    this.onError = options.onError;
    this.onNotBack = options.onNotBack ?? (() => undefined);
    this.onStopping = options.onStopping ?? (() => undefined);
    this.onEndedAfterClose = options.onEndedAfterClose ?? (() => undefined);
    this.setTimer = options.setTimer ?? ((run, ms) => setTimeout(run, ms));
    this.clearTimer = options.clearTimer ?? ((handle) => clearTimeout(handle as ReturnType<typeof setTimeout>));
  }

  // While an Undo stops an action, neither Undo nor Redo is offered: what they would take back is known
  // only once the action has ended (the header says that it is stopping, `stopping`).
  get canUndo(): boolean {
    const { acting, entry } = this.nextUndo();
    return acting !== undefined || entry !== undefined;
  }
  /** Whether an Undo would stop an action that has recorded nothing yet: it then takes back no entry. */
  get undoStops(): boolean {
    const { acting, entry } = this.nextUndo();
    return acting !== undefined && entry === undefined;
  }
  get canRedo(): boolean {
    return this.stops.size === 0 && this.redoStack.length > 0;
  }
  /**
   * While an Undo stops an action, until it has taken back what that action did (and no other action runs
   * that a further Undo would stop): the label of that action's entry ('' when it has recorded nothing).
   * Null otherwise.
   */
  get stopping(): string | null {
    if (this.stops.size === 0 || this.running.some((action) => !action.stop)) return null;
    return this.undoStack.findLast((entry) => this.stops.has(entry.action ?? 0))?.label ?? '';
  }
  /** The label of the entry an Undo pressed now takes back: the top one, unless actions run (`nextUndo`). */
  get undoLabel(): string | null {
    return this.nextUndo().entry?.label ?? null;
  }
  get redoLabel(): string | null {
    return this.redoStack.at(-1)?.label ?? null;
  }
  /** Whether an edit waits for its save (the timer runs or a save step has not taken it yet). */
  get dirty(): boolean {
    return this.pending !== null;
  }

  // Both are bound, for useSyncExternalStore: the snapshot is a number that counts the changes.
  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };
  readonly snapshot = (): number => this.version;

  private changed(): void {
    this.version += 1;
    for (const listener of [...this.listeners]) listener();
  }

  /** Applies `change` to a draft of the document; the result is saved 220 ms after the last patch. */
  patch(change: (doc: Project) => void): void {
    if (!this.project) return;
    const next = edited(this.project, change);
    this.edits += 1;
    this.pending = next;
    this.project = next;
    this.unsent = false;
    this.stopTimer();
    this.timer = this.setTimer(() => {
      this.timer = null;
      void this.enqueue(() => this.saveStep());
    }, autosaveMs);
    this.changed();
  }

  /** Sends the edit that waits, or the one whose save failed, and completes when that save has run. */
  flush(): Promise<void> {
    this.stopTimer();
    return this.enqueue(() => this.saveStep(true));
  }

  /** Whether the document on screen holds an edit that is not saved because its save failed. */
  get unsaved(): boolean {
    return this.saveError !== null;
  }

  /** Sends pending edits, then adopts `doc`, the book as a command or job of the back end answered it (adopt). */
  replace(doc: Project): Promise<void> {
    return this.enqueue(async () => {
      const step = await this.adopt(doc);
      if (step) this.record([step]);
    });
  }

  /**
   * Runs an action that calls several commands (a bulk remove, prompts written page by page) as one undo
   * entry: `run` hands each command to `step`, whose answer's step joins the action's entry at once.
   * Steps with nothing saved between them become one. While actions run, their entries stay above what
   * else is recorded, and an Undo stops and takes back an action first (`nextUndo`). The last answer is
   * adopted when `run` ends (also when it fails part way), or with `showing` each as it comes. Once an
   * Undo asked the action to stop, `step` runs no command and answers false (also for the command under
   * way): `run` issues no further one, and the Undo takes back everything the action did. `run` must not
   * wait for an undo or a refresh, which wait for it.
   */
  async action(run: (step: (command: () => Promise<Project>) => Promise<boolean>) => Promise<void>, showing = false): Promise<ActionDone> {
    // An action begun while an Undo stops another starts from the book that Undo leaves, so that it
    // finds the pages it was shown (a second Remove of a selection the stopped one was removing).
    while (this.stops.size > 0) await Promise.allSettled(this.stops.values());
    const mark = ++this.actions;
    let entry: UndoEntry | null = null;
    let last: Project | null = null;
    let ended!: () => void;
    const done = new Promise<void>((r) => (ended = r));
    const self: RunningAction = { mark, showing, recorded: false, stop: false, command: null, done };
    this.running.push(self);
    // From now on an Undo stops this action, and the header says so.
    this.changed();
    const join = (step: BookStep) => {
      if (!entry || !this.undoStack.includes(entry)) {
        entry = this.record([step], mark);
        self.recorded ||= entry !== null;
        return;
      }
      const previous = entry.steps[entry.steps.length - 1];
      if (JSON.stringify(previous.after) === JSON.stringify(step.before))
        entry.steps[entry.steps.length - 1] = { before: previous.before, after: step.after };
      else entry.steps.push(step);
      entry.label = summarizeSteps(entry.steps) ?? entry.label;
      this.changed();
    };
    const step = async (command: () => Promise<Project>) => {
      if (self.stop) return false;
      const answer = command();
      self.command = answer;
      let doc: Project;
      try {
        doc = await answer;
      } finally {
        self.command = null;
      }
      await this.enqueue(async () => {
        const made = takeBookStep(doc);
        if (made) join(made);
        last = showing ? null : doc;
        if (showing) await this.adopt(doc);
      });
      return !self.stop;
    };
    try {
      await run(step);
    } finally {
      try {
        if (last) await this.enqueue(async () => void (await this.adopt(last as Project)));
      } finally {
        this.running = this.running.filter((action) => action !== self);
        ended();
        this.changed();
        this.endedAfterClose();
      }
    }
    return { entry: self.recorded ? mark : null, stopped: self.stop };
  }

  /**
   * Takes back the entry of the action `mark` wherever it stands on the undo stack (the toast's Undo of
   * that action), as the header's Undo would. Nothing is done when it is no longer there (it was undone)
   * or the action changed nothing (`mark` null).
   */
  async undoAction(mark: number | null): Promise<void> {
    if (mark === null) return;
    this.stopTimer();
    await this.enqueue(async () => {
      // A restore that failed part way, then a redo, leave the action in parts: each is taken back.
      let whole = true;
      while (whole && this.undoStack.some((entry) => entry.action === mark)) whole = await this.restoreStep('undo', mark);
    });
    this.endedAfterClose();
  }

  /**
   * Sends pending edits, then loads the book again: it was changed where the store does not see. What
   * changed since the saved book is an undo step, unless `recording` is false (a job completed: the job's
   * own answer brings its step, adopt). A recording refresh first waits for the running actions whose
   * answers wait to be adopted, and for the command under way of the others: their answers hold what
   * others saved meanwhile, and what it records is then others' change alone.
   */
  async refresh(recording = true): Promise<void> {
    for (let busy = this.busy(); recording && busy.length > 0; busy = this.busy()) await Promise.allSettled(busy);
    return this.enqueue(async () => {
      await this.saveStep();
      await this.takeStep(this.id, null, recording);
    });
  }

  async reload(): Promise<void> {
    try {
      const loaded = await this.backend.load(this.id);
      this.failed = false;
      this.unsent = false;
      this.saveError = null;
      this.project = loaded;
      this.saved = loaded;
      await this.confirm();
    } catch (error) {
      this.failed = true;
      this.onError(error);
      this.changed();
    }
  }

  /**
   * Asks for the print report again, the book unchanged: what it says of the book's folder (a picture
   * put back or taken away outside the window) shows. A failure keeps the report in hand.
   */
  recheck(): Promise<void> {
    // The window's focus and its page's visibility change together: one report answers both.
    if (this.recheckQueued) return this.recheckQueued;
    this.recheckQueued = this.enqueue(async () => {
      this.recheckQueued = null;
      if (this.closed || !this.project) return;
      try {
        this.geometry = await this.backend.geometry(this.id);
        this.changed();
      } catch {
        // Asked again at the next return to the window.
      }
    });
    return this.recheckQueued;
  }

  private recheckQueued: Promise<void> | null = null;

  /**
   * After `open`: takes over the edit that `left`, the store of an earlier screen of this book, could not
   * save, with the saved document it was edited from, so that its next save sends that edit alone.
   */
  takeOver(left: BookDocumentStore): void {
    if (!left.unsaved || !left.project || this.failed) return;
    this.project = left.project;
    this.saved = left.saved;
    this.unsent = true;
    this.saveError = left.saveError;
    this.changed();
  }

  /** Empties both stacks and loads the book. */
  open(): Promise<void> {
    this.closed = false;
    this.undoStack = [];
    this.redoStack = [];
    return this.reload();
  }

  /** Takes back the newest step, or stops a running action and takes it back whole (`nextUndo`). */
  async undo(): Promise<void> {
    const { acting, entry } = this.nextUndo();
    if (acting) {
      acting.stop = true;
      const undone = (async () => {
        await acting.done;
        await this.undoAction(acting.recorded ? acting.mark : null);
      })();
      this.stops.set(acting.mark, undone);
      this.changed();
      if (acting.command) this.onStopping(entry?.label ?? '');
      try {
        return await undone;
      } finally {
        this.stops.delete(acting.mark);
        this.changed();
        this.endedAfterClose();
      }
    }
    // A further press while the actions stop takes back nothing: the header names no entry meanwhile, and
    // what it named before is their own, which their Undo takes back once they have ended.
    if (this.stops.size > 0) return;
    this.stopTimer();
    return this.enqueue(async () => void (await this.restoreStep('undo')));
  }

  async redo(): Promise<void> {
    // While an Undo stops an action there is nothing to redo yet: the entry its Undo makes does not exist.
    if (this.stops.size > 0) return;
    this.stopTimer();
    return this.enqueue(async () => void (await this.restoreStep('redo')));
  }

  /**
   * Leaving the screen: a pending autosave runs at once, an edit whose save failed (also one failing on
   * the chain now) is sent again, and nothing is reloaded later.
   */
  close(): Promise<void> {
    this.stopTimer();
    const done = this.enqueue(() => this.saveStep(true));
    this.closed = true;
    this.listeners.clear();
    return done;
  }

  /**
   * What an Undo pressed now does; the header's title is read from the same answer. While actions run it
   * stops one, `acting`: the one whose entry stands highest (an action ended meanwhile may have left its
   * own above it), else the newest, and takes back its `entry` whole once it has ended (nothing when it
   * has recorded nothing), never an edit made meanwhile. Else it takes back the top entry, unless an Undo
   * stops actions: it then does nothing.
   */
  private nextUndo(): { acting?: RunningAction; entry?: UndoEntry } {
    const going = this.running.filter((action) => !action.stop);
    if (going.length === 0) return { entry: this.stops.size > 0 ? undefined : this.undoStack.at(-1) };
    const entry = this.undoStack.findLast((e) => going.some((action) => action.mark === e.action));
    return { acting: going.find((action) => action.mark === entry?.action) ?? going.at(-1), entry };
  }

  private endedAfterClose(): void {
    if (this.closed && this.running.length === 0 && this.stops.size === 0) this.onEndedAfterClose();
  }

  /** What a recording refresh waits for: actions whose answers are adopted at their end, commands under way. */
  private busy(): Promise<unknown>[] {
    return this.running.flatMap((action) => (!action.showing ? [action.done] : action.command ? [action.command] : []));
  }

  /** Puts `entry` on the undo stack, below the entries of the running actions other than its own. */
  private place(entry: UndoEntry): void {
    const others = new Set(this.running.filter((action) => action.mark !== entry.action).map((action) => action.mark));
    let at = this.undoStack.length;
    while (at > 0 && others.has(this.undoStack[at - 1].action ?? 0)) at -= 1;
    this.undoStack.splice(at, 0, entry);
  }

  private stopTimer(): void {
    if (this.timer === null) return;
    this.clearTimer(this.timer);
    this.timer = null;
  }

  private enqueue(step: () => Promise<void>): Promise<void> {
    const run = this.chain.then(step, step);
    this.chain = run.catch(() => undefined);
    return run;
  }

  /** Fetches the geometry for the adopted document and counts the revision. */
  private async confirm(): Promise<void> {
    try {
      this.geometry = await this.backend.geometry(this.id);
    } catch (error) {
      this.onError(error);
    }
    this.revision += 1;
    this.changed();
  }

  /**
   * Places the entry of `steps` when they changed anything the user sees, and answers it. An action's
   * steps are recorded after the screen was left too, for the Undo of its toast.
   */
  private record(steps: BookStep[], action?: number): UndoEntry | null {
    const label = summarizeSteps(steps);
    if ((this.closed && action === undefined) || !label) return null;
    const entry = { label, steps, action };
    this.place(entry);
    if (this.undoStack.length > undoDepth) this.undoStack.shift();
    this.redoStack = [];
    this.changed();
    return entry;
  }

  /**
   * Sends pending edits, then takes `doc`, a command's answer, or the book loaded when an edit was sent
   * first or `doc` is not newer than the saved book (answers of jobs may come in out of order). Answers
   * the step the command told, its undo step. An answer without one records nothing: what changed since
   * the saved book is others' too.
   */
  private async adopt(doc: Project): Promise<BookStep | undefined> {
    const sending = this.pending !== null;
    await this.saveStep();
    const step = takeBookStep(doc);
    await this.takeStep(doc.id, !sending && isNewer(doc, this.saved) ? doc : null, false);
    return step;
  }

  /** Sends the pending edit; `again`: else the edit whose save failed, when one is on screen. */
  private async saveStep(again = false): Promise<void> {
    if (again && !this.pending && this.unsent && this.project) this.pending = this.project;
    const taken = this.pending;
    if (!taken) return;
    this.pending = null;
    this.saving = true;
    this.changed();
    try {
      const previous = this.saved;
      const answer = await this.backend.save(taken, previous);
      // The step is the user's edit; what others saved meanwhile, and the answer brings, is not part of it.
      if (previous) this.record([{ before: previous, after: taken }]);
      this.saved = answer;
      this.saveError = null;
      if (!this.pending) {
        this.project = answer;
        this.unsent = false;
      }
      await this.confirm();
    } catch (error) {
      if (!this.pending) this.unsent = true;
      this.saveError = error;
      this.onError(error);
    } finally {
      this.saving = false;
      this.changed();
    }
  }

  /**
   * Takes `answer`, or the book loaded when there is none, unless the user edited meanwhile;
   * `recording`: what changed since the saved book is an undo step of its own.
   */
  private async takeStep(id: string, answer: Project | null, recording: boolean): Promise<void> {
    if (this.closed) return;
    const edits = this.edits;
    try {
      const doc = answer ?? (await this.backend.load(id));
      if (this.edits !== edits || this.pending || this.unsent) return;
      if (recording && this.saved) this.record([{ before: this.saved, after: doc }]);
      this.project = doc;
      this.saved = doc;
      this.saveError = null;
      await this.confirm();
    } catch (error) {
      this.onError(error);
    }
  }

  /**
   * Takes back (or repeats) the top entry, or the entry of the action `mark` when given. Answers whether
   * the whole entry was restored.
   */
  private async restoreStep(direction: 'undo' | 'redo', mark?: number): Promise<boolean> {
    await this.saveStep();
    const from = direction === 'undo' ? this.undoStack : this.redoStack;
    const to = direction === 'undo' ? this.redoStack : this.undoStack;
    let at = from.length - 1;
    if (mark !== undefined) while (at >= 0 && from[at].action !== mark) at -= 1;
    if (at < 0 || !this.saved) return false;
    const [entry] = from.splice(at, 1);
    this.saving = true;
    this.changed();
    // The steps are taken back last first. The opposite entry is what was taken back, reversed, not the
    // window's copy: what others saved meanwhile is no part of it. When a restore fails, what it did not
    // reach stays where the entry stood, to be tried again.
    let left = entry.steps.length;
    const notBack: string[] = [];
    try {
      while (left > 0) {
        const { before, after } = entry.steps[left - 1];
        const answer = await this.backend.restore(this.id, before, after);
        notBack.push(...missingPages(before, after, answer));
        left -= 1;
        this.saved = answer;
        if (!this.pending) {
          this.project = answer;
          this.unsent = false;
          this.saveError = null;
        }
      }
    } catch (error) {
      this.onError(error);
    }
    // An entry split by a failure: each part is named for what it holds, as the change was first made
    // (a redo entry holds its steps reversed).
    const split = left > 0 && left < entry.steps.length;
    const labelOf = (part: BookStep[]) => (split && summarizeSteps(direction === 'undo' ? part : reversed(part))) || entry.label;
    const part = (steps: BookStep[]): UndoEntry => ({ label: labelOf(steps), steps, action: entry.action });
    if (left > 0) from.splice(at, 0, part(entry.steps.slice(0, left)));
    if (left < entry.steps.length) {
      const back = { ...part(entry.steps.slice(left)), steps: reversed(entry.steps.slice(left)) };
      if (direction === 'redo') this.place(back);
      else to.push(back);
      await this.confirm();
    }
    this.saving = false;
    this.changed();
    if (notBack.length > 0) this.onNotBack(notBack);
    return left === 0;
  }
}
