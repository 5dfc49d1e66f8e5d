// One search as read: its heading, the six figures, the verdict, the phrases
// and suggestions, and the listings with their detail rows.
import { Fragment } from 'react';
import { ExternalLink, Info, LoaderCircle } from 'lucide-react';
import { errorText } from '../../api/client';
import type { Hit, ProductReport, SearchReport } from '../../api/commands';
import { Button, Notice, StatTile } from '../../components/controls';
import { useToast } from '../../components/toast';
import { useT } from '../../i18n/language';
import { openUrl } from '../../lib/files';
import { formatUsd } from '../../lib/format';
import { ListingDetail } from './ListingDetail';
import { grouped, marketVerdict, type Operation } from './researchLogic';

export function ReportView(props: {
  report: SearchReport;
  busy: Operation | null;
  saved: boolean;
  details: ReadonlyMap<string, ProductReport>;
  openAsin: string | null;
  onSave: () => void;
  making: boolean;
  onMakeBook: () => void;
  onPeek: () => void;
  onSuggestion: (words: string) => void;
  onDetail: (asin: string) => void;
}) {
  const t = useT();
  const { report, busy } = props;
  if (report.blocked) {
    return (
      <div className="stack" data-testid="research-report">
        <Notice kind="warn">
          <strong>{t('research.blockedTitle')}</strong> {t('research.blockedBody')}
        </Notice>
        <div>
          <Button variant="ghost" busy={busy === 'peek'} disabled={busy !== null} onClick={props.onPeek}>
            {t('research.showPage')}
          </Button>
        </div>
      </div>
    );
  }
  const s = report.summary;
  const verdict = marketVerdict(report);
  const sortLabel = t(`research.sort.${report.sort}`);
  return (
    <div className="stack" data-testid="research-report">
      <div className="row research-report-head">
        <div className="grow">
          <h2 className="research-query-title" dir="auto">
            “{report.query}”
          </h2>
          <div className="hint">
            {t(`research.scope.${report.scope}`)} · {sortLabel} · {t('research.pagesRead', { count: report.pagesRead })} ·{' '}
            <bdi>{report.domain}</bdi>
          </div>
        </div>
        <Button title={t('research.lookAtPageTitle')} busy={busy === 'peek'} disabled={busy !== null} onClick={props.onPeek}>
          {t('research.lookAtPage')}
        </Button>
        <Button
          title={t(props.saved ? 'research.alreadySaved' : 'research.saveTitle')}
          disabled={props.saved || report.hits.length === 0}
          onClick={props.onSave}
        >
          {t(props.saved ? 'research.saved' : 'research.save')}
        </Button>
        <Button variant="primary" title={t('research.makeBookTitle')} busy={props.making} onClick={props.onMakeBook}>
          {t('research.makeBook')}
        </Button>
      </div>
      <div className="research-stats">
        <StatTile
          emphasis
          label={t('research.stat.medianReviews')}
          value={grouped(s.medianReviews)}
          hint={t('research.stat.medianReviewsHint')}
        />
        <StatTile label={t('research.stat.fewestReviews')} value={grouped(s.fewestReviews)} hint={t('research.stat.fewestReviewsHint')} />
        <StatTile label={t('research.stat.softTargets')} value={grouped(s.weakRivals)} hint={t('research.stat.softTargetsHint')} />
        <StatTile label={t('research.stat.medianPrice')} value={s.medianPrice === 0 ? '—' : formatUsd(s.medianPrice)} />
        <StatTile label={t('research.stat.medianRating')} value={s.medianRating === 0 ? '—' : s.medianRating} />
        <StatTile
          label={t('research.stat.paidSlots')}
          value={grouped(s.sponsored)}
          hint={t('research.stat.paidSlotsHint', { count: s.organic + s.sponsored })}
        />
      </div>
      <p
        className={`research-verdict ${verdict === 'open' ? 'green' : verdict === 'hard' ? 'amber' : ''}`}
        data-verdict={verdict ?? 'none'}
      >
        {verdict && `${t(`research.verdict.${verdict}`)} `}
        {t('research.orderedBy', { sort: sortLabel, caveat: t(`research.caveat.${report.sort}`) })}
      </p>
      {report.note !== '' && (
        <Notice>
          {report.note}. {t('research.layoutNote')}
        </Notice>
      )}
      {report.themes.length > 0 && (
        <div className="research-block">
          <div className="research-caption">{t('research.themesTitle')}</div>
          <div className="row">
            {report.themes.map((theme) => (
              <span key={theme.phrase} className="research-chip" title={t('research.themeTitle', { count: theme.count })} dir="auto">
                {theme.phrase} <span className="num dim">{theme.count}</span>
              </span>
            ))}
          </div>
          <p className="hint">{t('research.themesHint')}</p>
        </div>
      )}
      {report.suggestions.length > 0 && (
        <div className="research-block">
          <div className="research-caption">{t('research.suggestionsTitle')}</div>
          <div className="row">
            {report.suggestions.map((words) => (
              <button
                key={words}
                type="button"
                className="research-chip research-chip-button"
                dir="auto"
                disabled={busy !== null}
                onClick={() => props.onSuggestion(words)}
              >
                {words}
              </button>
            ))}
          </div>
        </div>
      )}
      <div className="research-table-wrap">
        <table className="research-table">
          <thead>
            <tr>
              <th className="num">#</th>
              <th>{t('research.col.listing')}</th>
              <th>{t('research.col.price')}</th>
              <th>{t('research.col.rating')}</th>
              <th>{t('research.col.reviews')}</th>
              <th aria-hidden />
            </tr>
          </thead>
          <tbody>
            {report.hits.map((hit) => (
              <HitRow
                key={`${hit.position}-${hit.asin}`}
                hit={hit}
                open={props.openAsin === hit.asin}
                product={props.details.get(hit.asin)}
                onDetail={() => props.onDetail(hit.asin)}
              />
            ))}
          </tbody>
        </table>
        {report.hits.length === 0 && <p className="hint">{t('research.noListings')}</p>}
      </div>
    </div>
  );
}

