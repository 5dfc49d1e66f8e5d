// Copy-on-write edits of a JSON document. A change runs on a draft that copies an
// object or an array only when something in it is written, so the result shares
// every untouched part with the document it came from, and that document is
// never written. An edit of one slider on a book of many pages copies the few
// objects on the path to that value instead of the whole book.

const stateKey = Symbol('draft');

interface DraftState {
  /** The object the draft stands for; never written. */
  base: object;
  /** The shallow copy that takes the writes, made at the first write or the first child drafted. */
  copy: Record<PropertyKey, unknown> | null;
  /** Something in this object, or below it, was written. */
  modified: boolean;
  parent: DraftState | null;
  /** The change has ended: the draft only reads from now on. */
  finished: boolean;
  result?: object;
}

const hasOwn = (value: object, key: PropertyKey) => Object.prototype.hasOwnProperty.call(value, key);

function isDraftable(value: unknown): value is object {
  if (typeof value !== 'object' || value === null) return false;
  if (Array.isArray(value)) return true;
  const proto: unknown = Object.getPrototypeOf(value);
  return proto === Object.prototype || proto === null;
}

function stateOf(value: unknown): DraftState | undefined {
  return isDraftable(value) ? ((value as Record<PropertyKey, unknown>)[stateKey] as DraftState | undefined) : undefined;
}

const latest = (state: DraftState) => state.copy ?? (state.base as Record<PropertyKey, unknown>);

function copyOf(state: DraftState): Record<PropertyKey, unknown> {
  if (!state.copy) state.copy = (Array.isArray(state.base) ? [...state.base] : { ...state.base }) as Record<PropertyKey, unknown>;
  return state.copy;
}

function markModified(state: DraftState): void {
  for (let at: DraftState | null = state; at && !at.modified; at = at.parent) {
    copyOf(at);
    at.modified = true;
  }
}

const finishedText = 'a document draft was written after its change had ended';

function createDraft(base: object, parent: DraftState | null, all: DraftState[]): object {
  const state: DraftState = { base, copy: null, modified: false, parent, finished: false };
  all.push(state);
  const write = () => {
    if (state.finished) throw new Error(finishedText);
  };
  // The proxy's own target stays empty: every trap answers from the base or the copy.
  return new Proxy(Array.isArray(base) ? [] : {}, {
    get(_target, key, receiver) {
      if (key === stateKey) return state;
      const source = latest(state);
      if (!hasOwn(source, key)) return Reflect.get(source, key, receiver);
      const value = source[key];
      // Values the change put in are its own; only parts of the base are drafted, once.
      if (state.finished || !isDraftable(value) || stateOf(value) || value !== (state.base as Record<PropertyKey, unknown>)[key])
        return value;
      const child = createDraft(value, state, all);
      copyOf(state)[key] = child;
      return child;
    },
    set(_target, key, value) {
      write();
      const source = latest(state);
      if (hasOwn(source, key) && Object.is(source[key], value)) return true;
      copyOf(state)[key] = value;
      markModified(state);
      return true;
    },
    deleteProperty(_target, key) {
      write();
      if (!hasOwn(latest(state), key)) return true;
      delete copyOf(state)[key];
      markModified(state);
      return true;
    },
    defineProperty(_target, key, descriptor) {
      write();
      markModified(state);
      return Reflect.defineProperty(copyOf(state), key, descriptor);
    },
    has: (_target, key) => key in latest(state),
    ownKeys: () => Reflect.ownKeys(latest(state)),
    getOwnPropertyDescriptor(_target, key) {
      const descriptor = Reflect.getOwnPropertyDescriptor(latest(state), key);
      // An array's length cannot be reported as configurable: the empty target's is not.
      if (!descriptor || (Array.isArray(state.base) && key === 'length')) return descriptor;
      return { ...descriptor, configurable: true };
    },
    getPrototypeOf: () => Object.getPrototypeOf(state.base),
    setPrototypeOf: () => false,
    preventExtensions: () => false,
  });
}

/** Replaces drafts by their results, in place in the copies and in the objects the change made. */
function finalize(value: unknown, walked: Set<object>): unknown {
  const state = stateOf(value);
  if (state) {
    if (state.result) return state.result;
    state.result = state.modified ? copyOf(state) : state.base;
    if (state.modified) finalizeMembers(state.result, walked);
    return state.result;
  }
  if (isDraftable(value) && !walked.has(value)) {
    walked.add(value);
    finalizeMembers(value, walked);
  }
  return value;
}

function finalizeMembers(object: object, walked: Set<object>): void {
  const members = object as Record<PropertyKey, unknown>;
  for (const key of Object.keys(members)) {
    const member = members[key];
    if (typeof member !== 'object' || member === null) continue;
    const done = finalize(member, walked);
    if (done !== member) members[key] = done;
  }
}

/**
 * Runs `change` on a draft of `base` and returns the changed document; `base`
 * itself when nothing was written. Drafts kept beyond the change read as the
 * result, and writing to them throws.
 */
export function edited<T extends object>(base: T, change: (draft: T) => void): T {
  const all: DraftState[] = [];
  const root = createDraft(base, null, all) as T;
  try {
    change(root);
    return finalize(root, new Set()) as T;
  } finally {
    for (const state of all) state.finished = true;
  }
}

/** A plain deep copy of a document or of a part of a draft (structuredClone cannot read a draft). */
export function plainCopy<T>(value: T): T {
  return JSON.parse(JSON.stringify(value)) as T;
}
