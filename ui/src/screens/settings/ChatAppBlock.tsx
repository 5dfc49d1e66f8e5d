// The chat-app block, shown under pictures when ChatGPT in the research browser
// draws them: opening it for sign-in, a one-word test, the browser profiles and
// whether each is signed in, and the page selectors learned for chat pages.
// Profiles and learned rows appear only when asked for.
import { useRef, useState } from 'react';
import { LoaderCircle } from 'lucide-react';
import { api, errorText } from '../../api/client';
import type { ChatProfile, JsonObject, LearnedRow } from '../../api/commands';
import { Button, FieldRow, Notice, NumberInput } from '../../components/controls';
import { useToast } from '../../components/toast';
import { useT } from '../../i18n/language';
import {
  chatAnswerMessage,
  chatGptAddress,
  chatTestPrompt,
  learnedSummary,
  profileCount,
  profileLimits,
  profileProblem,
} from './settingsLogic';

export interface ChatApp {
  testing: boolean;
  profiles: ChatProfile[];
  profilesLoading: boolean;
  learned: LearnedRow[];
  openSignIn: () => Promise<void>;
  test: () => Promise<void>;
  stopTest: () => void;
  checkProfiles: () => Promise<void>;
  signIn: (index: number) => Promise<void>;
  showLearned: () => Promise<void>;
  forget: (host: string) => Promise<void>;
}

/** The chat-app block's state, held by the settings screen so it lasts while the screen is open. */
export function useChatApp(): ChatApp {
  const t = useT();
  const toast = useToast();
  const [testing, setTesting] = useState(false);
  const [profiles, setProfiles] = useState<ChatProfile[]>([]);
  const [profilesLoading, setProfilesLoading] = useState(false);
  const [learned, setLearned] = useState<LearnedRow[]>([]);
  const failed = (e: unknown) => toast.error(errorText(e));

  const openSignIn = async () => {
    try {
      await api.chromeOpen(chatGptAddress);
      await api.chromeWindow('normal');
    } catch (e) {
      failed(e);
    }
  };
  // Counts the tests started; Stop stops waiting for the one running, and its answer is dropped.
  const tests = useRef(0);
  const test = async () => {
    const mine = (tests.current += 1);
    setTesting(true);
    try {
      const answer = await api.chatAsk(chatTestPrompt, false);
      if (tests.current !== mine) return;
      const message = chatAnswerMessage(answer);
      toast.ok(t(message.key, message.params));
    } catch (e) {
      if (tests.current === mine) failed(e);
    } finally {
      if (tests.current === mine) setTesting(false);
    }
  };
  const stopTest = () => {
    tests.current += 1;
    setTesting(false);
  };
  const checkProfiles = async () => {
    setProfilesLoading(true);
    try {
      setProfiles(await api.chatProfiles());
    } catch (e) {
      failed(e);
    } finally {
      setProfilesLoading(false);
    }
  };
  const signIn = async (index: number) => {
    try {
      await api.chatSignIn(index);
      toast.ok(t('settings.chat.profileOpen', { n: index + 1 }));
    } catch (e) {
      failed(e);
    }
  };
  const showLearned = async () => {
    try {
      const rows = await api.learnedSelectors();
      setLearned(rows);
      if (rows.length === 0) toast.ok(t('settings.chat.learnedNone'));
    } catch (e) {
      failed(e);
    }
  };
  const forget = async (host: string) => {
    try {
      setLearned(await api.forgetSelectors(host));
      toast.ok(t('settings.chat.forgot', { host }));
    } catch (e) {
      failed(e);
    }
  };
  return { testing, profiles, profilesLoading, learned, openSignIn, test, stopTest, checkProfiles, signIn, showLearned, forget };
}

export function ChatAppBlock(props: { view: JsonObject; chat: ChatApp; save: (patch: JsonObject) => Promise<boolean> }) {
  const t = useT();
  const { view, chat } = props;
  return (
    <div className="chat-block stack">
      <div className="row">
        <Button variant="ghost" title={t('settings.chat.openSignInTitle')} onClick={() => void chat.openSignIn()}>
          {t('settings.chat.openSignIn')}
        </Button>
        {/* Not disabled while it runs: a second test simply asks again. */}
        <Button variant="ghost" onClick={() => void chat.test()}>
          {chat.testing && <LoaderCircle className="spin" size={14} aria-hidden />}
          {t('settings.test')}
        </Button>
        {chat.testing && (
          <Button variant="ghost" title={t('settings.chat.stopTestTitle')} onClick={chat.stopTest}>
            {t('settings.chat.stopTest')}
          </Button>
        )}
      </div>
      <FieldRow label={t('settings.chat.profiles')} hint={t('settings.chat.profilesHint')}>
        <NumberInput
          value={typeof view.browserProfiles === 'number' ? view.browserProfiles : null}
          min={profileLimits.min}
          max={profileLimits.max}
          integer
          ariaLabel={t('settings.chat.profiles')}
          onChange={(v) => v !== null && void props.save({ browserProfiles: profileCount(v) })}
        />
      </FieldRow>
      <div className="row">
        <Button variant="ghost" busy={chat.profilesLoading} onClick={() => void chat.checkProfiles()}>
          {t('settings.chat.checkProfiles')}
        </Button>
      </div>
      {chat.profiles.length > 0 && (
        <ul className="chat-rows">
          {chat.profiles.map((profile) => (
            <li key={profile.index} className="chat-row" data-profile={profile.index}>
              <span className="chat-row-name">{t('settings.chat.profile', { n: profile.index + 1 })}</span>
              <span className="hint">{t('settings.chat.port', { port: profile.port })}</span>
              <span className={`badge ${profile.signedIn ? 'badge-ok' : 'badge-warn'}`}>
                {t(profile.signedIn ? 'settings.chat.signedIn' : 'settings.chat.notSignedIn')}
              </span>
              {profile.problem !== '' && (
                <span className="hint chat-row-text" dir="auto" title={profile.problem}>
                  {profileProblem(profile.problem)}
                </span>
              )}
              {!profile.signedIn && (
                <Button variant="ghost" size="sm" className="chat-row-end" onClick={() => void chat.signIn(profile.index)}>
                  {t('settings.chat.signIn')}
                </Button>
              )}
            </li>
          ))}
        </ul>
      )}
      <Notice>{t('settings.chat.signInNotice')}</Notice>
      <FieldRow label={t('settings.chat.learned')} hint={t('settings.chat.learnedHint')} wide>
        <div className="row">
          <Button variant="ghost" onClick={() => void chat.showLearned()}>
            {t('settings.chat.showLearned')}
          </Button>
        </div>
      </FieldRow>
      {chat.learned.length > 0 && (
        <ul className="chat-rows">
          {chat.learned.map((row) => {
            const shown = learnedSummary(row);
            return (
              <li key={row.host} className="chat-row" data-host={row.host}>
                <strong dir="ltr">{row.host}</strong>
                <code className="chat-row-text" dir="ltr" title={shown.all || undefined}>
                  {shown.first}
                </code>
                <span className="hint" dir="ltr">
                  {shown.date}
                </span>
                <Button
                  variant="ghost"
                  size="sm"
                  className="chat-row-end"
                  title={t('settings.chat.forgetTitle')}
                  onClick={() => void chat.forget(row.host)}
                >
                  {t('settings.chat.forget')}
                </Button>
              </li>
            );
          })}
        </ul>
      )}
      <p className="hint">{t('settings.chat.caveats')}</p>
    </div>
  );
}
