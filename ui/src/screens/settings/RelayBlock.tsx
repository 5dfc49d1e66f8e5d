// The Cindral relay block, shown under pictures and under text: the relay's chat
// service, the connection check and the relay's address. Both blocks share one
// relay state, so a save or check in one locks the other.
import { useState } from 'react';
import { api, errorText } from '../../api/client';
import type { JsonObject } from '../../api/commands';
import { useJobSnapshot } from '../../api/useJobs';
import { Button, Notice, TextInput } from '../../components/controls';
import { useToast } from '../../components/toast';
import { useT } from '../../i18n/language';
import { ResultNotice } from './fields';
import {
  drawingQueued,
  relayHintKey,
  relayLocks,
  relayProviderKey,
  relayProviderPatch,
  relayShowsConnection,
  text,
  type RelayUse,
} from './settingsLogic';

export interface RelayStatus {
  ok: boolean;
  detail: string;
}

export interface Relay {
  saving: boolean;
  checking: boolean;
  status: RelayStatus | null;
  /** The address as typed, or null while the field shows the stored one. */
  address: string | null;
  setAddress: (text: string) => void;
  save: (patch: JsonObject) => Promise<void>;
  check: () => Promise<void>;
}

/** The relay state of the settings screen; `adopt` takes a saved view. */
export function useRelay(view: JsonObject | null, adopt: (view: JsonObject) => void): Relay {
  const toast = useToast();
  const [saving, setSaving] = useState(false);
  const [checking, setChecking] = useState(false);
  const [status, setStatus] = useState<RelayStatus | null>(null);
  const [address, setAddressText] = useState<string | null>(null);
  const typed = address ?? text(view, 'cindralUrl');

  const save = async (patch: JsonObject) => {
    setSaving(true);
    setStatus(null);
    try {
      adopt(await api.saveSettings(patch));
      if ('cindralUrl' in patch) setAddressText(null);
    } catch (e) {
      toast.error(errorText(e));
    } finally {
      setSaving(false);
    }
  };
  const check = async () => {
    setChecking(true);
    setStatus(null);
    try {
      adopt(await api.saveSettings({ cindralUrl: typed }));
      setAddressText(null);
      const reply = await api.cindralStatus();
      setStatus({ ok: reply.ok === true, detail: typeof reply.detail === 'string' ? reply.detail : '' });
    } catch (e) {
      setStatus({ ok: false, detail: errorText(e) });
    } finally {
      setChecking(false);
    }
  };
  const setAddress = (value: string) => {
    setStatus(null);
    setAddressText(value);
  };
  return { saving, checking, status, address: typed, setAddress, save, check };
}

const relayProviders = [
  { value: 'chatgpt', label: 'ChatGPT' },
  { value: 'gemini', label: 'Gemini' },
] as const;

export function RelayBlock(props: { use: RelayUse; view: JsonObject; relay: Relay }) {
  const t = useT();
  const { use, view, relay } = props;
  const jobs = useJobSnapshot().jobs;
  const drawing = drawingQueued(jobs);
  const locks = relayLocks(use, relay.saving || relay.checking, drawing);
  const current = text(view, relayProviderKey(use));
  const choose = (value: string) => {
    const patch = relayProviderPatch(use, view, value);
    if (patch) void relay.save(patch);
  };
  return (
    <div className="relay-block stack">
      <div
        className="relay-providers"
        role="group"
        aria-label={t(use === 'image' ? 'settings.cindral.providerLabel' : 'settings.cindral.textProviderLabel')}
      >
        <div className="field-label">{t(use === 'image' ? 'settings.cindral.defaultProvider' : 'settings.cindral.textProvider')}</div>
        <div className="row">
          {relayProviders.map((p) => (
            <button
              key={p.value}
              type="button"
              className={`relay-provider${current === p.value ? ' selected' : ''}`}
              aria-pressed={current === p.value}
              disabled={locks.providers}
              onClick={() => choose(p.value)}
            >
              {p.label}
            </button>
          ))}
        </div>
        <p className="hint">{t(relayHintKey(use, drawing))}</p>
      </div>
      {use === 'text' && <Notice>{t('settings.cindral.textNotice')}</Notice>}
      {relayShowsConnection(use, text(view, 'imageSource')) ? (
        <>
          <p className="hint">{t('settings.cindral.startHint')}</p>
          <div className="row">
            <Button busy={relay.checking} disabled={locks.connection} onClick={() => void relay.check()}>
              {t('settings.cindral.check')}
            </Button>
          </div>
          {relay.status && <ResultNotice ok={relay.status.ok} text={relay.status.detail} />}
          <details className="relay-advanced">
            <summary>{t('settings.cindral.advanced')}</summary>
            <div className="stack">
              <label className="field-label">
                {t('settings.cindral.address')}
                <TextInput
                  value={relay.address ?? ''}
                  placeholder="http://127.0.0.1:7777"
                  dir="ltr"
                  disabled={locks.connection}
                  commitOnBlur={false}
                  onChange={relay.setAddress}
                  onEnter={() => void relay.save({ cindralUrl: relay.address ?? '' })}
                />
              </label>
              <p className="hint">{t('settings.cindral.addressHint')}</p>
              <div className="row">
                <Button
                  busy={relay.saving}
                  disabled={locks.connection}
                  onClick={() => void relay.save({ cindralUrl: relay.address ?? '' })}
                >
                  {t('settings.cindral.saveAddress')}
                </Button>
              </div>
            </div>
          </details>
        </>
      ) : (
        <p className="hint">{t('settings.cindral.usesImage')}</p>
      )}
    </div>
  );
}
