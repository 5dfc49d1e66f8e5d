// Small controls of the settings screen: the model list button and a notice
// whose text can be copied.
import type { ReactNode } from 'react';
import { Copy } from 'lucide-react';
import { Button, Notice } from '../../components/controls';
import { useToast } from '../../components/toast';
import { useT } from '../../i18n/language';
import { copyText } from '../../lib/files';

export function LoadModelsButton(props: { loading: boolean; onClick: () => void }) {
  const t = useT();
  return (
    <Button variant="ghost" size="sm" title={t('settings.loadModelsTitle')} busy={props.loading} onClick={props.onClick}>
      {t('settings.loadModels')}
    </Button>
  );
}

/** A notice with a result text shown whole, selectable and copyable. */
export function ResultNotice(props: { ok: boolean; text: string; children?: ReactNode }) {
  const t = useT();
  const toast = useToast();
  return (
    <Notice kind={props.ok ? 'info' : 'warn'}>
      <div className="result-notice">
        <span className="selectable result-text">{props.text}</span>
        <button
          type="button"
          className="icon-btn"
          title={t('common.copy')}
          aria-label={t('common.copy')}
          onClick={() =>
            copyText(props.text).then(
              () => toast.ok(t('common.copied')),
              () => toast.error(t('common.couldNotCopy')),
            )
          }
        >
          <Copy size={14} aria-hidden />
        </button>
      </div>
      {props.children}
    </Notice>
  );
}
