// What the research browser shows right now: its title, address, a screenshot and its text.
import type { TabPeek } from '../../api/commands';
import { Button, Section } from '../../components/controls';
import { useT } from '../../i18n/language';

export function PeekPanel(props: { peek: TabPeek; onHide: () => void }) {
  const t = useT();
  const { peek } = props;
  return (
    <Section
      title={t('research.peekTitle')}
      right={
        <Button size="sm" variant="ghost" onClick={props.onHide}>
          {t('research.hide')}
        </Button>
      }
    >
      <div className="stack" data-testid="research-peek">
        <div title={peek.url}>
          <div className="research-peek-title" dir="auto">
            {peek.title || t('research.untitled')}
          </div>
          <div className="hint ellipsis" dir="ltr">
            {peek.url}
          </div>
        </div>
        {peek.image !== '' && <img className="research-peek-image" src={peek.image} alt={t('research.peekAlt')} />}
        <details className="research-disclosure">
          <summary>{t('research.pageText')}</summary>
          <div className="research-page-text" dir="auto">
            {peek.text || t('research.nothingVisible')}
          </div>
        </details>
      </div>
    </Section>
  );
}
