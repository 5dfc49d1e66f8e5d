// The manual search: words, department, ordering and how many result pages to read.
import { Search } from 'lucide-react';
import type { ResearchScope, ResearchSort } from '../../api/commands';
import { Button, NumberInput, Section, Segmented, Select, TextInput } from '../../components/controls';
import { useT } from '../../i18n/language';
import { clampPages, maxPages, minPages, sorts, type Operation } from './researchLogic';

export function SearchForm(props: {
  query: string;
  onQuery: (text: string) => void;
  scope: ResearchScope;
  onScope: (scope: ResearchScope) => void;
  sort: ResearchSort;
  onSort: (sort: ResearchSort) => void;
  pages: number;
  onPages: (pages: number) => void;
  busy: Operation | null;
  onSearch: () => void;
}) {
  const t = useT();
  return (
    <Section title={t('research.manualTitle')}>
      <div className="row research-form">
        <div className="research-query">
          <TextInput
            value={props.query}
            onChange={props.onQuery}
            placeholder="dinosaur coloring book for kids"
            ariaLabel={t('research.queryLabel')}
            commitOnBlur={false}
            onEnter={props.onSearch}
          />
        </div>
        <Segmented<ResearchScope>
          value={props.scope}
          onChange={props.onScope}
          options={[
            { value: 'books', label: t('research.scopePrint'), title: t('research.scopePrintTitle') },
            { value: 'kindle', label: 'Kindle', title: t('research.scopeKindleTitle') },
            { value: 'all', label: t('research.scopeAll') },
          ]}
        />
        <div className="research-sort">
          <Select<ResearchSort>
            value={props.sort}
            onChange={props.onSort}
            ariaLabel={t('research.sortLabel')}
            options={sorts.map((s) => ({ value: s, label: t(`research.sort.${s}`) }))}
          />
        </div>
        <NumberInput
          value={props.pages}
          min={minPages}
          max={maxPages}
          integer
          suffix={t('research.pagesSuffix')}
          ariaLabel={t('research.pagesLabel')}
          onChange={(v) => props.onPages(clampPages(v, props.pages))}
        />
        <Button
          variant="primary"
          busy={props.busy === 'search'}
          disabled={props.busy !== null || props.query.trim() === ''}
          onClick={props.onSearch}
        >
          <Search size={14} aria-hidden />
          {t('research.search')}
        </Button>
      </div>
      <p className="hint">
        {t('research.sortCaveat', { sort: t(`research.sort.${props.sort}`), caveat: t(`research.caveat.${props.sort}`) })}
      </p>
    </Section>
  );
}
