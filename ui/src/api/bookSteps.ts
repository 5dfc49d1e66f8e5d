// The step a command or a job made in a book. A command that changed a book
// answers, beside the book, what its own saves changed there, as two books that
// differ by those saves alone (a job's comes with its result from get_job). The
// window's undo takes back exactly that step, never what another writer (a job,
// the assistant) saved before or while the command ran.
import type { Project } from './types';

export interface BookStep {
  before: Project;
  after: Project;
}

const steps = new WeakMap<object, BookStep>();

const isBook = (value: unknown, id: string): value is Project =>
  typeof value === 'object' &&
  value !== null &&
  (value as { id?: unknown }).id === id &&
  Array.isArray((value as { pages?: unknown }).pages);

const isStep = (step: unknown): step is BookStep =>
  typeof step === 'object' &&
  step !== null &&
  isBook((step as BookStep).before, (step as BookStep).before?.id) &&
  isBook((step as BookStep).after, (step as BookStep).before.id);

/** Ties `step` to the book in `value` (the value itself, or a member or entry of it: [book, warnings]). */
export function noteBookStep(value: unknown, step: unknown): void {
  if (!isStep(step) || typeof value !== 'object' || value === null) return;
  const id = step.before.id;
  const book = isBook(value, id) ? value : Object.values(value).find((part) => isBook(part, id));
  if (book) steps.set(book, step);
}

/** The step the command that answered `book` made, when it told one; taken once, so it is recorded once. */
export function takeBookStep(book: Project): BookStep | undefined {
  const step = steps.get(book);
  steps.delete(book);
  return step;
}
