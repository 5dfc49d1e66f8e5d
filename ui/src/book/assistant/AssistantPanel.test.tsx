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
    ['an Arabic rename', '{"updates":[{"page":"2","name":"قطة 12"}]}'],
    ['an override the model sent', '{"updates":[{"page":"1","name":"\u202eEscape 34"}]}'],
  ])('sets the arguments of %s, as sent, in a left-to-right run of their own', (_, args) => {
    // The provider's layout effect has nothing to do in a markup render.
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    setCurrentLanguage('ar');
    const html = renderToStaticMarkup(
      <LanguageProvider>
        <ToolCallList steps={[running(args)]} />
      </LanguageProvider>,
    );
    const shown = args.replace(/"/g, '&quot;');
    expect(html).toContain(`<code class="step-args" dir="ltr">${shown}</code>`);
  });
});
