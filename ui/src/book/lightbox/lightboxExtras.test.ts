import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { PageVersion } from '../../api/commands';
import { EditWatch, editPollMs, openForEditing, stampText } from './outsideEditor';
import { translateIn } from '../../i18n/translate';
import type { MessageKey } from '../../i18n/en';
import type { Params } from '../../i18n/types';
import { hasEarlierVersions, versionDisabled, versionFacts, versionHow, versionTitle } from './versions';

describe('outside-editor watch', () => {
  beforeEach(() => void vi.useFakeTimers());
  afterEach(() => void vi.useRealTimers());

  function setup(stamps: Array<string | Error>) {
    const asked: string[] = [];
    const refreshed: string[] = [];
    const picked: string[] = [];
    const watch = new EditWatch({
      stamp: async (id) => {
        asked.push(id);
        const next = stamps.shift() ?? '';
        if (next instanceof Error) throw next;
        return next;
      },
      refresh: async (id) => void refreshed.push(id),
      pickedUp: (id) => void picked.push(id),
    });
    return { watch, asked, refreshed, picked };
  }

  const tick = () => vi.advanceTimersByTimeAsync(editPollMs);

  it('polls every 1500 ms and refreshes once when a non-empty stamp differs', async () => {
    const { watch, asked, refreshed, picked } = setup(['10:1', '', new Error('busy'), '12:2', '13:3']);
    watch.start('p1', '10:1');
    await vi.advanceTimersByTimeAsync(editPollMs - 1);
    expect(asked).toEqual([]);
    await vi.advanceTimersByTimeAsync(1); // same stamp
    await tick(); // empty stamp
    await tick(); // failure is silent
    expect(refreshed).toEqual([]);
    expect(watch.pageId).toBe('p1');
    await tick(); // changed
    expect(refreshed).toEqual(['p1']);
    expect(picked).toEqual(['p1']);
    expect(watch.pageId).toBeNull();
    await tick();
    await tick();
    expect(asked).toHaveLength(4);
  });

  it('keeps watching when the refresh fails, and stops on request', async () => {
    let fail = true;
    const refreshed: string[] = [];
    const watch = new EditWatch({
      stamp: async () => '2:2',
      refresh: async (id) => {
        if (fail) throw new Error('could not read');
        refreshed.push(id);
      },
      pickedUp: () => {},
    });
    watch.start('p1', '1:1');
    await tick();
    expect(watch.pageId).toBe('p1');
    fail = false;
    await tick();
    expect(refreshed).toEqual(['p1']);
    watch.start('p2', '1:1');
    watch.stop();
    await tick();
    expect(refreshed).toEqual(['p1']);
  });

  it('a new watch replaces the old one', async () => {
    const { watch, asked } = setup(['1:1', '1:1']);
    watch.start('p1', '1:1');
    watch.start('p2', '1:1');
    await tick();
    expect(asked).toEqual(['p2']);
  });

  it('with many, watches every page opened and forgets each once its edit is picked up', async () => {
    const stamps: Record<string, string[]> = { p1: ['1:1', '1:2'], p2: ['2:1', '2:1', '2:2'] };
    const refreshed: string[] = [];
    const changes: string[][] = [];
    const watch = new EditWatch(
      {
        stamp: async (id) => stamps[id].shift() ?? '',
        refresh: async (id) => void refreshed.push(id),
        pickedUp: () => {},
        changed: (ids) => void changes.push([...ids]),
      },
      true,
    );
    watch.start('p1', '1:1');
    watch.start('p2', '2:1');
    await tick();
    expect(refreshed).toEqual([]);
    await tick();
    expect(refreshed).toEqual(['p1']);
    expect(watch.pageIds).toEqual(['p2']);
    await tick();
    expect(refreshed).toEqual(['p1', 'p2']);
    expect(changes).toEqual([['p1'], ['p1', 'p2'], ['p2'], []]);
  });

  it('opens the file with the stamp taken before it, and does not watch when opening fails', async () => {
    const { watch } = setup([]);
    const order: string[] = [];
    const ports = {
      artPath: async () => (order.push('path'), '/books/b/art/owl.png'),
      stamp: async () => (order.push('stamp'), '5:5'),
      open: async (p: string) => void order.push(`open ${p}`),
    };
    await openForEditing(ports, watch, 'p1');
    expect(order).toEqual(['path', 'stamp', 'open /books/b/art/owl.png']);
    expect(watch.pageId).toBe('p1');
    watch.stop();
    await expect(openForEditing({ ...ports, open: async () => Promise.reject(new Error('no editor')) }, watch, 'p1')).rejects.toThrow(
      'no editor',
    );
    expect(watch.pageId).toBeNull();
    expect(stampText(null)).toBe('');
    expect(stampText('3:4')).toBe('3:4');
  });
});

