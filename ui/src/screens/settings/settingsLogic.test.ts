import { describe, expect, it } from 'vitest';
import { commitNumber } from '../../lib/format';
import {
  canTestKey,
  chatAnswerMessage,
  hideWindowMode,
  learnedSummary,
  profileProblem,
  drawingQueued,
  imageSourceOptions,
  keyPatch,
  portLimits,
  profileCount,
  profileLimits,
  relayHintKey,
  relayLocks,
  relayProviderPatch,
  relayShowsConnection,
  textSourceOptions,
} from './settingsLogic';

describe('keyPatch', () => {
  it.each([
    ['gemini', ' sk-abc ', { geminiKey: ' sk-abc ' }],
    ['open-ai', 'sk-xyz', { openaiKey: 'sk-xyz' }],
    ['gemini', '   ', null],
    ['open-ai', '', null],
    ['gemini', '\t\n', null],
  ] as const)('%s %j', (provider, entry, patch) => {
    expect(keyPatch(provider, entry)).toEqual(patch);
  });
});

describe('number fields as committed', () => {
  // The field clamps the typed number to its limits; the profile count is then rounded.
  it.each([
    ['2.6', 3],
    ['12', 8],
    ['0', 1],
    ['0.4', 1],
    ['7.5', 8],
  ])('profiles %s → %d', (typed, saved) => {
    expect(profileCount(commitNumber(typed, profileLimits)!)).toBe(saved);
  });
  it.each([
    ['80', 1024],
    ['70000', 65535],
    ['9333', 9333],
    ['', undefined],
    ['abc', undefined],
  ])('port %j → %j', (typed, saved) => {
    expect(commitNumber(typed, portLimits)).toBe(saved);
  });
});

describe('canTestKey', () => {
  const view = { geminiKeySet: true, openaiKeySet: false };
  it.each([
    ['gemini', null, true],
    ['gemini', 'open-ai', false],
    ['gemini', 'gemini', false],
    ['open-ai', null, false],
  ] as const)('%s while %s runs → %s', (provider, running, can) => {
    expect(canTestKey(view, provider, running)).toBe(can);
  });
});

describe('sources offered', () => {
  it('offers the chat app only with a browser and Claude Code only with a local command line', () => {
    expect(imageSourceOptions(true)).toEqual(['provider', 'chat-app', 'cindral']);
    expect(imageSourceOptions(false)).toEqual(['provider', 'cindral']);
    expect(textSourceOptions(true)).toEqual(['provider', 'cindral', 'claude-code']);
    expect(textSourceOptions(false)).toEqual(['provider', 'cindral']);
  });
});

describe('relay block', () => {
  it.each([
    [[{ command: 'generate_page_image', status: 'running' }], true],
    [[{ command: 'generate_cover_image', status: 'queued' }], true],
    [[{ command: 'refine_page_image', status: 'cancelling' }], true],
    [[{ command: 'generate_page_via_chat', status: 'completed' }], false],
    [[{ command: 'export_interior', status: 'running' }], false],
    [[], false],
  ])('drawing queued for %j → %s', (jobs, queued) => {
    expect(drawingQueued(jobs)).toBe(queued);
  });

  it.each([
    ['image', false, false, { providers: false, connection: false }, 'settings.cindral.defaultHint'],
    ['image', false, true, { providers: true, connection: true }, 'settings.cindral.afterQueued'],
    ['text', false, true, { providers: false, connection: true }, 'settings.cindral.textHint'],
    ['text', true, false, { providers: true, connection: true }, 'settings.cindral.textHint'],
    ['image', true, false, { providers: true, connection: true }, 'settings.cindral.defaultHint'],
  ] as const)('%s busy=%s drawing=%s', (use, busy, drawing, locks, hint) => {
    expect(relayLocks(use, busy, drawing)).toEqual(locks);
    expect(relayHintKey(use, drawing)).toBe(hint);
  });

  it('sends nothing for the pressed provider and the other one under its own key', () => {
    const view = { cindralProvider: 'chatgpt', cindralTextProvider: 'gemini' };
    expect(relayProviderPatch('image', view, 'chatgpt')).toBeNull();
    expect(relayProviderPatch('image', view, 'gemini')).toEqual({ cindralProvider: 'gemini' });
    expect(relayProviderPatch('text', view, 'gemini')).toBeNull();
    expect(relayProviderPatch('text', view, 'chatgpt')).toEqual({ cindralTextProvider: 'chatgpt' });
  });

  it('shows the text side its own connection only when pictures do not use the relay', () => {
    expect(relayShowsConnection('image', 'cindral')).toBe(true);
    expect(relayShowsConnection('text', 'cindral')).toBe(false);
    expect(relayShowsConnection('text', 'provider')).toBe(true);
  });
});

describe('chat-app block', () => {
  const long = 'a'.repeat(79) + 'bc';
  it.each([
    [{ app: 'ChatGPT', text: ' ready \n', ms: 1234 }, 'settings.chat.answeredSaid', { app: 'ChatGPT', seconds: '1.2', said: 'ready' }],
    [{ app: 'ChatGPT', text: long, ms: 60000 }, 'settings.chat.answeredSaid', { app: 'ChatGPT', seconds: '60.0', said: long.slice(0, 80) }],
    [{ app: 'Dola', text: '   ', ms: 400 }, 'settings.chat.answered', { app: 'Dola', seconds: '0.4' }],
    // A cut never leaves half of a character outside the basic plane.
    [
      { app: 'ChatGPT', text: '🎨'.repeat(81), ms: 0 },
      'settings.chat.answeredSaid',
      { app: 'ChatGPT', seconds: '0.0', said: '🎨'.repeat(80) },
    ],
  ])('the test answer %j', (answer, key, params) => {
    expect(chatAnswerMessage(answer)).toEqual({ key, params });
  });

  it.each([
    ['normal', 'offscreen'],
    ['minimized', 'minimized'],
    ['offscreen', 'offscreen'],
    ['', 'offscreen'],
  ])('Hide it now with the window setting %j sends %j', (setting, mode) => {
    expect(hideWindowMode({ browserWindow: setting })).toBe(mode);
  });

  it('shows a profile problem cut to 60 characters', () => {
    expect(profileProblem('x'.repeat(61))).toBe('x'.repeat(60));
    expect(profileProblem('no browser')).toBe('no browser');
  });

  it.each([
    [
      { composer: ['#a', 'textarea'], learnedAt: '2026-12-14T10:00:00Z' },
      { first: '#a', all: '#a  ·  textarea', date: '2026-12-14' },
    ],
    [
      { composer: [], learnedAt: '2026-01-02' },
      { first: '—', all: '', date: '2026-01-02' },
    ],
  ])('a learned row %j', (row, shown) => {
    expect(learnedSummary(row)).toEqual(shown);
  });
});