function HitRow(props: { hit: Hit; open: boolean; product: ProductReport | undefined; onDetail: () => void }) {
  const t = useT();
  const toast = useToast();
  const { hit } = props;
  const facts = [hit.author, hit.binding, hit.published].filter((x) => x !== '');
  return (
    <Fragment>
      <tr className={hit.sponsored ? 'sponsored' : undefined} data-asin={hit.asin}>
        <td className="num dim">{hit.position}</td>
        <td>
          <div className="research-listing">
            {hit.image !== '' && <img src={hit.image} alt="" width={36} height={48} loading="lazy" />}
            <div className="grow">
              <div className="research-hit-title" dir="auto">
                {hit.title}
              </div>
              <div className="hint row research-hit-facts">
                {facts.map((f) => (
                  <span key={f} dir="auto">
                    {f}
                  </span>
                ))}
                <code dir="ltr">{hit.asin}</code>
                {hit.sponsored && <span className="research-chip">{t('research.sponsored')}</span>}
                {hit.badge !== '' && (
                  <span className="research-chip" dir="auto">
                    {hit.badge}
                  </span>
                )}
              </div>
            </div>
          </div>
        </td>
        <td className="num" dir="ltr">
          {hit.priceText || '—'}
        </td>
        <td className="num">{hit.rating || '—'}</td>
        <td className="num">{grouped(hit.reviews)}</td>
        <td>
          <div className="row nowrap">
            <Button
              size="sm"
              variant="ghost"
              title={t('research.detailsTitle')}
              ariaLabel={t('research.detailsTitle')}
              className={props.open ? 'active' : undefined}
              onClick={props.onDetail}
            >
              {props.open && !props.product ? <LoaderCircle size={14} className="spin" aria-hidden /> : <Info size={14} aria-hidden />}
            </Button>
            {hit.url !== '' && (
              <Button
                size="sm"
                variant="ghost"
                title={t('research.openOnAmazon')}
                ariaLabel={t('research.openOnAmazon')}
                onClick={() => openUrl(hit.url).catch((e) => toast.error(errorText(e)))}
              >
                <ExternalLink size={14} aria-hidden />
              </Button>
            )}
          </div>
        </td>
      </tr>
      {props.open && props.product && (
        <tr className="research-detail-row">
          <td />
          <td colSpan={5} data-testid="listing-detail">
            <ListingDetail product={props.product} />
          </td>
        </tr>
      )}
    </Fragment>
  );
}
