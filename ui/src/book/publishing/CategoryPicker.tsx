// The category picker of the listing panel and the publishing sheet: the chosen
// categories, each marked when the hand-off would refuse it, and a search of the
// catalogue that offers the placements the hand-off takes and marks the others
// before they can be picked.
import type { ReactNode } from 'react';
import { Check, Plus, X } from 'lucide-react';
import { useT } from '../../i18n/language';
import { Button } from '../../components/controls';
import type { CategoryRecord } from '../../data/planData';
import { categoryProblem, categoryResults, handOffAccepts, listingLimits, normalCategory, withCategory } from './publishingModel';

export function CategoryPicker(props: {
  selected: readonly string[];
  catalogue: readonly CategoryRecord[] | null;
  loadError: string;
  search: string;
  onSearch: (text: string) => void;
  onChange: (list: readonly string[]) => void;
  /** Shown at the end of each chosen category's row (a copy button). */
  rowEnd?: (category: string) => ReactNode;
}) {
  const t = useT();
  const { selected, catalogue, loadError, search } = props;
  const results = catalogue ? categoryResults(catalogue, search) : null;
  const chosen = new Set(selected.map(normalCategory));
  const full = selected.length >= listingLimits.categories;
  const taken = catalogue ? catalogue.filter(handOffAccepts).length : 0;

  return (
    <div className="category-picker">
      <ul className="publish-selected">
        {selected.map((c, i) => {
          const problem = catalogue ? categoryProblem(c, catalogue) : null;
          return (
            <li key={`${i}:${c}`} className={problem ? 'unsupported' : undefined}>
              <div>
                <span dir="auto">{c}</span>
                {problem && <div className="amber">{t(problem === 'unknown' ? 'kdpPublish.replaceThis' : 'kdpPublish.noNodeId')}</div>}
              </div>
              {props.rowEnd?.(c)}
              <Button
                size="sm"
                variant="ghost"
                ariaLabel={t('kdpPublish.removeNamed', { name: c })}
                onClick={() => props.onChange(selected.filter((_, k) => k !== i))}
              >
                <X size={14} aria-hidden />
              </Button>
            </li>
          );
        })}
      </ul>
      <label className="publish-field">
        <span className="publish-label">{t('kdpPublish.find')}</span>
        <input
          className="input"
          type="search"
          value={search}
          placeholder={t('kdpPublish.findPlaceholder')}
          onChange={(e) => props.onSearch(e.target.value)}
        />
      </label>
      {catalogue && <p className="hint">{t('kdpPublish.catalogueNote', { count: taken })}</p>}
      {loadError ? (
        <p className="amber">{loadError}</p>
      ) : !catalogue ? (
        <p className="hint">{t('kdpPublish.loadingCategories')}</p>
      ) : !results ? (
        <p className="hint">{t('kdpPublish.searchHint')}</p>
      ) : results.matches === 0 ? (
        <p className="hint">{t('kdpPublish.noMatches')}</p>
      ) : (
        <>
          <p className="hint" role="status">
            {full
              ? t('kdpPublish.threeSelected')
              : t(results.matches > results.shown.length ? 'kdpPublish.matchesFirst60' : 'kdpPublish.matches', { count: results.matches })}
          </p>
          {/* Focusable itself: the list scrolls, and its buttons may all be disabled. */}
          <ul className="publish-results" aria-label={t('kdpPublish.results')} tabIndex={0}>
            {results.shown.map((r) => {
              const has = chosen.has(r.path);
              const offered = handOffAccepts(r);
              const dimmed = !offered && !has;
              return (
                <li key={r.path}>
                  <button
                    type="button"
                    className={`publish-result${offered ? '' : ' unavailable'}`}
                    disabled={has || full || !offered}
                    // A dimmed row is named by what it shows: the path, then why it cannot be picked.
                    aria-label={dimmed ? undefined : t(has ? 'kdpPublish.selectedNamed' : 'kdpPublish.addNamed', { name: r.path })}
                    onClick={() => props.onChange(withCategory(selected, r.path))}
                  >
                    <span>
                      {r.path}
                      {dimmed && <span className="hint">{t('kdpPublish.noNodeId')}</span>}
                    </span>
                    {has ? <Check size={14} aria-hidden /> : offered && <Plus size={14} aria-hidden />}
                  </button>
                </li>
              );
            })}
          </ul>
        </>
      )}
    </div>
  );
}
