import { describe, expect, it } from 'vitest';
import { noteBookStep, takeBookStep } from './bookSteps';
import { bookOf } from './testRecords';

describe('noteBookStep', () => {
  const before = bookOf({ id: 'b1', name: 'Before' });
  const after = bookOf({ id: 'b1', name: 'After' });

  it.each([
    ['the book itself', (book: object) => book],
    ['a book and its warnings', (book: object) => [book, ['a warning']]],
    ['a record holding the book', (book: object) => ({ project: book, warnings: [] })],
  ])('ties the step to the book when the answer is %s', (_, shape) => {
    const book = bookOf({ id: 'b1', name: 'After' });
    noteBookStep(shape(book), { before, after });
    expect(takeBookStep(book)).toEqual({ before, after });
    expect(takeBookStep(book)).toBeUndefined();
  });

  it('ties nothing to another book, nor a step that is not two documents of the book', () => {
    const other = bookOf({ id: 'b2' });
    noteBookStep(other, { before, after });
    const book = bookOf({ id: 'b1' });
    noteBookStep(book, { before, after: { id: 'b1' } });
    expect([takeBookStep(other), takeBookStep(book)]).toEqual([undefined, undefined]);
  });
});
