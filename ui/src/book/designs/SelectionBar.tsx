// The bar over a selection of designs: select all, none or the others, mark
// them, duplicate or remove them.
import type { Dispatch, SetStateAction } from 'react';
import { useT } from '../../i18n/language';
import { Button } from '../../components/controls';
import type { Page, PageStatus } from '../../preview/model';
import type { usePageCommands } from './usePageCommands';

const statuses: PageStatus[] = ['done', 'needs-refinement', 'unreviewed'];

export function SelectionBar(props: {
  pages: Page[];
  selected: string[];
  setSelected: Dispatch<SetStateAction<string[]>>;
  commands: ReturnType<typeof usePageCommands>;
  onRemove: () => void;
}) {
  const t = useT();
  const { pages, selected, setSelected } = props;
  const { bulkStatus, bulkRun } = props.commands;
  if (selected.length === 0) return null;
  return (
    <div className="selection-bar" role="toolbar" aria-label={t('pages.selectedCount', { count: selected.length })}>
      <span>{t('pages.selectedCount', { count: selected.length })}</span>
      <Button size="sm" variant="ghost" onClick={() => setSelected([])}>
        {t('pages.clearSelection')}
      </Button>
      <Button size="sm" variant="ghost" title={t('pages.selectAllTitle')} onClick={() => setSelected(pages.map((p) => p.id))}>
        {t('pages.selectAll')}
      </Button>
      <Button
        size="sm"
        variant="ghost"
        title={t('pages.invertTitle')}
        onClick={() => setSelected(pages.filter((p) => !selected.includes(p.id)).map((p) => p.id))}
      >
        {t('pages.invert')}
      </Button>
      {statuses.map((s) => (
        <Button key={s} size="sm" onClick={() => bulkStatus(s)}>
          {t(`status.${s}`)}
        </Button>
      ))}
      <Button size="sm" title={t('pages.duplicateTitle')} onClick={() => void bulkRun('duplicate')}>
        {t('pages.duplicate')}
      </Button>
      <Button size="sm" variant="danger" onClick={props.onRemove}>
        {t('pages.remove')}
      </Button>
    </div>
  );
}
