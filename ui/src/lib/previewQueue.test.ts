import { describe, expect, it } from 'vitest';
import { dropPreviews, enqueuePreview, isSuperseded } from './previewQueue';

function deferred<T>() {
  let resolve!: (v: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}
const flush = () => new Promise((r) => setTimeout(r, 0));

describe('preview queue', () => {
  it('runs at most two at once and starts the next when one settles', async () => {
    const started: string[] = [];
    const gates = { a: deferred<string>(), b: deferred<string>(), c: deferred<string>() };
    const run = (k: keyof typeof gates) => () => {
      started.push(k);
      return gates[k].promise;
    };
    const a = enqueuePreview('q1:a', run('a'));
    enqueuePreview('q1:b', run('b'));
    const c = enqueuePreview('q1:c', run('c'));
    expect(started).toEqual(['a', 'b']);
    gates.a.resolve('A');
    await expect(a).resolves.toBe('A');
    await flush();
    expect(started).toEqual(['a', 'b', 'c']);
    gates.b.resolve('B');
    gates.c.resolve('C');
    await expect(c).resolves.toBe('C');
  });

  it('drops a waiting request for a newer one with the same key, but not a running one', async () => {
    const gate = deferred<void>();
    const block = () => gate.promise;
    const running1 = enqueuePreview('q2:x', block);
    const running2 = enqueuePreview('q2:y', block);
    const waiting = enqueuePreview('q2:z', async () => 'old');
    const newer = enqueuePreview('q2:z', async () => 'new');
    const sameAsRunning = enqueuePreview('q2:x', async () => 'second x');
    const dropped = await waiting.catch((e) => e);
    expect(isSuperseded(dropped)).toBe(true);
    gate.resolve();
    await Promise.all([running1, running2]);
    await expect(newer).resolves.toBe('new');
    await expect(sameAsRunning).resolves.toBe('second x');
  });

  it('dropPreviews rejects waiting requests by key prefix', async () => {
    const gate = deferred<void>();
    enqueuePreview('q3:run1', () => gate.promise);
    enqueuePreview('q3:run2', () => gate.promise);
    const keep = enqueuePreview('other:1', async () => 1);
    const drop = enqueuePreview('q3:page:1', async () => 2);
    dropPreviews('q3:page');
    expect(isSuperseded(await drop.catch((e) => e))).toBe(true);
    gate.resolve();
    await expect(keep).resolves.toBe(1);
  });
});
