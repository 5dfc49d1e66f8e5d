// The settings screen: language, API keys, what draws pictures and answers text,
// what reads imported artwork, the ChatGPT hand-over and market research. Every
// change is a patch of the changed keys; the reply replaces the shown view.
import { useCallback, useEffect, useState } from 'react';
import { ArrowLeft, Globe, LoaderCircle } from 'lucide-react';
import { api, errorText, platformInfo } from '../../api/client';
import type { JsonObject } from '../../api/commands';
import type { BrowserWindowMode } from '../../api/generated/records';
import { Button, FieldRow, Notice, NumberInput, Section, Segmented, Select, Switch, TextInput } from '../../components/controls';
import { useToast } from '../../components/toast';
import { useLanguage } from '../../i18n/language';
import { keyFor, languages } from '../../i18n/translate';
import type { Lang } from '../../i18n/types';
import { setTemporaryChat, temporaryChat as storedTemporaryChat } from '../../lib/files';
import { refreshSettingsView } from '../../lib/settingsView';
import { appVersion } from '../../version';
import { KeysSection } from './KeysSection';
import { LoadModelsButton } from './fields';
import { ChatAppBlock, useChatApp } from './ChatAppBlock';
import { RelayBlock, useRelay } from './RelayBlock';
import {
  browserWindowModes,
  flag,
  hideWindowMode,
  imageModelKey,
  imageQualities,
  qualityLabels,
  imageSourceOptions,
  marketplaces,
  modelIds,
  portLimits,
  providerOptions,
  text,
  textSourceOptions,
  visionModelKey,
  type Provider,
} from './settingsLogic';

