import { describe, expect, it } from 'vitest';
import type { ComposedPrompt } from '../../api/commands';
import type { ElementKind } from '../../api/generated/records';
import { pageOf } from '../../api/testRecords';
import type { Page } from '../../preview/model';
import { candidateNumber, doneReferences, drawBlocker, drawingChecks, pageArtFit, removeTexts } from './art';

describe('lightbox art rules', () => {
  it.each([
    [false, 'a fox', 'lightbox.addApiKey'],
    [true, '   ', 'lightbox.writePromptFirst'],
    [true, undefined, 'lightbox.writePromptFirst'],
    [true, 'a fox', null],
  ])('drawBlocker(%s, %j)', (ready, prompt, expected) => expect(drawBlocker(ready, prompt)).toBe(expected));

  it.each([
    ['b.png', ['a.png', 'b.png'], 2],
    ['c.png', ['a.png', 'b.png'], 1],
    [undefined, ['a.png'], 1],
  ])('candidateNumber(%s)', (file, list, n) => expect(candidateNumber(file, list)).toBe(n));

  it('takes at most six other done pages in book order', () => {
    const pages: Page[] = Array.from({ length: 9 }, (_, i) => pageOf({ id: `p${i}`, name: `p${i}`, file: `${i}.png`, status: 'done' }));
    pages[2] = { ...pages[2], status: 'needs-refinement' };
    pages[3] = { ...pages[3], file: '' };
    expect(doneReferences(pages, 'p0')).toEqual(['p1', 'p4', 'p5', 'p6', 'p7', 'p8']);
    expect(doneReferences(pages, 'p5')).not.toContain('p5');
  });

  it.each([
    ['frame', false, 'width'],
    ['frame', true, 'contain'],
    ['live-area', false, 'whole'],
    ['live-area', true, 'contain'],
  ] as const)('pageArtFit(%s, titled %s)', (target, titled, fit) => expect(pageArtFit(target, titled)).toBe(fit));

  it.each<[ElementKind[], Pick<Page, 'elements' | 'complexity'>, ReturnType<typeof drawingChecks>]>([
    [[], {}, null],
    [['pattern', 'animal'], {}, { list: 'pattern, animal', guessed: true, complexity: '' }],
    [['pattern'], { elements: ['pattern'], complexity: 'simple' }, { list: 'pattern', guessed: false, complexity: 'simple' }],
    [['pattern'], { elements: [] }, { list: 'pattern', guessed: true, complexity: '' }],
  ])('drawingChecks(%j, %j)', (elements, own, expected) => {
    const composed: ComposedPrompt = {
      text: 'x',
      widthIn: 1,
      heightIn: 1,
      widthPx: 1,
      heightPx: 1,
      aspect: '1:1',
      ratio: 1,
      empty: false,
      target: 'frame',
      elements,
    };
    expect(drawingChecks(composed, own)).toEqual(expected);
  });

  it.each([
    // A back page standing where the automatic blank would be goes back to that blank, back page or not.
    [true, true, 'lightbox.returnTitle', 'lightbox.returnConfirm', 'lightbox.removeReturnsBlank'],
    [false, true, 'lightbox.removeConfirmTitle', 'pages.removePage', 'lightbox.removeWithBack'],
    [false, false, 'lightbox.removeConfirmTitle', 'pages.removePage', 'lightbox.removeRecount'],
  ])('removeTexts(returns blank %s, has back %s)', (returnsBlank, hasBack, title, confirm, note) =>
    expect(removeTexts(returnsBlank, hasBack)).toEqual({ title, confirm, note }),
  );
});
