import { afterEach, describe, expect, it, vi } from 'vitest';
import { renderToStaticMarkup } from 'react-dom/server';
import type { AgentStep } from '../../api/generated/records';
import { LanguageProvider } from '../../i18n/language';
import { setCurrentLanguage } from '../../i18n/translate';
import { ToolCallList } from './AssistantPanel';

const running = (args: string): AgentStep => ({
  round: 1,
  thinking: '',
  tool: 'update_pages',
  args,
  outcome: '',
  ok: false,
  effect: 'write',
  changed: [],
  quotedUsd: 0,
});

afterEach(() => {
  setCurrentLanguage('en');
  vi.restoreAllMocks();
});

describe('the live step line', () => {
  it.each([
    ['an Arabic rename', '{"updates":[{"page":"2","name":"قطة 12"}]}', '{"updates":[{"page":"2","name":"قطة 12"}]}'],
    // A direction control shows as its code: in the run, it would still mirror the rest of it.
    [
      'an override the model sent',
      '{"updates":[{"page":"1","name":"\u202eEscape 34"}]}',
      '{"updates":[{"page":"1","name":"<U+202E>Escape 34"}]}',
    ],
    ['a mark and an isolate', '{"name":"\u200fLions\u2067 12"}', '{"name":"<U+200F>Lions<U+2067> 12"}'],
  ])('sets the arguments of %s in a left-to-right run of their own', (_, args, shownArgs) => {
    // The provider's layout effect has nothing to do in a markup render.
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    setCurrentLanguage('ar');
    const html = renderToStaticMarkup(
      <LanguageProvider>
        <ToolCallList steps={[running(args)]} />
      </LanguageProvider>,
    );
    const shown = shownArgs.replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
    expect(html).toContain(`<code class="step-args" dir="ltr">${shown}</code>`);
  });
});