describe('earlier drawings', () => {
  const version = (over: Partial<PageVersion>): PageVersion => ({
    file: 'a.png',
    path: '/art/a.png',
    how: 'refined',
    width: 0,
    height: 0,
    dpi: 0,
    resolution: '',
    at: '',
    current: false,
    ...over,
  });

  it('shows the strip only with a version that is not current', () => {
    expect(hasEarlierVersions([])).toBe(false);
    expect(hasEarlierVersions([version({ current: true })])).toBe(false);
    expect(hasEarlierVersions([version({ current: true }), version({})])).toBe(true);
  });

  const words = (lang: string) => (key: MessageKey, params?: Params) => translateIn(lang, key, params);
  const en = words('en');

  it.each([
    [
      { current: true, width: 2400, height: 3000, dpi: 300, at: '2026-03-01T10:20:30Z' },
      'Now · 2400×3000px · 300 DPI · 2026-03-01 10:20:30',
    ],
    [
      { how: 'refined: thicker lines', width: 1500, height: 1800, dpi: 188, resolution: 'low resolution for KDP' },
      'refined: thicker lines · 1500×1800px · 188 DPI (low resolution for KDP)',
    ],
    [{ how: 'a note of its own' }, 'a note of its own'],
  ])('states the facts of %o', (over, facts) => {
    expect(versionFacts(version(over), en, 'Now')).toBe(facts);
  });

  it('invites a click only on a drawing that can be chosen', () => {
    expect(versionTitle(version({ current: true }), 'facts', 'Click')).toBe('facts');
    expect(versionTitle(version({}), 'facts', 'Click')).toBe('facts\nClick');
  });

  it('says in Arabic what the back end noted in English, and keeps what it cannot know', () => {
    const ar = words('ar');
    const english = /replaced|restore|undo|generated|pasted|refined|Stop|DPI|resolution/;
    for (const how of [
      'generated',
      'generated after Stop',
      'refined: thicker lines after Stop',
      'replaced by hand',
      'replaced by a restore',
      'replaced by undo',
      'saved before undo',
      'pasted from the clipboard',
    ])
      expect(versionHow(how, ar).replace('thicker lines', '')).not.toMatch(english);
    const low = version({ how: 'replaced by hand', width: 794, height: 1123, dpi: 71, resolution: 'low resolution for KDP' });
    expect(versionFacts(low, ar, 'الآن').replace('KDP', '')).not.toMatch(english);
    expect(versionFacts(low, ar, 'الآن')).toContain('71');
    expect(versionHow('drawn on the moon', ar)).toBe('drawn on the moon');
  });

  it('disables the current one, any while restoring, and one without a file', () => {
    expect(versionDisabled(version({}), false)).toBe(false);
    expect(versionDisabled(version({ current: true }), false)).toBe(true);
    expect(versionDisabled(version({}), true)).toBe(true);
    expect(versionDisabled(version({ path: null }), false)).toBe(true);
  });
});
