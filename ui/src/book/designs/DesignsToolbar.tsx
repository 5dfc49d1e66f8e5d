// The Designs tab's toolbar: the layout, drawing the pages, import and insert,
// and for the card layouts the filter and the card size.
import { useRef, type Dispatch, type SetStateAction } from 'react';
import { ImagePlus, Plus } from 'lucide-react';
import type { MessageKey } from '../../i18n/en';
import { useT } from '../../i18n/language';
import { Button, Segmented, Select } from '../../components/controls';
import { useStickyClearance } from '../../components/stickyClearance';
import type { Page } from '../../preview/model';
import { GenerationRun } from '../generation/GenerationRun';
import { densities, filters, type Filter, type PageCounts, type ViewSettings } from '../pages';
import type { BookDocumentStore } from '../store';

const filterLabel: Record<Filter, MessageKey> = {
  all: 'pages.showAll',
  undrawn: 'pages.showUndrawn',
  unreviewed: 'pages.showUnreviewed',
  'needs-work': 'pages.showNeedsWork',
  done: 'pages.showDone',
};
const densityTitle = { s: 'pages.densitySmallest', m: 'pages.densityMedium', l: 'pages.densityLarge', xl: 'pages.densityLargest' } as const;

export function DesignsToolbar(props: {
  store: BookDocumentStore;
  pages: Page[];
  counts: PageCounts;
  selected: string[];
  view: ViewSettings;
  setView: Dispatch<SetStateAction<ViewSettings>>;
  filter: Filter;
  setFilter: (filter: Filter) => void;
  importing: boolean;
  onImport: () => void;
  onInsert: () => void;
}) {
  const t = useT();
  const { store, pages, counts, selected, view, setView, filter, setFilter, importing } = props;
  // It stays at the top while the cards scroll: the focus on a card never goes under it.
  const bar = useRef<HTMLDivElement>(null);
  useStickyClearance(bar);
  return (
    <div ref={bar} className="designs-toolbar">
      <Segmented
        value={view.layout}
        onChange={(layout) => setView((v) => ({ ...v, layout: layout as ViewSettings['layout'] }))}
        options={[
          { value: 'grid', label: t('pages.layoutGrid'), title: t('pages.layoutGridTitle') },
          { value: 'stack', label: t('pages.layoutStack'), title: t('pages.layoutStackTitle') },
          { value: 'book', label: t('pages.layoutBook'), title: t('pages.layoutBookTitle') },
        ]}
      />
      {pages.some((p) => (p.prompt ?? '').trim() !== '') && (
        <GenerationRun store={store} pages={pages} selected={selected} view={view} setView={setView} />
      )}
      <Button size="sm" busy={importing} onClick={props.onImport}>
        <ImagePlus size={14} aria-hidden />
        {t('pages.importPages')}
      </Button>
      <Button size="sm" title={t('pages.insertPageTitle')} onClick={props.onInsert}>
        <Plus size={14} aria-hidden />
        {t('pages.insertPage')}
      </Button>
      {view.layout !== 'book' && (
        <>
          <Select
            ariaLabel={t('pages.filter')}
            value={filter}
            onChange={(value) => setFilter(value as Filter)}
            options={filters.map((f) => ({
              value: f,
              label: t(filterLabel[f], {
                count:
                  f === 'all'
                    ? counts.all
                    : f === 'undrawn'
                      ? counts.undrawn
                      : f === 'unreviewed'
                        ? counts.unreviewed
                        : f === 'needs-work'
                          ? counts.needsWork
                          : counts.done,
              }),
            }))}
          />
          <Segmented
            value={view.density}
            onChange={(density) => setView((v) => ({ ...v, density: density as ViewSettings['density'] }))}
            options={densities.map((d) => ({ value: d, label: d.toUpperCase(), title: t(densityTitle[d]) }))}
          />
        </>
      )}
    </div>
  );
}
