import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ListenJobEvent } from './events';
import { activeJobsOf, batchProgressOf, errorText, JobClient, type Invoke, type Job } from './jobs';
import { takeBookStep } from './bookSteps';
import { bookOf, jobOf } from './testRecords';
import type { Project } from './types';

const job = (over: Partial<Job>): Job => jobOf({ command: 'export_interior', ...over });

/** A scripted back end: the job list it answers, and every call it received. */
function backEnd() {
  const state = {
    jobs: [] as Job[],
    listError: null as string | null,
    results: new Map<string, unknown>(),
    steps: new Map<string, unknown>(),
    calls: [] as { command: string; args: object | undefined }[],
    listDelay: null as Promise<void> | null,
  };
  const invoke = vi.fn(async (command: string, args?: object) => {
    state.calls.push({ command, args });
    if (command === 'list_jobs') {
      if (state.listDelay) await state.listDelay;
      if (state.listError) throw state.listError;
      return state.jobs.map((j) => ({ ...j }));
    }
    if (command === 'get_job') {
      const id = (args as { id: string }).id;
      return { job: state.jobs.find((j) => j.id === id), result: state.results.get(id) ?? null, step: state.steps.get(id) ?? null };
    }
    if (command === 'enqueue_jobs') {
      const made = (args as { requests: { command: string }[] }).requests.map((r, i) => job({ id: `new${i}`, command: r.command }));
      state.jobs = [...made, ...state.jobs];
      return made;
    }
    return null;
  });
  // The back end's events: handlers by event name, and a way to send one.
  const handlers = new Map<string, Set<(payload: unknown) => void>>();
  const listen: ListenJobEvent = (event, handler) => {
    const set = handlers.get(event) ?? new Set();
    handlers.set(event, set);
    const h = handler as (payload: unknown) => void;
    set.add(h);
    return () => set.delete(h);
  };
  const emit = (event: string, payload: unknown) => handlers.get(event)?.forEach((h) => h(payload));
  return {
    state,
    invoke,
    emit,
    listening: () => [...handlers.values()].reduce((n, set) => n + set.size, 0),
    // The stand-in answers by the command's name, as the back end does; its replies are the test's own.
    client: new JobClient(invoke as unknown as Invoke, listen),
    count: (c: string) => state.calls.filter((x) => x.command === c).length,
  };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('waitForJob', () => {
  it('resolves with the result of get_job, asked exactly once', async () => {
    const b = backEnd();
    b.state.jobs = [job({ id: 'a', status: 'running' })];
    await b.client.refreshJobs();
    const done = b.client.waitForJob('a');
    b.state.jobs = [job({ id: 'a', status: 'completed' })];
    b.state.results.set('a', { path: '/out.pdf' });
    await vi.advanceTimersByTimeAsync(1000);
    await expect(done).resolves.toEqual({ path: '/out.pdf' });
    await vi.advanceTimersByTimeAsync(3000);
    expect(b.count('get_job')).toBe(1);
  });

  it("ties the step get_job answers to the book in the job's result, as a command's answer", async () => {
    const b = backEnd();
    const before = bookOf({ id: 'b1', pages: [{ id: 'p1', name: 'A' }] });
    const after = bookOf({ id: 'b1', pages: [{ id: 'p1', name: 'A', monoProcessed: true }] });
    b.state.jobs = [job({ id: 'a', status: 'completed' })];
    b.state.results.set('a', [structuredClone(after), ['a note']]);
    b.state.steps.set('a', { before, after });
    await b.client.refreshJobs();
    const [book] = await b.client.waitForJob<[Project, string[]]>('a');
    expect(takeBookStep(book)).toEqual({ before, after });
  });

  it.each([
    [{ status: 'cancelled', error: '', note: '' }, 'Job Cancelled'],
    [{ status: 'cancelled', error: null, note: 'Cancelled before execution' }, 'Cancelled before execution'],
    [{ status: 'failed', error: 'this project has no pages yet', note: 'x' }, 'this project has no pages yet'],
    [{ status: 'interrupted', error: '', note: '' }, 'Job Interrupted'],
  ] as const)('rejects an ended job with a text: %j', async (end, text) => {
    const b = backEnd();
    b.state.jobs = [job({ id: 'a', ...end })];
    await b.client.refreshJobs();
    await expect(b.client.waitForJob('a')).rejects.toBe(text);
    expect(b.count('get_job')).toBe(0);
  });

  it('waits for a job missing from the list until a refresh lists it', async () => {
    const b = backEnd();
    const done = b.client.waitForJob('late');
    await vi.advanceTimersByTimeAsync(2000);
    b.state.jobs = [job({ id: 'late', status: 'completed' })];
    b.state.results.set('late', 7);
    await vi.advanceTimersByTimeAsync(1000);
    await expect(done).resolves.toBe(7);
  });

  it('runAsJob sends one request and resolves with the job result', async () => {
    const b = backEnd();
    const done = b.client.runAsJob('export_interior', { id: 'b1', outPath: null, skipUndrawn: false });
    await vi.advanceTimersByTimeAsync(0);
    expect(b.state.calls[0]).toEqual({
      command: 'enqueue_jobs',
      args: { requests: [{ command: 'export_interior', args: { id: 'b1', outPath: null, skipUndrawn: false } }], sequential: false },
    });
    b.state.jobs = [job({ id: 'new0', status: 'completed' })];
    b.state.results.set('new0', { pages: 3 });
    await vi.advanceTimersByTimeAsync(1000);
    await expect(done).resolves.toEqual({ pages: 3 });
  });

  it('a failed enqueue rejects with its sentence before any waiting', async () => {
    const invoke = vi.fn(async () => {
      throw 'Choose between 1 and 10000 jobs';
    });
    await expect(new JobClient(invoke).runAsJob('export_cover', {})).rejects.toBe('Choose between 1 and 10000 jobs');
    expect(invoke).toHaveBeenCalledTimes(1);
  });
});

describe('refresh and polling', () => {
  it('shares one request between overlapping refreshes', async () => {
    const b = backEnd();
    let release!: () => void;
    b.state.listDelay = new Promise((r) => (release = r));
    const first = b.client.refreshJobs();
    const second = b.client.refreshJobs();
    expect(second).toBe(first);
    release();
    await first;
    expect(b.count('list_jobs')).toBe(1);
    b.state.listDelay = null;
    await b.client.refreshJobs();
    expect(b.count('list_jobs')).toBe(2);
  });

  it('keeps the last list on a failed refresh and clears the error on the next success', async () => {
    const b = backEnd();
    b.state.jobs = [job({ id: 'a' })];
    await b.client.refreshJobs();
    b.state.listError = 'database is locked';
    await b.client.refreshJobs();
    expect(b.client.current()).toEqual({ jobs: [job({ id: 'a' })], error: 'Database is locked' });
    b.state.listError = null;
    await b.client.refreshJobs();
    expect(b.client.current().error).toBeNull();
  });

  it('polls once a second while anyone listens, and restarts with an immediate refresh', async () => {
    const b = backEnd();
    const stopA = b.client.subscribeJobs(() => undefined);
    const stopB = b.client.subscribeJobs(() => undefined);
    await vi.advanceTimersByTimeAsync(0);
    expect(b.count('list_jobs')).toBe(1);
    stopA();
    await vi.advanceTimersByTimeAsync(2000);
    expect(b.count('list_jobs')).toBe(3);
    stopB();
    await vi.advanceTimersByTimeAsync(5000);
    expect(b.count('list_jobs')).toBe(3);
    const stopC = b.client.subscribeJobs(() => undefined);
    await vi.advanceTimersByTimeAsync(0);
    expect(b.count('list_jobs')).toBe(4);
    stopC();
  });
});

describe('job events', () => {
  it('ends a waited job on "job-finished" without waiting for the poll', async () => {
    const b = backEnd();
    b.state.jobs = [job({ id: 'a', status: 'running' })];
    const stop = b.client.subscribeJobs(() => undefined);
    await vi.advanceTimersByTimeAsync(0);
    const done = b.client.waitForJob('a');
    b.state.results.set('a', { path: '/out.pdf' });
    b.emit('job-finished', job({ id: 'a', status: 'completed' }));
    await vi.advanceTimersByTimeAsync(0);
    await expect(done).resolves.toEqual({ path: '/out.pdf' });
    expect(b.count('list_jobs')).toBe(1);
    stop();
    expect(b.listening()).toBe(0);
  });

  it('keeps a job ended when a list read that began before the end answers it as running', async () => {
    const b = backEnd();
    b.state.jobs = [job({ id: 'a', status: 'running' })];
    const stop = b.client.subscribeJobs(() => undefined);
    await vi.advanceTimersByTimeAsync(0);
    let release!: () => void;
    b.state.listDelay = new Promise((r) => (release = r));
    const read = b.client.refreshJobs();
    b.emit('job-finished', job({ id: 'a', status: 'failed', error: 'no pages' }));
    release();
    await read;
    expect(b.client.current().jobs).toEqual([job({ id: 'a', status: 'failed', error: 'no pages' })]);
    stop();
  });

  it('asks for the list at once when a job it does not know ends', async () => {
    const b = backEnd();
    const stop = b.client.subscribeJobs(() => undefined);
    await vi.advanceTimersByTimeAsync(0);
    b.state.jobs = [job({ id: 'x', status: 'completed' })];
    b.emit('job-finished', job({ id: 'x', status: 'completed' }));
    await vi.advanceTimersByTimeAsync(0);
    expect([b.count('list_jobs'), b.client.current().jobs.map((j) => j.id)]).toEqual([2, ['x']]);
    stop();
  });

  it('keeps a job it did not know ended when the list it then asks for still has it running', async () => {
    const b = backEnd();
    const stop = b.client.subscribeJobs(() => undefined);
    await vi.advanceTimersByTimeAsync(0);
    b.state.jobs = [job({ id: 'x', status: 'running' })];
    b.emit('job-finished', job({ id: 'x', status: 'completed' }));
    await vi.advanceTimersByTimeAsync(0);
    expect(b.client.current().jobs).toEqual([job({ id: 'x', status: 'completed' })]);
    stop();
  });

  it.each([
    [
      'the one running job of its kind',
      [job({ id: 'i', status: 'running' })],
      { kind: 'interior', done: 3, total: 9, label: 'Owl' },
      [[3, 9, 'Owl']],
    ],
    [
      'the ebook job for an ebook export',
      [job({ id: 'e', command: 'export_ebook_pdf', status: 'running' })],
      { kind: 'ebook', done: 1, total: 2, label: '' },
      [[1, 2, 'Starting']],
    ],
    [
      'no job when two of its kind run',
      [job({ id: 'i1', status: 'running' }), job({ id: 'i2', status: 'running' })],
      { kind: 'interior', done: 1, total: 2, label: 'Fox' },
      [
        [0, 0, 'Starting'],
        [0, 0, 'Starting'],
      ],
    ],
    [
      'no job for progress without a kind',
      [job({ id: 'i', status: 'running' })],
      { done: 1, total: 2, label: 'Fox' },
      [[0, 0, 'Starting']],
    ],
  ])('gives "export-progress" to %s', async (_, jobs, progress, shown) => {
    const b = backEnd();
    b.state.jobs = jobs.map((j) => ({ ...j, done: 0, total: 0, note: 'Starting' }));
    const stop = b.client.subscribeJobs(() => undefined);
    await vi.advanceTimersByTimeAsync(0);
    b.emit('export-progress', progress);
    expect(b.client.current().jobs.map((j) => [j.done, j.total, j.note])).toEqual(shown);
    stop();
  });
});

describe('pageBatchProgress', () => {
  const draw = (id: string, status: string, batchId: string | null, createdAt = id) =>
    job({ id, status, batchId, createdAt, projectId: 'book', command: 'generate_page_image' });

  it('prefers an older active batch of several jobs over a newer finished single job', () => {
    const jobs = [draw('n', 'completed', 'b2'), draw('o1', 'running', 'b1'), draw('o2', 'queued', 'b1'), draw('o3', 'failed', 'b1')];
    expect(batchProgressOf(jobs, 'book')).toEqual({
      total: 3,
      done: 1,
      active: 2,
      completed: 0,
      failed: 1,
      cancelled: 0,
      interrupted: 0,
    });
  });

  it('falls back to a single active job, then to the newest group; jobs without a batch group by time', () => {
    expect(batchProgressOf([draw('a', 'completed', 'b2'), draw('b', 'running', 'b1')], 'book')?.active).toBe(1);
    const legacy = [draw('x', 'completed', null, 't1'), draw('y', 'cancelled', null, 't1'), draw('z', 'completed', null, 't0')];
    expect(batchProgressOf(legacy, 'book')).toMatchObject({ total: 2, completed: 1, cancelled: 1 });
  });

  it('is null without page-drawing jobs or without a book id', () => {
    const other = [job({ projectId: 'book', command: 'export_interior', status: 'running' })];
    expect(batchProgressOf(other, 'book')).toBeNull();
    expect(batchProgressOf([draw('a', 'running', 'b')], '')).toBeNull();
    expect(batchProgressOf([draw('a', 'running', 'b')], 'other')).toBeNull();
  });
});

describe('activeBookJobs and errorText', () => {
  it('lists only active jobs of the book, none for an empty id', () => {
    const jobs = [
      job({ id: '1', projectId: 'b', status: 'running' }),
      job({ id: '2', projectId: 'b', status: 'completed' }),
      job({ id: '3', projectId: null, status: 'queued' }),
      job({ id: '4', projectId: 'b', status: 'cancelling' }),
    ];
    expect(activeJobsOf(jobs, 'b').map((j) => j.id)).toEqual(['1', '4']);
    expect(activeJobsOf(jobs, '')).toEqual([]);
    expect(activeJobsOf(jobs, null)).toEqual([]);
  });

  it.each([
    ['plain sentence', 'Plain sentence'],
    [new Error('boom'), 'boom'],
    [new Error('cannot open https://x.test/: timed out'), 'Cannot open https://x.test/: timed out'],
    ['settings.json is not valid', 'settings.json is not valid'],
    [{ message: 'object message' }, 'Object message'],
    [42, '42'],
  ])('%j', (input, text) => expect(errorText(input)).toBe(text));
});
