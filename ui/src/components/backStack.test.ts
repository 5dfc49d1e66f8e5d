import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

/** A session history that steps asynchronously, as a browser does. */
function fakeWindow() {
  const entries: unknown[] = [null];
  let index = 0;
  let pending = 0;
  const listeners: (() => void)[] = [];
  const go = (delta: number) => {
    pending += 1;
    setTimeout(() => {
      pending -= 1;
      index = Math.max(0, Math.min(entries.length - 1, index + delta));
      for (const listener of listeners) listener();
    }, 5);
  };
  const history = {
    get state() {
      return entries[index];
    },
    pushState(state: unknown) {
      // A push while a step is on its way lands wherever the browser happens to be.
      if (pending > 0) throw new Error('pushState while a traversal is pending');
      entries.splice(index + 1, entries.length, state);
      index += 1;
    },
    replaceState(state: unknown) {
      entries[index] = state;
    },
    go,
    back: () => go(-1),
  };
  return {
    window: { history, addEventListener: (_: string, l: () => void) => listeners.push(l) },
    index: () => index,
    states: () => entries.slice(1, index + 1),
    userBack: () => go(-1),
  };
}

let fake: ReturnType<typeof fakeWindow>;
let steps: typeof import('./backStack');

beforeEach(async () => {
  vi.useFakeTimers();
  vi.resetModules();
  fake = fakeWindow();
  (globalThis as { window?: unknown }).window = fake.window;
  steps = await import('./backStack');
});
afterEach(() => {
  delete (globalThis as { window?: unknown }).window;
  vi.useRealTimers();
});

const ref = (fn: () => void = () => undefined) => ({ current: fn });

describe('back stack', () => {
  it('keeps one entry per open view when a view closes and another opens in one drawing', async () => {
    const onBackB = vi.fn();
    const book = steps.pushBackStep('project:a', ref());
    const jobs = steps.pushBackStep('global-jobs', ref());
    expect(fake.index()).toBe(2);
    // The jobs sheet closes and another book replaces the open one.
    steps.removeBackStep(jobs);
    steps.removeBackStep(book);
    const other = steps.pushBackStep('project:b', ref(onBackB));
    await vi.advanceTimersByTimeAsync(50);
    expect(fake.states()).toEqual([{ back: 'project:b' }]);

    fake.userBack();
    await vi.advanceTimersByTimeAsync(50);
    expect(onBackB).toHaveBeenCalledTimes(1);
    steps.removeBackStep(other);
    await vi.advanceTimersByTimeAsync(50);
    expect(fake.index()).toBe(0);
  });

  it('a dialog that closes and opens a screen leaves the screen one step', async () => {
    const onBackBook = vi.fn();
    const sheet = steps.pushBackStep('sheet', ref());
    steps.removeBackStep(sheet);
    steps.pushBackStep('project:new', ref(onBackBook));
    await vi.advanceTimersByTimeAsync(50);
    expect(fake.states()).toEqual([{ back: 'project:new' }]);
    fake.userBack();
    await vi.advanceTimersByTimeAsync(50);
    expect(onBackBook).toHaveBeenCalledTimes(1);
  });

  it('the back action closes only the topmost view; a view closed by its own button takes its entry away', async () => {
    const onBackScreen = vi.fn();
    const onBackSheet = vi.fn();
    steps.pushBackStep('project:a', ref(onBackScreen));
    const sheet = steps.pushBackStep('sheet', ref(onBackSheet));
    fake.userBack();
    await vi.advanceTimersByTimeAsync(50);
    expect([onBackSheet.mock.calls.length, onBackScreen.mock.calls.length]).toEqual([1, 0]);
    steps.removeBackStep(sheet);
    await vi.advanceTimersByTimeAsync(50);
    expect(fake.index()).toBe(1);

    const again = steps.pushBackStep('sheet', ref(onBackSheet));
    steps.removeBackStep(again); // closed with its own button
    await vi.advanceTimersByTimeAsync(50);
    fake.userBack();
    await vi.advanceTimersByTimeAsync(50);
    expect([onBackSheet.mock.calls.length, onBackScreen.mock.calls.length]).toEqual([1, 1]);
  });
});