export default function SettingsScreen(props: { onClose: () => void }) {
  const { t, lang, setLang } = useLanguage();
  const toast = useToast();
  const platform = platformInfo();
  const [view, setView] = useState<JsonObject | null>(null);
  // Text fields edit a local copy; an entry here is typed text not yet stored.
  const [edits, setEdits] = useState<Record<string, string>>({});
  const [models, setModels] = useState<Partial<Record<Provider, string[]>>>({});
  const [modelsLoading, setModelsLoading] = useState<Provider | null>(null);
  const [temporaryChat, setTemporaryChatState] = useState(storedTemporaryChat);

  useEffect(() => {
    api.loadSettings().then(setView, (e) => toast.error(errorText(e)));
  }, [toast]);

  const adopt = useCallback((reply: JsonObject) => {
    setView(reply);
    void refreshSettingsView();
  }, []);
  const relay = useRelay(view, adopt);
  const chat = useChatApp();

  const save = async (patch: JsonObject): Promise<boolean> => {
    try {
      adopt(await api.saveSettings(patch));
      return true;
    } catch (e) {
      toast.error(errorText(e));
      return false;
    }
  };
  const fieldText = (key: string) => edits[key] ?? text(view, key);
  const edit = (key: string) => (value: string) => setEdits((all) => ({ ...all, [key]: value }));
  const commitText = async (key: string) => {
    const value = fieldText(key);
    if (await save({ [key]: value })) {
      setEdits((all) => {
        const rest = { ...all };
        delete rest[key];
        return rest;
      });
    }
  };
  const loadModels = async (provider: Provider) => {
    setModelsLoading(provider);
    try {
      const ids = modelIds(await api.listModels(provider));
      setModels((all) => ({ ...all, [provider]: ids }));
      toast.ok(ids.length === 0 ? t('settings.modelsNone') : t('settings.modelsFound', { count: ids.length }));
    } catch (e) {
      toast.error(errorText(e));
    }
    setModelsLoading(null);
  };
  const choice = (key: string) => (value: string) => void save({ [key]: value });
  // Moves the running browser now; the window setting itself stays as stored.
  const placeBrowser = (mode: BrowserWindowMode) => api.chromeWindow(mode).catch((e) => toast.error(errorText(e)));

  if (!view) {
    return (
      <div className="screen center">
        <LoaderCircle className="spin" size={18} aria-hidden />
        {t('settings.loading')}
      </div>
    );
  }

  const provider = (key: string): Provider => (text(view, key) === 'open-ai' ? 'open-ai' : 'gemini');
  const modelField = (key: string, forProvider: Provider) => (
    <div className="row nowrap">
      <div className="grow">
        <TextInput
          value={fieldText(key)}
          dir="ltr"
          suggestions={models[forProvider]}
          onChange={edit(key)}
          onEnter={() => void commitText(key)}
        />
      </div>
      <LoadModelsButton loading={modelsLoading === forProvider} onClick={() => void loadModels(forProvider)} />
    </div>
  );
  const pathField = (key: string) => (
    <TextInput
      value={fieldText(key)}
      placeholder={t('settings.autoDetect')}
      dir="ltr"
      onChange={edit(key)}
      onEnter={() => void commitText(key)}
    />
  );
  const providerSelect = (key: string) => (
    <Select value={text(view, key)} options={[...providerOptions]} onChange={choice(key)} ariaLabel={t('settings.provider')} />
  );

  const imageSource = text(view, 'imageSource');
  const imageProvider = provider('imageProvider');
  const textSource = text(view, 'textSource');
  const visionProvider = provider('visionProvider');
  const sourceLabel: Record<string, string> = {
    provider: t('settings.aiProvider'),
    'chat-app': 'ChatGPT',
    cindral: 'Cindral',
    'claude-code': t('settings.text.localClaude'),
  };
  const sourceOptions = (values: string[]) => values.map((value) => ({ value, label: sourceLabel[value] }));

  return (
    <div className="screen settings-screen">
      <div className="settings-column stack">
        <header className="screen-header">
          <button type="button" className="icon-btn" title={t('common.back')} aria-label={t('common.back')} onClick={props.onClose}>
            <ArrowLeft size={18} className="flip-rtl" aria-hidden />
          </button>
          <div>
            <h1 className="screen-title">{t('settings.title')}</h1>
            <p className="hint">{t('settings.blurb', { version: appVersion })}</p>
          </div>
        </header>

        <Section title={t('settings.language')} hint={t('settings.languageHint')}>
          <Segmented
            value={lang}
            options={languages.map((l) => ({ value: l.code, label: l.label }))}
            onChange={(v) => setLang(v as Lang)}
          />
        </Section>

        <KeysSection view={view} save={save} />

        <Section title={t('settings.image.title')} hint={t('settings.image.hint')}>
          <div className="stack">
            <FieldRow label={t('settings.source')} hint={t('settings.image.sourceHint')} wide>
              <Segmented
                value={imageSource}
                options={sourceOptions(imageSourceOptions(platform.browser))}
                onChange={choice('imageSource')}
              />
            </FieldRow>
            {imageSource === 'provider' && <FieldRow label={t('settings.provider')}>{providerSelect('imageProvider')}</FieldRow>}
            {imageSource === 'chat-app' ? (
              <ChatAppBlock view={view} chat={chat} save={save} />
            ) : imageSource === 'cindral' ? (
              <RelayBlock use="image" view={view} relay={relay} />
            ) : imageProvider === 'gemini' ? (
              <FieldRow label={t('settings.model')} hint={t('settings.image.geminiModelHint')} wide>
                {modelField(imageModelKey(imageProvider), imageProvider)}
              </FieldRow>
            ) : (
              <>
                <FieldRow label={t('settings.model')} wide>
                  {modelField(imageModelKey(imageProvider), imageProvider)}
                </FieldRow>
                <FieldRow label={t('settings.image.quality')} hint={t('settings.image.qualityHint')}>
                  <Segmented
                    value={text(view, 'openaiImageQuality')}
                    options={imageQualities.map((q) => ({
                      value: q,
                      label: t(qualityLabels[q]),
                    }))}
                    onChange={choice('openaiImageQuality')}
                  />
                </FieldRow>
              </>
            )}
            {imageSource === 'provider' && !flag(view, 'imageReady') && (
              <Notice kind="warn">
                {t('settings.image.noKey')} {platform.browser ? t('settings.image.noKeyBrowser') : t('settings.image.noKeyMobile')}
              </Notice>
            )}
          </div>
        </Section>

        <Section title={t('settings.text.title')} hint={t('settings.text.hint')}>
          <div className="stack">
            <FieldRow label={t('settings.source')} hint={t('settings.text.sourceHint')} wide>
              <Segmented value={textSource} options={sourceOptions(textSourceOptions(platform.localCli))} onChange={choice('textSource')} />
            </FieldRow>
            {textSource === 'cindral' ? (
              <RelayBlock use="text" view={view} relay={relay} />
            ) : textSource === 'claude-code' ? (
              <>
                <FieldRow label={t('settings.text.cliPath')} hint={t('settings.text.cliPathHint')} wide>
                  {pathField('claudePath')}
                </FieldRow>
                {flag(view, 'claudeReady') ? (
                  <Notice>{t('settings.text.cliFound')}</Notice>
                ) : (
                  <Notice kind="warn">
                    {t('settings.text.cliMissingBefore')} <code>claude</code> {t('settings.text.cliMissingAfter')}
                  </Notice>
                )}
              </>
            ) : (
              <FieldRow label={t('settings.provider')}>{providerSelect('textProvider')}</FieldRow>
            )}
          </div>
        </Section>

        <Section title={t('settings.vision.title')} hint={t('settings.vision.hint')}>
          <div className="stack">
            <FieldRow label={t('settings.provider')}>{providerSelect('visionProvider')}</FieldRow>
            <FieldRow
              label={t('settings.model')}
              hint={visionProvider === 'gemini' ? t('settings.vision.geminiHint') : t('settings.vision.openaiHint')}
              wide
            >
              {modelField(visionModelKey(visionProvider), visionProvider)}
            </FieldRow>
            <Notice>{t('settings.vision.freeNotice')}</Notice>
            <FieldRow label={t('settings.vision.describe')} hint={t('settings.vision.describeHint')}>
              <Switch
                checked={flag(view, 'describeOnImport')}
                disabled={!flag(view, 'visionReady')}
                label={t('settings.vision.describe')}
                onChange={(v) => void save({ describeOnImport: v })}
              />
            </FieldRow>
            {!flag(view, 'visionReady') && <Notice>{t('settings.vision.needKey')}</Notice>}
          </div>
        </Section>

        <Section title="ChatGPT" hint={t('settings.chatgpt.hint')}>
          <FieldRow label={t('settings.chatgpt.temp')} hint={t('settings.chatgpt.tempHint')}>
            <Switch
              checked={temporaryChat}
              label={t('settings.chatgpt.temp')}
              onChange={(v) => {
                setTemporaryChat(v);
                setTemporaryChatState(v);
              }}
            />
          </FieldRow>
        </Section>

        {/* Shown without a browser too: its path field is the fix. */}
        {!platform.mobile && (
          <Section title={t('settings.market.title')} hint={t('settings.market.hint')}>
            <div className="stack">
              <FieldRow label={t('settings.market.marketplace')} hint={t('settings.market.marketplaceHint')}>
                <Select
                  value={text(view, 'amazonDomain')}
                  ariaLabel={t('settings.market.marketplace')}
                  options={marketplaces.map((m) => ({ value: m.domain, label: `${t(keyFor('settings.country.', m.code))} — ${m.domain}` }))}
                  onChange={choice('amazonDomain')}
                />
              </FieldRow>
              <FieldRow label={t('settings.market.browser')} hint={t('settings.market.browserHint')} wide>
                {pathField('browserPath')}
              </FieldRow>
              <FieldRow label={t('settings.market.port')} hint={t('settings.market.portHint')}>
                <NumberInput
                  value={typeof view.browserPort === 'number' ? view.browserPort : null}
                  min={portLimits.min}
                  max={portLimits.max}
                  integer
                  ariaLabel={t('settings.market.port')}
                  onChange={(v) => v !== null && void save({ browserPort: Math.round(v) })}
                />
              </FieldRow>
              <FieldRow label={t('settings.market.window')} hint={t('settings.market.windowHint')}>
                <Select
                  value={text(view, 'browserWindow')}
                  ariaLabel={t('settings.market.window')}
                  options={browserWindowModes.map((m) => ({ value: m, label: t(`settings.window.${m}`) }))}
                  onChange={choice('browserWindow')}
                />
              </FieldRow>
              <div className="row">
                <Button variant="ghost" title={t('settings.market.showNowTitle')} onClick={() => void placeBrowser('normal')}>
                  {t('settings.market.showNow')}
                </Button>
                <Button variant="ghost" title={t('settings.market.hideNowTitle')} onClick={() => void placeBrowser(hideWindowMode(view))}>
                  {t('settings.market.hideNow')}
                </Button>
              </div>
              {text(view, 'browserResolved') !== '' ? (
                <Notice>
                  <span className="row nowrap">
                    <Globe size={14} aria-hidden />
                    <span className="break-anywhere" dir="ltr">
                      {text(view, 'browserResolved')}
                    </span>
                  </span>
                </Notice>
              ) : (
                <Notice kind="warn">{t('settings.market.noBrowser')}</Notice>
              )}
              <p className="hint">{t('settings.market.profileNote')}</p>
            </div>
          </Section>
        )}

        <p className="hint">{t('settings.pinnedNote')}</p>
      </div>
    </div>
  );
}
