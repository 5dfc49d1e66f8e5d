import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { api, callCommand, loadPlatformInfo, platformInfo } from './client';

const sent: { name: string; args: unknown }[] = [];
let replies: Record<string, (args: never) => unknown> = {};

beforeEach(() => {
  sent.length = 0;
  replies = {};
  (globalThis as { window?: unknown }).window = {
    folvyn: {
      invoke: async (name: string, args: unknown) => {
        sent.push({ name, args });
        const reply = replies[name];
        if (!reply) throw `command ${name} not found`;
        return reply(args as never);
      },
    },
  };
});
afterEach(() => {
  delete (globalThis as { window?: unknown }).window;
  vi.useRealTimers();
});

describe('callCommand', () => {
  it('sends a direct command with no arguments as an empty object', async () => {
    replies.list_authors = () => [];
    await api.listAuthors();
    expect(sent).toEqual([{ name: 'list_authors', args: {} }]);
  });

  it('passes a rejection through unchanged', async () => {
    // @ts-expect-error: a name outside the table still reaches the back end, which refuses it
    await expect(callCommand('nope', {})).rejects.toBe('command nope not found');
  });

  it('sends a long command through the job queue with its fixed keys and resolves with the result', async () => {
    vi.useFakeTimers();
    let status = 'queued';
    replies.enqueue_jobs = () => [{ id: 'j1', command: 'export_interior', status: 'queued' }];
    replies.list_jobs = () => [{ id: 'j1', command: 'export_interior', status }];
    replies.get_job = () => ({ job: {}, result: { path: '/tmp/b-interior.pdf' } });
    const done = api.exportInterior('book1');
    await vi.advanceTimersByTimeAsync(0);
    expect(sent[0]).toEqual({
      name: 'enqueue_jobs',
      args: { requests: [{ command: 'export_interior', args: { id: 'book1', outPath: null, skipUndrawn: false } }], sequential: false },
    });
    status = 'completed';
    await vi.advanceTimersByTimeAsync(1000);
    await expect(done).resolves.toEqual({ path: '/tmp/b-interior.pdf' });
  });

  it('gives defaults to the parameters that have them', async () => {
    replies.create_project = () => ({});
    replies.ai_log = () => [];
    await api.createProject('Title');
    await api.aiLog();
    expect(sent.map((s) => s.args)).toEqual([{ name: 'Title', authorId: null }, { limit: 500 }]);
  });
});

describe('platform record', () => {
  it('keeps the defaults when platform_info fails, and reads the reply otherwise', async () => {
    await loadPlatformInfo();
    expect(platformInfo()).toEqual({ os: 'unknown', mobile: false, browser: true, localCli: true, reveal: true, pickToSave: false });
    replies.platform_info = () => ({ os: 'linux', mobile: false, browser: false, localCli: true, reveal: true, pickToSave: false });
    await loadPlatformInfo();
    expect(platformInfo()).toMatchObject({ os: 'linux', browser: false });
  });
});
