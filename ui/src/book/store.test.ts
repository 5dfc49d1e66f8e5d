import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { noteBookStep, takeBookStep } from '../api/bookSteps';
import { JobClient, type Invoke } from '../api/jobs';
import { defaults } from '../api/generated/records';
import { bookOf, jobOf, pageOf, type BookSketch } from '../api/testRecords';
import type { Project } from '../api/types';
import type { Page } from '../preview/model';
import { flushBeforeClosing } from '../lib/pendingSaves';
import { flushOnClose, sendLeft } from './leftBooks';
import { BookDocumentStore, type StoreBackend } from './store';

const book = (pages: Partial<Page>[], extra: BookSketch = {}): Project =>
  bookOf({ id: 'b1', name: 'Book', updatedAt: 't0', pages, ...extra });

type Value = unknown;
const isObject = (v: Value): v is Record<string, Value> => typeof v === 'object' && v !== null && !Array.isArray(v);
const same = (a: Value, b: Value) => JSON.stringify(a) === JSON.stringify(b);
const keyOf = (entry: Value): string | undefined =>
  isObject(entry) ? ((entry.id ?? (isObject(entry.page) ? entry.page.id : undefined)) as string | undefined) : undefined;

/**
 * The back end's merge, as far as the store's tests need it: `ours` is what a save or restore asks for,
 * made from `base`; `theirs` is the book as stored now. What each side changed is kept; lists of pages
 * and trash entries go by id, an entry either side removed goes.
 */
function merged(base: Value, ours: Value, theirs: Value): Value {
  if (same(ours, base)) return theirs;
  if (same(theirs, base) || same(ours, theirs)) return ours;
  if (isObject(base) && isObject(ours) && isObject(theirs)) {
    const out: Record<string, Value> = {};
    for (const key of new Set([...Object.keys(ours), ...Object.keys(theirs)])) out[key] = merged(base[key], ours[key], theirs[key]);
    return out;
  }
  if (Array.isArray(base) && Array.isArray(ours) && Array.isArray(theirs) && [...base, ...ours, ...theirs].every(keyOf)) {
    const byKey = (list: Value[]) => new Map(list.map((e) => [keyOf(e), e]));
    const [b, o, t] = [byKey(base), byKey(ours), byKey(theirs)];
    const kept = (key: string | undefined) => (o.has(key) && t.has(key)) || (!b.has(key) && (o.has(key) || t.has(key)));
    const keys = [...new Set([...ours, ...theirs].map(keyOf))].filter(kept);
    return keys.map((key) => merged(b.get(key), o.get(key), t.get(key)));
  }
  return ours;
}

/** A back end over one stored document; calls are recorded, and any call can be held or failed. */
function fakeBackend(initial: Project) {
  let stored = structuredClone(initial);
  let stamp = 0;
  const calls: { command: string; doc?: Project; base?: Project | null }[] = [];
  const failing = new Set<string>();
  const holds = new Map<string, () => Promise<void>>();
  const gate = async (command: string) => {
    const hold = holds.get(command);
    if (hold) await hold();
    if (failing.has(command)) throw new Error(`${command} failed`);
  };
  // Stamps that sort as text, as the back end's do.
  const keep = (doc: Project) => {
    stored = { ...structuredClone(doc), updatedAt: `t${String(++stamp).padStart(4, '0')}` };
    return structuredClone(stored);
  };
  const backend: StoreBackend = {
    load: async () => (calls.push({ command: 'load' }), await gate('load'), structuredClone(stored)),
    save: async (doc, base) => (
      calls.push({ command: 'save', doc: structuredClone(doc), base: structuredClone(base) }),
      await gate('save'),
      keep((base ? merged(base, doc, stored) : doc) as Project)
    ),
    restore: async (_id, doc, base) => (
      calls.push({ command: 'restore', doc: structuredClone(doc), base: structuredClone(base) }),
      await gate('restore'),
      keep(merged(base, doc, stored) as Project)
    ),
    geometry: async () => (
      calls.push({ command: 'geometry' }),
      { ...defaults.PrintReport, titleLayouts: {}, coverTexts: null, interiorPageCount: stored.pages.length }
    ),
  };
  /** Holds `command` until the returned release is called. */
  const hold = (command: string) => {
    let release!: () => void;
    const held = new Promise<void>((r) => (release = r));
    holds.set(command, () => held);
    return () => {
      holds.delete(command);
      release();
    };
  };
  return {
    backend,
    calls,
    failing,
    hold,
    stored: () => stored,
    setStored: (doc: Project) => (stored = doc),
    /** A command of the back end: changes the stored book and answers it, with the step it made. */
    command: (change: (doc: Project) => void) => {
      const before = structuredClone(stored);
      const doc = structuredClone(stored);
      change(doc);
      const answer = keep(doc);
      noteBookStep(answer, { before, after: structuredClone(answer) });
      return answer;
    },
    /** Another writer (a job, the assistant): changes the stored book where the window does not see. */
    other: (change: (doc: Project) => void) => {
      const doc = structuredClone(stored);
      change(doc);
      keep(doc);
    },
    count: (command: string) => calls.filter((c) => c.command === command).length,
  };
}

// A book as text: its pages' names, then the trash's, "A B | C".
const text = (doc: Project | null | undefined) =>
  [doc?.pages ?? [], doc?.trash?.map((t) => t.page) ?? []]
    .map((pages) => pages.map((p) => p.name).join(' '))
    .filter(Boolean)
    .join(' | ');
const renamed = (id: string, name: string) => (doc: Project) => {
  for (const page of [...doc.pages, ...(doc.trash ?? []).map((t) => t.page)]) if (page.id === id) page.name = name;
};
const trashed = (id: string) => (doc: Project) => {
  const index = doc.pages.findIndex((p) => p.id === id);
  (doc.trash ??= []).push({ page: doc.pages.splice(index, 1)[0], index, removedAt: 'now' });
};
const rename = (name: string) => (doc: Project) => {
  doc.name = name;
};
const settle = () => vi.advanceTimersByTimeAsync(0);

