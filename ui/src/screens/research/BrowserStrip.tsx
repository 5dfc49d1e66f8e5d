// The research browser's state: which program, whether it runs, the store and
// port, and what it shows, with Sign in and Open or Close.
import { Globe } from 'lucide-react';
import type { BrowserStatus } from '../../api/commands';
import { Button, Notice } from '../../components/controls';
import { useT } from '../../i18n/language';
import { stripLocation, type Operation } from './researchLogic';

export function BrowserStrip(props: {
  status: BrowserStatus | null;
  busy: Operation | null;
  /** Why the last search could not read the store, shown until one succeeds. */
  failure: string | null;
  onOpen: () => void;
  onQuit: () => void;
  onSignIn: () => void;
}) {
  const t = useT();
  const { status, busy } = props;
  if (!status) return null;
  if (status.binary === '') return <Notice kind="warn">{t('research.noBrowser')}</Notice>;
  const state = status.running ? status.version || t('research.browserRunning') : t('research.browserNotRunning');
  return (
    <div className="browser-strip" data-testid="browser-strip">
      <Globe size={18} className={status.running ? 'accent' : 'dim'} aria-hidden />
      <div className="grow">
        <div className="ellipsis">
          {state} · {t('research.domainPort', { domain: status.domain, port: status.port })}
        </div>
        {props.failure !== null ? (
          <div className="hint ellipsis" role="status" title={props.failure} data-testid="strip-failure">
            {props.failure}
          </div>
        ) : (
          <div className="hint ellipsis" dir="ltr" title={status.profile}>
            {stripLocation(status)}
          </div>
        )}
      </div>
      <Button size="sm" title={t('research.signInTitle')} disabled={busy !== null} onClick={props.onSignIn}>
        {t('research.signIn')}
      </Button>
      {status.running ? (
        <Button size="sm" title={t('research.closeBrowserTitle')} disabled={busy !== null} busy={busy === 'browser'} onClick={props.onQuit}>
          {t('common.close')}
        </Button>
      ) : (
        <Button size="sm" title={t('research.openBrowserTitle')} disabled={busy !== null} busy={busy === 'browser'} onClick={props.onOpen}>
          {t('research.open')}
        </Button>
      )}
    </div>
  );
}
