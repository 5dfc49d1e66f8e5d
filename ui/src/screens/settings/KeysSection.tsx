// The API keys section: a key is typed into a masked field, saved, tested and
// removed; the screen only ever shows the stored key's hint.
import { leftToRight } from '../../i18n/translate';
import { useState } from 'react';
import { Eye, EyeOff } from 'lucide-react';
import { api, errorText, platformInfo } from '../../api/client';
import { knownErrorText } from '../../api/backendWords';
import type { JsonObject } from '../../api/commands';
import { Button, Notice, Section } from '../../components/controls';
import { useToast } from '../../components/toast';
import { useT } from '../../i18n/language';
import { revealInFolder } from '../../lib/files';
import { ResultNotice } from './fields';
import { canTestKey, keyHint, keyIsSet, keyPatch, providerOptions, removeKeyPatch, text, type Provider } from './settingsLogic';

interface KeyTestResult {
  provider: Provider;
  ok: boolean;
  text: string;
}

export function KeysSection(props: { view: JsonObject; save: (patch: JsonObject) => Promise<boolean> }) {
  const t = useT();
  const toast = useToast();
  const [entries, setEntries] = useState<Record<Provider, string>>({ gemini: '', 'open-ai': '' });
  const [showKeys, setShowKeys] = useState(false);
  const [keyTest, setKeyTest] = useState<Provider | null>(null);
  const [result, setResult] = useState<KeyTestResult | null>(null);

  const saveKey = async (provider: Provider) => {
    const patch = keyPatch(provider, entries[provider]);
    if (!patch) return;
    if (await props.save(patch)) {
      setEntries((e) => ({ ...e, [provider]: '' }));
      toast.ok(t('settings.keys.saved'));
    }
  };
  const removeKey = async (provider: Provider) => {
    if (await props.save(removeKeyPatch(provider))) toast.ok(t('settings.keys.removed'));
  };
  const testKey = async (provider: Provider) => {
    setKeyTest(provider);
    setResult(null);
    try {
      const reply = await api.testProviderKey(provider);
      setResult({ provider, ok: true, text: typeof reply === 'string' ? reply : JSON.stringify(reply) });
    } catch (e) {
      setResult({ provider, ok: false, text: knownErrorText(e, t) });
    }
    setKeyTest(null);
  };
  const reveal = () => revealInFolder(text(props.view, 'path')).catch((e) => toast.error(errorText(e)));

  return (
    <Section title={t('settings.keys.title')} hint={t('settings.keys.hint')}>
      <div className="stack">
        {providerOptions.map(({ value: provider, label }) => {
          const stored = keyIsSet(props.view, provider);
          const hint = leftToRight(keyHint(props.view, provider));
          const entry = entries[provider];
          return (
            <div key={provider} className="key-block" data-provider={provider}>
              <div className="row">
                <strong className="grow">{label}</strong>
                <span className={stored ? 'green' : 'hint'} dir="auto">
                  {stored ? <KeySet hint={keyHint(props.view, provider)} /> : t('settings.keys.notSet')}
                </span>
              </div>
              <div className="row key-row">
                <input
                  className="input grow"
                  type={showKeys ? 'text' : 'password'}
                  autoComplete="off"
                  spellCheck={false}
                  dir="ltr"
                  value={entry}
                  placeholder={stored ? t('settings.keys.savedPlaceholder', { hint }) : t('settings.keys.pastePlaceholder')}
                  onChange={(e) => setEntries((all) => ({ ...all, [provider]: e.target.value }))}
                  onKeyDown={(e) => {
                    if (e.key === 'Enter') void saveKey(provider);
                  }}
                />
                <button
                  type="button"
                  className="icon-btn"
                  title={t('settings.keys.showTitle')}
                  aria-label={t('settings.keys.showTitle')}
                  aria-pressed={showKeys}
                  onClick={() => setShowKeys((s) => !s)}
                >
                  {showKeys ? <EyeOff size={16} aria-hidden /> : <Eye size={16} aria-hidden />}
                </button>
                <Button variant="primary" disabled={entry.trim() === ''} onClick={() => void saveKey(provider)}>
                  {t('settings.save')}
                </Button>
                <Button
                  title={t('settings.keys.testTitle')}
                  busy={keyTest === provider}
                  disabled={!canTestKey(props.view, provider, keyTest)}
                  onClick={() => void testKey(provider)}
                >
                  {t('settings.test')}
                </Button>
                {stored && (
                  <Button variant="danger" onClick={() => void removeKey(provider)}>
                    {t('settings.remove')}
                  </Button>
                )}
              </div>
              {result?.provider === provider && <ResultNotice ok={result.ok} text={result.text} />}
            </div>
          );
        })}
        <Notice kind="warn">
          {t('settings.keys.plainTextBefore')} <code>settings.json</code>
          {t('settings.keys.plainTextAfter')}
          {platformInfo().reveal && (
            <>
              {' '}
              <button type="button" className="link-btn" onClick={() => void reveal()}>
                {t('settings.keys.showFile')}
              </button>
            </>
          )}
        </Notice>
      </div>
    </Section>
  );
}

/** "set …cdef": the hint in a left-to-right element of its own, so that its ellipsis stays before it in Arabic words. */
function KeySet({ hint }: { hint: string }) {
  const t = useT();
  const [before, after = ''] = t('settings.keys.set', { hint: '\u0000' }).split('\u0000');
  return (
    <>
      {before}
      <bdi dir="ltr">{hint}</bdi>
      {after}
    </>
  );
}