async function openStore(initial = book([{ id: 'p1', name: 'Cat' }])) {
  const fake = fakeBackend(initial);
  const errors: string[] = [];
  // What the window is told besides errors: pages an undo could not bring back, an action an Undo stops.
  const notices: string[] = [];
  const store = new BookDocumentStore('b1', {
    backend: fake.backend,
    onError: (e) => errors.push(String((e as Error).message ?? e)),
    onNotBack: (names) => notices.push(`not back: ${names.join(' ')}`),
    onStopping: (label) => notices.push(`stopping: ${label}`),
  });
  await store.open();
  return { store, fake, errors, notices };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('BookDocumentStore saving', () => {
  it('sends one save 220 ms after the last of a burst of patches, carrying all of them', async () => {
    const { store, fake } = await openStore();
    store.patch(rename('A'));
    await vi.advanceTimersByTimeAsync(100);
    store.patch((d) => void (d.subtitle = 'S'));
    await vi.advanceTimersByTimeAsync(100);
    store.patch(rename('C'));
    await vi.advanceTimersByTimeAsync(219);
    expect(fake.count('save')).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(fake.count('save')).toBe(1);
    expect(fake.calls.find((c) => c.command === 'save')?.doc).toMatchObject({ name: 'C', subtitle: 'S' });
    expect(store.undoLabel).toBe('name: "Book" → "C" (+1 more)');
  });

  it('keeps an edit made while a save runs and saves it in a second call', async () => {
    const { store, fake } = await openStore();
    const release = fake.hold('save');
    store.patch(rename('First'));
    await vi.advanceTimersByTimeAsync(220);
    store.patch(rename('Second'));
    release();
    await settle();
    expect(store.project?.name).toBe('Second');
    await vi.advanceTimersByTimeAsync(220);
    const saves = fake.calls.filter((c) => c.command === 'save');
    expect(saves.map((c) => c.doc?.name)).toEqual(['First', 'Second']);
    // Each save names the saved document its edit started from.
    expect(saves.map((c) => c.base?.name)).toEqual(['Book', 'First']);
    expect(store.saved?.name).toBe('Second');
  });

  it('shares the parts of the document a patch does not touch', async () => {
    const { store } = await openStore(
      book([{ id: 'p1', name: 'Cat' }], { cover: { texts: [{ ...structuredClone(defaults.CoverText), id: 'title', x: 50 }] } }),
    );
    const before = store.project!;
    store.patch((d) => void (d.pages[0].name = 'Lynx'));
    expect(store.project!.cover).toBe(before.cover);
    expect((before.pages as Page[])[0].name).toBe('Cat');
    expect((store.project!.pages as Page[])[0].name).toBe('Lynx');
  });

  it('drops a reloaded document when the user typed during the reload', async () => {
    const { store, fake } = await openStore();
    fake.setStored(
      book([
        { id: 'p1', name: 'Cat' },
        { id: 'p2', name: 'Dog' },
      ]),
    );
    const release = fake.hold('load');
    const refreshed = store.refresh();
    await settle();
    store.patch(rename('Typed'));
    release();
    await refreshed;
    expect(store.project?.name).toBe('Typed');
    expect(store.project?.pages).toHaveLength(1);
  });

  it('adopts the document a command answered without loading it, as one undo step', async () => {
    const { store, fake } = await openStore();
    const answer = fake.command((d) => void d.pages.push(pageOf({ id: 'p2', name: 'Dog' })));
    await store.replace(answer);
    expect(store.project).toBe(answer);
    expect(fake.count('load')).toBe(1);
    expect(store.undoLabel).toBe('added "Dog"');
    expect(store.revision).toBe(2);
  });

  it.each([
    [
      'an answer older than the saved book',
      async (store: BookDocumentStore, fake: ReturnType<typeof fakeBackend>) => {
        const older = fake.command((d) => void d.pages.push(pageOf({ id: 'p2', name: 'Dog' })));
        await store.replace(fake.command((d) => void d.pages.push(pageOf({ id: 'p3', name: 'Elk' }))));
        await store.replace(older);
      },
      ['Cat', 'Dog', 'Elk'],
    ],
    [
      'an answer that an edit was sent before',
      async (store: BookDocumentStore, fake: ReturnType<typeof fakeBackend>) => {
        const answer = fake.command((d) => void d.pages.push(pageOf({ id: 'p2', name: 'Dog' })));
        store.patch(rename('Edited'));
        await store.replace(answer);
      },
      // The edit was made on the book before the command: the back end applies it to the book the command changed.
      ['Cat', 'Dog'],
    ],
  ])('loads the book instead of adopting %s', async (_, run, names) => {
    const { store, fake } = await openStore();
    await run(store, fake);
    expect(fake.calls.at(-2)?.command).toBe('load');
    expect((store.project?.pages as Page[]).map((p) => p.name)).toEqual(names);
    expect(store.project).toEqual(fake.stored());
  });

  it('loads a book changed elsewhere on refresh, as one undo step', async () => {
    const { store, fake } = await openStore();
    fake.setStored(
      book([
        { id: 'p1', name: 'Cat' },
        { id: 'p2', name: 'Dog' },
      ]),
    );
    await store.refresh();
    expect(store.project?.pages).toHaveLength(2);
    expect(store.undoLabel).toBe('added "Dog"');
  });

  it('keeps the edit on screen when its save fails, and a later reload does not replace it', async () => {
    const { store, fake, errors } = await openStore();
    fake.failing.add('save');
    store.patch(rename('Unsaved'));
    await vi.advanceTimersByTimeAsync(220);
    expect(errors).toEqual(['save failed']);
    expect(store.project?.name).toBe('Unsaved');
    await store.refresh();
    expect(store.project?.name).toBe('Unsaved');
    fake.failing.delete('save');
    store.patch((d) => void (d.subtitle = 'more'));
    await vi.advanceTimersByTimeAsync(220);
    expect(fake.stored()).toMatchObject({ name: 'Unsaved', subtitle: 'more' });
  });

  it.each([
    ['the window closing (a flush)', (store: BookDocumentStore) => store.flush()],
    ['leaving the book', (store: BookDocumentStore) => store.close()],
    [
      'a new edit',
      async (store: BookDocumentStore) => {
        store.patch((d) => void (d.subtitle = 'more'));
        await vi.advanceTimersByTimeAsync(220);
      },
    ],
  ])('sends an edit whose save failed again on %s, and reads not saved while it fails', async (_, send) => {
    const { store, fake, errors } = await openStore();
    fake.failing.add('save');
    store.patch(rename('Unsaved'));
    await vi.advanceTimersByTimeAsync(220);
    expect([store.unsaved, (store.saveError as Error).message]).toEqual([true, 'save failed']);
    // Nothing tries again by itself.
    await vi.advanceTimersByTimeAsync(5000);
    expect(fake.count('save')).toBe(1);
    await send(store);
    expect([fake.count('save'), store.unsaved, fake.stored().name]).toEqual([2, true, 'Book']);
    fake.failing.delete('save');
    await send(store);
    expect(fake.calls.filter((c) => c.command === 'save').map((c) => [c.doc?.name, c.base?.name])).toEqual([
      ['Unsaved', 'Book'],
      ['Unsaved', 'Book'],
      ['Unsaved', 'Book'],
    ]);
    expect([fake.stored().name, store.unsaved, store.saveError, errors.length]).toEqual(['Unsaved', false, null, 2]);
    // Once saved, a flush or leaving sends nothing more.
    await store.flush();
    expect(fake.count('save')).toBe(3);
  });

  it('sends again a failed edit into the book as stored now: what another writer saved meanwhile stays', async () => {
    const { store, fake } = await openStore(
      book([
        { id: 'p1', name: 'Cat' },
        { id: 'p2', name: 'Dog' },
      ]),
    );
    fake.failing.add('save');
    store.patch(rename('Unsaved'));
    await vi.advanceTimersByTimeAsync(220);
    fake.other(renamed('p2', 'Wolf'));
    fake.failing.delete('save');
    await store.close();
    expect([fake.stored().name, text(fake.stored())]).toEqual(['Unsaved', 'Cat Wolf']);
  });

  it('saves at once when the screen is left 100 ms after an edit', async () => {
    const { store, fake } = await openStore();
    store.patch(rename('Leaving'));
    await vi.advanceTimersByTimeAsync(100);
    await store.close();
    expect(fake.stored().name).toBe('Leaving');
    await vi.advanceTimersByTimeAsync(500);
    expect(fake.count('save')).toBe(1);
  });
});

describe('BookDocumentStore undo and redo', () => {
  async function edit(store: BookDocumentStore, name: string) {
    store.patch(rename(name));
    await vi.advanceTimersByTimeAsync(220);
  }

  it('records no step for a change of updatedAt or metrics only, and keeps the redo stack', async () => {
    const { store } = await openStore();
    await edit(store, 'One');
    await store.undo();
    expect(store.canRedo).toBe(true);
    store.patch((d) => {
      d.updatedAt = 'later';
      d.pages[0].metrics = { width: 10, height: 10, ink: { x: 0, y: 0, width: 1, height: 1 } };
    });
    await vi.advanceTimersByTimeAsync(220);
    expect(store.canUndo).toBe(false);
    expect(store.redoLabel).toBe('name: "Book" → "One"');
  });

  it("records what a reload finds, but neither a completed job's reload nor an answer that tells no step", async () => {
    const { store, fake } = await openStore();
    fake.other(rename('By a job'));
    await store.refresh(false);
    fake.other(rename('By another writer'));
    await store.replace(structuredClone(fake.stored()));
    expect([store.project?.name, store.canUndo]).toEqual(['By another writer', false]);
    fake.other(rename('By the assistant'));
    await store.refresh();
    expect(store.undoLabel).toBe('name: "By another writer" → "By the assistant"');
  });

  it('undo then redo returns the same document under the same label; a new edit empties redo', async () => {
    const { store, fake } = await openStore();
    await edit(store, 'One');
    const after = structuredClone(store.saved);
    const label = store.undoLabel;
    await store.undo();
    expect(store.project?.name).toBe('Book');
    expect(store.redoLabel).toBe(label);
    await store.redo();
    expect({ ...store.project, updatedAt: '' }).toEqual({ ...after, updatedAt: '' });
    expect(store.undoLabel).toBe(label);
    await store.undo();
    await edit(store, 'Two');
    expect(store.canRedo).toBe(false);
    expect(fake.calls.filter((c) => c.command === 'restore')).toHaveLength(3);
  });

  it('keeps 50 steps: the 51st drops the oldest', async () => {
    const { store } = await openStore();
    for (let i = 1; i <= 51; i++) await edit(store, `N${i}`);
    let undone = 0;
    while (store.canUndo) {
      await store.undo();
      undone += 1;
    }
    expect(undone).toBe(50);
    expect(store.project?.name).toBe('N1');
  });

  it('sends nothing for an undo with an empty stack', async () => {
    const { store, fake } = await openStore();
    await store.undo();
    await store.redo();
    expect(fake.count('restore')).toBe(0);
  });

  it('puts the entry back when the restore fails, so the same undo can be tried again', async () => {
    const { store, fake, errors } = await openStore();
    await edit(store, 'One');
    fake.failing.add('restore');
    await store.undo();
    expect(errors).toEqual(['restore failed']);
    expect([store.canUndo, store.canRedo, store.project?.name]).toEqual([true, false, 'One']);
    fake.failing.delete('restore');
    await store.undo();
    expect(store.project?.name).toBe('Book');
  });

  it("keeps what an action's undo did not reach when a restore fails, each part named for what it holds", async () => {
    const { store, fake, errors } = await openStore();
    await store.action(async (step) => {
      await step(async () => fake.command((d) => void (d.subtitle = 'S')));
      // Another writer saves between the two commands: their steps stay two.
      fake.other((d) => void (d.pages[0].prompt = 'by another writer'));
      await step(async () => fake.command(rename('N')));
    });
    expect(store.undoLabel).toBe('subtitle: "" → "S" (+1 more)');
    const restore = fake.backend.restore;
    let restores = 0;
    fake.backend.restore = (...args) => (++restores === 2 ? Promise.reject(new Error('restore failed')) : restore(...args));
    await store.undo();
    expect(errors).toEqual(['restore failed']);
    expect([store.project?.name, store.project?.subtitle]).toEqual(['Book', 'S']);
    expect([store.undoLabel, store.redoLabel]).toEqual(['subtitle: "" → "S"', 'name: "Book" → "N"']);
    await store.undo();
    expect([store.project?.name, store.project?.subtitle]).toEqual(['Book', '']);
    await store.redo();
    await store.redo();
    expect([store.project?.name, store.project?.subtitle, store.canRedo]).toEqual(['N', 'S', false]);
    expect(store.project?.pages[0].prompt).toBe('by another writer');
  });

  it('saves a pending edit before undoing, so the undo takes back that edit', async () => {
    const { store, fake } = await openStore();
    store.patch(rename('Quick'));
    await store.undo();
    expect(fake.calls.map((c) => c.command).filter((c) => c !== 'geometry')).toEqual(['load', 'save', 'restore']);
    expect(store.project?.name).toBe('Book');
    // The undo names the document its step led to, as the edit sent it.
    expect(fake.calls.find((c) => c.command === 'restore')?.base).toMatchObject({ name: 'Quick', updatedAt: 't0' });
  });
});

describe('BookDocumentStore beside another writer', () => {
  const named = (id: string, name = id) => pageOf({ id, name });
  const added = (id: string) => (doc: Project) => void doc.pages.push(named(id));
  const restored = (id: string) => (doc: Project) => {
    const trash = doc.trash ?? [];
    const [{ page, index }] = trash.splice(
      trash.findIndex((t) => t.page.id === id),
      1,
    );
    doc.pages.splice(index, 0, page);
  };
  type Fake = ReturnType<typeof fakeBackend>;
  const removeInWindow = (store: BookDocumentStore, fake: Fake, id: string) => store.replace(fake.command(trashed(id)));
  const renameInWindow = async (store: BookDocumentStore, id: string, name: string) => {
    store.patch(renamed(id, name));
    await vi.advanceTimersByTimeAsync(220);
  };

  // Each row: the pages it starts with, what the window and the other writer do, the
  // restores it sends (base → document: they differ by the step alone) and the book it ends with.
  it.each([
    {
      what: 'a page command after the other writer renamed that page',
      pages: ['A', 'B'],
      run: async (store: BookDocumentStore, fake: Fake) => {
        fake.other(renamed('B', 'B-o'));
        await removeInWindow(store, fake, 'B');
        await store.undo();
      },
      restores: [['A | B-o', 'A B-o']],
      ends: 'A B-o',
    },
    {
      what: 'a page command after the other writer added, trashed and renamed pages',
      pages: ['A', 'B'],
      run: async (store: BookDocumentStore, fake: Fake) => {
        fake.other(added('C'));
        fake.other(trashed('C'));
        fake.other(renamed('B', 'B-o'));
        await removeInWindow(store, fake, 'A');
        await store.undo();
      },
      restores: [['B-o | C A', 'A B-o | C']],
      ends: 'A B-o | C',
    },
    {
      what: 'a page command after the other writer added X and restored R',
      pages: ['A', 'B', 'R'],
      run: async (store: BookDocumentStore, fake: Fake) => {
        fake.other(trashed('R'));
        await store.refresh();
        fake.other(restored('R'));
        fake.other(added('X'));
        await removeInWindow(store, fake, 'A');
        await store.undo();
      },
      restores: [['B R X | A', 'A B R X']],
      ends: 'A B R X',
    },
    {
      what: 'undo, the other writer restores a page, redo',
      pages: ['A', 'B', 'C'],
      run: async (store: BookDocumentStore, fake: Fake) => {
        fake.other(trashed('B'));
        await renameInWindow(store, 'C', 'C-w');
        await store.undo();
        fake.other(restored('B'));
        await store.redo();
      },
      restores: [
        ['A B C-w', 'A B C'],
        ['A B C', 'A B C-w'],
      ],
      ends: 'A B C-w',
    },
    {
      what: 'the other writer renames a page before and after the undo, then redo and undo again',
      pages: ['A', 'B', 'C'],
      run: async (store: BookDocumentStore, fake: Fake) => {
        fake.other(renamed('B', 'B-o'));
        await renameInWindow(store, 'C', 'C-w');
        await store.undo();
        fake.other(renamed('B', 'B-o2'));
        await store.redo();
        expect(text(fake.stored())).toBe('A B-o2 C-w');
        fake.other(renamed('A', 'A-o'));
        await store.undo();
      },
      restores: [
        ['A B C-w', 'A B C'],
        ['A B C', 'A B C-w'],
        ['A B C-w', 'A B C'],
      ],
      ends: 'A-o B-o2 C',
    },
    {
      what: "a job's answer adopted after the other writer renamed a page",
      pages: ['A', 'B'],
      run: async (store: BookDocumentStore, fake: Fake) => {
        fake.other(renamed('B', 'B-o'));
        // The job's result and step come back through get_job, as the job client reads them.
        const result = fake.command(renamed('A', 'A-j'));
        const step = takeBookStep(result);
        const job = jobOf({ id: 'j', status: 'completed' });
        const reply = async (command: string) => (command === 'get_job' ? { job, result, step } : [job]);
        const jobs = new JobClient(reply as unknown as Invoke, () => () => undefined);
        await jobs.refreshJobs();
        const shown: (string | null)[] = [];
        store.subscribe(() => shown.push(store.undoLabel));
        await store.replace(await jobs.waitForJob<Project>('j'));
        expect(shown.at(-1)).toBe('pages[1] A-j.name: "A" → "A-j"');
        await store.undo();
      },
      restores: [['A-j B-o', 'A B-o']],
      ends: 'A B-o',
    },
    {
      what: 'a bulk remove of three pages after a rename, undone, redone and undone with the rename',
      pages: ['Ant', 'Bee', 'Cat', 'Dog'],
      run: async (store: BookDocumentStore, fake: Fake) => {
        await renameInWindow(store, 'Dog', 'Dog-w');
        // What the header's Undo shows each time the store tells it of a change.
        const shown: (string | null)[] = [];
        store.subscribe(() => shown.push(store.undoLabel));
        await store.action(async (step) => {
          for (const id of ['Ant', 'Bee', 'Cat']) await step(async () => fake.command(trashed(id)));
        });
        expect(shown.at(-1)).toBe('removed 3 pages');
        await store.undo();
        expect(text(fake.stored())).toBe('Ant Bee Cat Dog-w');
        expect([store.undoLabel, store.redoLabel]).toEqual(['pages[4] Dog-w.name: "Dog" → "Dog-w"', 'removed 3 pages']);
        await store.redo();
        expect(text(fake.stored())).toBe('Dog-w | Ant Bee Cat');
        await store.undo();
        await store.undo();
      },
      // Nothing was saved between the removals: they are one step.
      restores: [
        ['Dog-w | Ant Bee Cat', 'Ant Bee Cat Dog-w'],
        ['Ant Bee Cat Dog-w', 'Dog-w | Ant Bee Cat'],
        ['Dog-w | Ant Bee Cat', 'Ant Bee Cat Dog-w'],
        ['Ant Bee Cat Dog-w', 'Ant Bee Cat Dog'],
      ],
      ends: 'Ant Bee Cat Dog',
    },
    {
      what: "a bulk remove with the other writer's rename between two of its commands",
      pages: ['Ant', 'Bee', 'Cat', 'Dog'],
      run: async (store: BookDocumentStore, fake: Fake) => {
        await store.action(async (step) => {
          await step(async () => fake.command(trashed('Ant')));
          fake.other(renamed('Dog', 'Dog-o'));
          await step(async () => fake.command(trashed('Bee')));
        });
        expect(store.undoLabel).toBe('removed 2 pages');
        await store.undo();
      },
      // The last removal is taken back first.
      restores: [
        ['Cat Dog-o | Ant Bee', 'Bee Cat Dog-o | Ant'],
        ['Bee Cat Dog | Ant', 'Ant Bee Cat Dog'],
      ],
      ends: 'Ant Bee Cat Dog-o',
    },
    {
      what: 'an Undo pressed while a bulk remove runs, after a rename',
      pages: ['Ant', 'Bee', 'Cat', 'Dog'],
      run: async (store: BookDocumentStore, fake: Fake) => {
        await renameInWindow(store, 'Dog', 'Dog-w');
        let undone: Promise<void> = Promise.resolve();
        const commands: string[] = [];
        const done = await store.action(async (step) => {
          for (const id of ['Ant', 'Bee', 'Cat']) {
            const goOn = await step(async () => {
              commands.push(id);
              const answer = fake.command(trashed(id));
              // Pressed while this command is under way.
              if (id === 'Bee') undone = store.undo();
              return answer;
            });
            if (!goOn) return;
          }
        });
        await undone;
        // The action stopped after the command under way; the Undo took back both removals, not the rename.
        expect([commands, done.stopped]).toEqual([['Ant', 'Bee'], true]);
        expect([store.undoLabel, store.redoLabel]).toEqual(['pages[4] Dog-w.name: "Dog" → "Dog-w"', 'removed 2 pages']);
        await store.redo();
        expect(text(fake.stored())).toBe('Cat Dog-w | Ant Bee');
        await store.undo();
      },
      restores: [
        ['Cat Dog-w | Ant Bee', 'Ant Bee Cat Dog-w'],
        ['Ant Bee Cat Dog-w', 'Cat Dog-w | Ant Bee'],
        ['Cat Dog-w | Ant Bee', 'Ant Bee Cat Dog-w'],
      ],
      ends: 'Ant Bee Cat Dog-w',
    },
    {
      what: "a bulk remove with the other writer's rename and the screen's refresh after its first command",
      pages: ['A', 'P1', 'P2', 'P3'],
      run: async (store: BookDocumentStore, fake: Fake) => {
        let refreshed: Promise<void> = Promise.resolve();
        await store.action(async (step) => {
          await step(async () => fake.command(trashed('P1')));
          // The assistant's turn saves, and the book screen reloads for its step.
          fake.other(renamed('A', 'A-t'));
          refreshed = store.refresh();
          await step(async () => fake.command(trashed('P2')));
          await step(async () => fake.command(trashed('P3')));
        });
        await refreshed;
        // The refresh came after the action: the answers already held the rename, so it records nothing.
        expect([store.undoLabel, store.redoLabel]).toEqual(['removed 3 pages', null]);
        await store.undo();
        expect([store.canUndo, store.redoLabel]).toEqual([false, 'removed 3 pages']);
      },
      restores: [
        ['A-t | P1 P2 P3', 'A-t P2 P3 | P1'],
        ['A P2 P3 | P1', 'A P1 P2 P3'],
      ],
      ends: 'A-t P1 P2 P3',
    },
  ])('takes back only its own step: $what', async ({ pages, run, restores, ends }) => {
    const { store, fake, errors } = await openStore(
      book(
        pages.map((id) => ({ id, name: id })),
        { trash: [] },
      ),
    );
    await run(store, fake);
    const sent = fake.calls.filter((c) => c.command === 'restore').map((c) => [text(c.base), text(c.doc)]);
    expect(sent).toEqual(restores);
    expect(text(fake.stored())).toBe(ends);
    expect(store.project).toEqual(fake.stored());
    expect(errors).toEqual([]);
  });

  // The toast's Undo and the header's are one undo of the whole action: the pages come back in the
  // order they had, a page another writer already put back is left as it is, and a second press of
  // either (the other one) finds nothing left to take back.
  it.each(
    [
      { book: 'Ant Bee Cat Dog', removing: 'Ant Bee Cat' },
      { book: 'Ant Bee Cat Dog Eel', removing: 'Ant Cat Dog' },
    ].flatMap((row) =>
      (['toast', 'header'] as const).flatMap((first) => [
        { ...row, first, putBack: 'none' },
        { ...row, first, putBack: row.removing.split(' ')[1] },
      ]),
    ),
  )(
    'the $first Undo first of removing $removing of $book, with $putBack put back by another writer',
    async ({ book: shown, removing, first, putBack }) => {
      const [pages, removed] = [shown.split(' '), removing.split(' ')];
      const { store, fake, errors } = await openStore(
        book(
          pages.map((id) => ({ id, name: id })),
          { trash: [] },
        ),
      );
      const done = await store.action(async (step) => {
        for (const id of removed) await step(async () => fake.command(trashed(id)));
      });
      expect(done).toEqual({ entry: expect.any(Number), stopped: false });
      if (putBack !== 'none') fake.other(restored(putBack));
      const toastUndo = () => store.undoAction(done.entry as number);
      const headerUndo = () => store.undo();
      await (first === 'toast' ? toastUndo() : headerUndo());
      expect(text(fake.stored())).toBe(pages.join(' '));
      expect([store.canUndo, store.redoLabel]).toEqual([false, 'removed 3 pages']);
      await (first === 'toast' ? headerUndo() : toastUndo());
      expect(fake.count('restore')).toBe(1);
      await store.redo();
      expect(text(fake.stored())).toBe(`${pages.filter((p) => !removed.includes(p)).join(' ')} | ${removed.join(' ')}`);
      expect(store.project).toEqual(fake.stored());
      expect(errors).toEqual([]);
    },
  );
});

describe('BookDocumentStore beside an action that runs', () => {
  const prompted = (id: string) => (doc: Project) => {
    for (const page of doc.pages) if (page.id === id) page.prompt = `prompt of ${id}`;
  };
  /** A promise the test lets go of: a command of the action still under way. */
  const underWay = () => {
    let go!: () => void;
    const held = new Promise<void>((r) => (go = r));
    return { held, go };
  };
  const copied = (id: string) => (doc: Project) => {
    const page = doc.pages.find((p) => p.id === id) as Page;
    doc.pages.push({ ...page, id: `${id}-${doc.pages.length}`, name: `${id} copy` });
  };
  /** The header's Undo title as the screen last drew it: read at each change the store reports. */
  const headerOf = (store: BookDocumentStore) => {
    const read = () =>
      store.stopping !== null ? `stopping: ${store.stopping}` : store.undoStops ? 'stop what is running' : store.undoLabel;
    let title = read();
    store.subscribe(() => (title = read()));
    return () => title;
  };
  const opened = (ids: string[]) =>
    openStore(
      book(
        ids.map((id) => ({ id, name: id })),
        { trash: [] },
      ),
    );

  it('names the running action in the header, and its Undo takes back that action, not an edit made meanwhile', async () => {
    const { store, fake } = await opened(['A', 'B', 'C']);
    const next = underWay();
    const run = store.action(async (step) => {
      await step(async () => fake.command(prompted('A')));
      await step(async () => (await next.held, fake.command(prompted('B'))));
    }, true);
    await settle();
    store.patch(renamed('C', 'C-w'));
    await vi.advanceTimersByTimeAsync(220);
    expect(store.undoLabel).toBe('pages[1] A.prompt: "" → "prompt of A"');
    const undone = store.undo();
    next.go();
    expect(await run).toEqual({ entry: expect.any(Number), stopped: true });
    await undone;
    expect([fake.stored().pages.map((p) => p.prompt), text(fake.stored())]).toEqual([['', '', ''], 'A B C-w']);
    expect(store.undoLabel).toBe('pages[3] C-w.name: "C" → "C-w"');
  });

  // Bee's command takes long (a slow disk); Dog is renamed meanwhile. The first Undo says at once that it
  // stops the action; Undo and Redo pressed while it stops do nothing, so the rename the header did not
  // name stays. Then the action is taken back whole, and its Redo repeats it as it ran.
  it('says at once that an Undo waits for the command under way, and takes back nothing else meanwhile', async () => {
    const { store, fake, notices } = await opened(['Ant', 'Bee', 'Cat', 'Dog', 'Eel']);
    const bee = underWay();
    const run = store.action(async (step) => {
      for (const id of ['Ant', 'Bee', 'Cat'])
        if (!(await step(async () => (id === 'Bee' && (await bee.held), fake.command(trashed(id)))))) return;
    });
    await settle();
    store.patch(renamed('Dog', 'Dog-w'));
    await vi.advanceTimersByTimeAsync(220);
    expect(store.undoLabel).toBe('removed "Ant"');
    const presses = [store.undo()];
    expect([store.stopping, store.canUndo, store.canRedo, notices]).toEqual(['removed "Ant"', false, false, ['stopping: removed "Ant"']]);
    presses.push(store.undo(), store.redo(), store.undo());
    await settle();
    bee.go();
    expect(await run).toEqual({ entry: expect.any(Number), stopped: true });
    await Promise.all(presses);
    expect([text(fake.stored()), store.stopping, store.redoLabel]).toEqual(['Ant Bee Cat Dog-w Eel', null, 'removed 2 pages']);
    expect(store.undoLabel).toMatch(/Dog-w/);
    await store.redo();
    expect(text(fake.stored())).toBe('Cat Dog-w Eel | Ant Bee');
    expect(notices).toEqual(['stopping: removed "Ant"']);
  });

  // The selection still shows Ant, Bee and Cat while the Undo stops their removal; a Remove pressed again
  // meanwhile waits for that Undo, so it finds all three back and removes them all.
  it('starts an action begun while an Undo stops another from the book that Undo leaves', async () => {
    const { store, fake } = await opened(['Ant', 'Bee', 'Cat', 'Dog', 'Eel']);
    const bee = underWay();
    const removeAll = (held?: Promise<void>) =>
      store.action(async (step) => {
        for (const id of ['Ant', 'Bee', 'Cat'])
          if (!(await step(async () => (id === 'Bee' && held && (await held), fake.command(trashed(id)))))) return;
      });
    const first = removeAll(bee.held);
    await settle();
    const undone = store.undo();
    const again = removeAll();
    await settle();
    expect(fake.count('restore')).toBe(0);
    bee.go();
    const [stopped, , done] = await Promise.all([first, undone, again]);
    expect([stopped.stopped, done]).toEqual([true, { entry: expect.any(Number), stopped: false }]);
    expect([text(fake.stored()), store.undoLabel]).toEqual(['Dog Eel | Ant Bee Cat', 'removed 3 pages']);
  });

  // Before the action's first answer the header's top entry is an older edit: the header says that its
  // Undo stops what runs, and the press keeps that edit.
  it('says that the Undo stops an action that has recorded nothing yet', async () => {
    const { store, fake } = await opened(['Ant', 'Dog']);
    store.patch(renamed('Dog', 'Dog-w'));
    await vi.advanceTimersByTimeAsync(220);
    const first = underWay();
    const run = store.action(async (step) => {
      await step(async () => (await first.held, fake.command(trashed('Ant'))));
    });
    await settle();
    expect([store.undoStops, store.canUndo]).toEqual([true, true]);
    const undone = store.undo();
    first.go();
    await Promise.all([run, undone]);
    expect([text(fake.stored()), store.undoStops, store.undoLabel]).toEqual(['Ant Dog-w', false, 'pages[2] Dog-w.name: "Dog" → "Dog-w"']);
  });

  // Each row: what the header's Undo shows, as the screen last drew it, then what a press does. The first
  // action's entry is on top; it ends while the second still runs, whose press must be named.
  it.each([
    { second: 'a duplicate', showing: false, named: 'added "X copy"', made: 'added 2 pages' },
    {
      second: 'a prompt run beside an import',
      showing: true,
      named: 'pages[2] X.prompt: "" → "prompt of X"',
      made: 'pages[2] X.prompt: "" → "prompt of X" (+1 more)',
    },
  ])('names what a press takes back when the first of two actions ends: $second', async ({ showing, named, made }) => {
    const { store, fake, notices } = await opened(['A', 'B', 'X', 'Y']);
    const shown = headerOf(store);
    if (showing) await store.replace(fake.command((doc) => void doc.pages.push({ ...doc.pages[0], id: 'Z', name: 'Z' })));
    const [first, second] = [underWay(), underWay()];
    const removing = store.action(async (step) => {
      for (const id of ['A', 'B']) if (!(await step(async () => (id === 'B' && (await first.held), fake.command(trashed(id)))))) return;
    });
    await settle();
    const change = (id: string) => (showing ? prompted(id) : copied(id));
    const running = store.action(async (step) => {
      for (const id of ['X', 'Y', 'Y'])
        if (!(await step(async () => (id === 'Y' && (await second.held), fake.command(change(id)))))) return;
    }, showing);
    await settle();
    expect(shown()).toBe('removed "A"');
    first.go();
    await removing;
    expect(shown()).toBe(named);
    const undone = store.undo();
    second.go();
    await Promise.all([running, undone]);
    expect([text(fake.stored()), shown(), store.redoLabel]).toEqual([`X Y${showing ? ' Z' : ''} | A B`, 'removed 2 pages', made]);
    expect(notices).toEqual([`stopping: ${named}`]);
  });

  // The header is drawn again when an action begins: it no longer names the import its press keeps.
  it('says that the Undo stops an action as soon as it begins', async () => {
    const { store, fake } = await opened(['A']);
    const shown = headerOf(store);
    await store.replace(fake.command((doc) => void doc.pages.push({ ...doc.pages[0], id: 'X', name: 'X' })));
    expect(shown()).toBe('added "X"');
    const first = underWay();
    const run = store.action(async (step) => void (await step(async () => (await first.held, fake.command(prompted('X'))))), true);
    await settle();
    expect(shown()).toBe('stop what is running');
    const undone = store.undo();
    first.go();
    await Promise.all([run, undone]);
    expect([text(fake.stored()), fake.stored().pages[1].prompt, shown()]).toEqual(['A X', '', 'added "X"']);
  });

  // The screen is left while Bee's command is under way, and the book opened again: that screen loads the
  // book once the action, or the Undo that stops it, has ended, and records no step for it.
  it.each([
    { left: 'while its Undo stops the action', pressed: true, after: 'Ant Bee Cat Dog Eel' },
    { left: 'while the action runs', pressed: false, after: 'Dog Eel | Ant Bee Cat' },
  ])('shows the book as stored on a screen opened again after it was left $left', async ({ pressed, after }) => {
    const fake = fakeBackend(
      book(
        ['Ant', 'Bee', 'Cat', 'Dog', 'Eel'].map((id) => ({ id, name: id })),
        { trash: [] },
      ),
    );
    let reloaded: Promise<void> | null = null;
    const options = (onEndedAfterClose?: () => void) => ({ backend: fake.backend, onError: () => undefined, onEndedAfterClose });
    const again = new BookDocumentStore('b1', options());
    const left = new BookDocumentStore(
      'b1',
      options(() => (reloaded = again.refresh(false))),
    );
    await left.open();
    const bee = underWay();
    const run = left.action(async (step) => {
      for (const id of ['Ant', 'Bee', 'Cat'])
        if (!(await step(async () => (id === 'Bee' && (await bee.held), fake.command(trashed(id)))))) return;
    });
    await settle();
    const undone = pressed ? left.undo() : null;
    await left.close();
    await again.open();
    expect(text(again.project)).toBe('Bee Cat Dog Eel | Ant');
    bee.go();
    await Promise.all([run, undone]);
    await reloaded;
    expect([text(again.project), text(fake.stored()), again.undoLabel]).toEqual([after, after, null]);
  });

  it("keeps a reload's step to what others saved, with an action begun while it waited", async () => {
    const { store, fake } = await opened(['A', 'P1', 'Q1']);
    const [endOfP, endOfQ] = [underWay(), underWay()];
    const removeP = store.action(async (step) => {
      await step(async () => fake.command(trashed('P1')));
      await endOfP.held;
    });
    await settle();
    fake.other(renamed('A', 'A-t'));
    const refreshed = store.refresh();
    await settle();
    const removeQ = store.action(async (step) => {
      await step(async () => fake.command(trashed('Q1')));
      await endOfQ.held;
    });
    await settle();
    endOfP.go();
    await removeP;
    endOfQ.go();
    await Promise.all([removeQ, refreshed]);
    // The answers already held the rename: the reload records nothing, and each removal is its own entry,
    // the one that ran on above the one begun meanwhile.
    const labels: (string | null)[] = [];
    while (store.canUndo) {
      labels.push(store.undoLabel);
      await store.undo();
    }
    expect(labels).toEqual(['removed "P1"', 'removed "Q1"']);
    expect([
      fake
        .stored()
        .pages.map((p) => p.name)
        .sort(),
      fake.stored().trash,
    ]).toEqual([['A-t', 'P1', 'Q1'], []]);
  });

  it('takes back two actions that run at once with two presses, the one the header names first', async () => {
    const { store, fake } = await opened(['A', 'B', 'C', 'X', 'Y']);
    const [describing, removing] = [underWay(), underWay()];
    const commands: string[] = [];
    const command = (id: string, change: (doc: Project) => void, held?: Promise<void>) => async () => {
      commands.push(id);
      if (held) await held;
      return fake.command(change);
    };
    const describe = store.action(async (step) => {
      for (const id of ['A', 'B', 'C']) if (!(await step(command(id, prompted(id), id === 'A' ? undefined : describing.held)))) return;
    }, true);
    await settle();
    const bulk = store.action(async (step) => {
      for (const id of ['X', 'Y']) if (!(await step(command(id, trashed(id), id === 'Y' ? removing.held : undefined)))) return;
    });
    await settle();
    // The prompt run's entry came first and stays on top while it runs; the remove's goes below it.
    expect(store.undoLabel).toBe('pages[1] A.prompt: "" → "prompt of A"');
    const undone = [store.undo()];
    // The prompt run stops; the next press stops the remove, and the header names it, not the run's entry.
    expect([store.stopping, store.undoLabel]).toEqual([null, 'removed "X"']);
    undone.push(store.undo());
    removing.go();
    describing.go();
    await Promise.all([describe, bulk, ...undone]);
    expect(commands).toEqual(['A', 'B', 'X', 'Y']);
    expect([fake.stored().pages.map((p) => p.prompt ?? ''), text(fake.stored())]).toEqual([['', '', '', '', ''], 'A B C X Y']);
    expect([store.canUndo, store.redoLabel]).toEqual([false, 'removed 2 pages']);
  });

  it("records a reload's step without the prompt whose answer is still on its way", async () => {
    const { store, fake } = await opened(['A', 'B', 'C']);
    const answered = underWay();
    const describe = store.action(async (step) => {
      await step(async () => fake.command(prompted('A')));
      await step(async () => {
        const answer = fake.command(prompted('B'));
        fake.other(renamed('C', 'C-t'));
        await answered.held;
        return answer;
      });
    }, true);
    await settle();
    // B's prompt is stored and the assistant has saved; the screen reloads before B's answer reaches it.
    const refreshed = store.refresh();
    await settle();
    answered.go();
    await Promise.all([describe, refreshed]);
    // The reload's step is the rename alone; the run's entry holds both prompts.
    expect(store.undoLabel).toBe('pages[3] C-t.name: "C" → "C-t"');
    await store.undo();
    expect([store.undoLabel, text(fake.stored())]).toEqual(['pages[1] A.prompt: "" → "prompt of A" (+1 more)', 'A B C']);
  });

  it('saves an edit made just before an Undo that stops an action before its first command', async () => {
    const { store, fake } = await opened(['A', 'B']);
    store.patch(renamed('B', 'B-1'));
    const release = fake.hold('save');
    const removing = store.action(async (step) => {
      await store.flush();
      await step(async () => fake.command(trashed('A')));
    });
    await settle();
    store.patch(renamed('A', 'A-2'));
    const undone = store.undo();
    release();
    expect(await removing).toEqual({ entry: null, stopped: true });
    await undone;
    await store.close();
    expect(text(fake.stored())).toBe('A-2 B-1');
  });

  it("gives the toast's Undo the whole action: after the screen was left, and in parts a failed restore left", async () => {
    const left = await opened(['A', 'B', 'C']);
    const next = underWay();
    const run = left.store.action(async (step) => {
      await step(async () => (await next.held, left.fake.command(trashed('A'))));
      await step(async () => left.fake.command(trashed('B')));
    });
    await settle();
    await left.store.close();
    next.go();
    await left.store.undoAction((await run).entry);
    expect(text(left.fake.stored())).toBe('A B C');

    const { store, fake, errors } = await opened(['A', 'B', 'C']);
    const done = await store.action(async (step) => {
      await step(async () => fake.command(trashed('A')));
      fake.other(renamed('C', 'C-o'));
      await step(async () => fake.command(trashed('B')));
    });
    // The Undo brings B back and fails on A's step.
    const restore = fake.backend.restore;
    let restores = 0;
    fake.backend.restore = async (...args) => {
      if (++restores === 2) throw new Error('restore failed');
      return restore(...args);
    };
    await store.undo();
    await store.redo();
    expect(text(fake.stored())).toBe('C-o | A B');
    await store.undoAction(done.entry);
    expect(text(fake.stored())).toBe('A B C-o');
    expect(errors).toEqual(['restore failed']);
  });
});

describe('BookDocumentStore and pages that cannot come back', () => {
  // After the action, Bee's picture left the book folder: the back end's restore leaves it out, and the
  // Undo says so instead of claiming the whole action.
  it('names the pages an Undo could not bring back', async () => {
    const { store, fake, errors, notices } = await openStore(
      book(
        ['Ant', 'Bee', 'Cat', 'Dog'].map((id) => ({ id, name: id })),
        { trash: [] },
      ),
    );
    const done = await store.action(async (step) => {
      for (const id of ['Ant', 'Bee', 'Cat']) await step(async () => fake.command(trashed(id)));
    });
    const restore = fake.backend.restore;
    fake.backend.restore = async (...args) => {
      const answer = await restore(...args);
      const left = { ...answer, pages: answer.pages.filter((page) => page.id !== 'Bee') };
      fake.setStored(left);
      return structuredClone(left);
    };
    await store.undoAction(done.entry);
    expect([text(fake.stored()), notices, errors]).toEqual(['Ant Cat Dog', ['not back: Bee'], []]);
  });
});

describe('BookDocumentStore loading', () => {
  it('marks a failed load and reports its error', async () => {
    const fake = fakeBackend(book([]));
    fake.failing.add('load');
    const errors: unknown[] = [];
    const store = new BookDocumentStore('b1', { backend: fake.backend, onError: (e) => errors.push(e) });
    await store.open();
    expect([store.failed, store.project, errors.length]).toEqual([true, null, 1]);
  });
});

describe('books left while their save fails', () => {
  async function leftFailing() {
    const opened = await openStore();
    const leave = flushOnClose('b1', opened.store);
    opened.fake.failing.add('save');
    opened.store.patch(rename('Unsaved'));
    await vi.advanceTimersByTimeAsync(220);
    leave();
    await settle();
    return opened;
  }
  const asked =
    'The last changes to “\u2068Unsaved\u2069” are not saved: Save failed\n\nClose the window anyway? Those changes will be lost.';

  it("stays on the window's close flush, which sends it and asks while it fails, until another book is opened", async () => {
    const { fake } = await leftFailing();
    // Leaving sent it again.
    expect(fake.count('save')).toBe(2);
    expect(await flushBeforeClosing()).toBe(asked);
    expect(fake.count('save')).toBe(3);
    fake.failing.delete('save');
    await sendLeft('b2');
    expect([fake.count('save'), fake.stored().name, await flushBeforeClosing()]).toEqual([4, 'Unsaved', '']);
  });

  it('is sent again when the same book is opened again, and the new screen takes over its edit', async () => {
    const { store: left, fake } = await leftFailing();
    const taken = await sendLeft('b1');
    expect([taken, fake.count('save'), fake.stored().name]).toEqual([left, 3, 'Book']);
    // The new screen shows the edit, says it is not saved, and is the one that sends it.
    const again = new BookDocumentStore('b1', { backend: fake.backend, onError: () => {} });
    await again.open();
    again.takeOver(left);
    expect([again.project?.name, again.unsaved, await flushBeforeClosing()]).toEqual(['Unsaved', true, '']);
    fake.failing.delete('save');
    await again.flush();
    expect([fake.count('save'), fake.stored().name, again.unsaved]).toEqual([4, 'Unsaved', false]);
  });
});
