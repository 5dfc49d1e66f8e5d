// A keyed queue for preview computations: at most two run at once, and a waiting
// request is dropped as soon as a newer one with the same key arrives.

export const maxRunning = 2;
const superseded: unique symbol = Symbol('superseded');

interface Waiting {
  run: () => Promise<unknown>;
  resolve: (value: unknown) => void;
  reject: (error: unknown) => void;
}

const waitingPreviews = new Map<string, Waiting>();
let runningPreviews = 0;

export function isSuperseded(error: unknown): boolean {
  return error === superseded;
}

function pump(): void {
  while (runningPreviews < maxRunning && waitingPreviews.size > 0) {
    const [key, request] = waitingPreviews.entries().next().value as [string, Waiting];
    waitingPreviews.delete(key);
    runningPreviews += 1;
    let started: Promise<unknown>;
    try {
      started = Promise.resolve(request.run());
    } catch (error) {
      started = Promise.reject(error);
    }
    started.then(request.resolve, request.reject).finally(() => {
      runningPreviews -= 1;
      pump();
    });
  }
}

export function enqueuePreview<T>(key: string, run: () => Promise<T>): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const earlier = waitingPreviews.get(key);
    if (earlier) {
      waitingPreviews.delete(key);
      earlier.reject(superseded);
    }
    waitingPreviews.set(key, { run, resolve: resolve as (v: unknown) => void, reject });
    pump();
  });
}

export function dropPreviews(prefix: string): void {
  for (const [key, request] of [...waitingPreviews]) {
    if (!key.startsWith(prefix)) continue;
    waitingPreviews.delete(key);
    request.reject(superseded);
  }
}
