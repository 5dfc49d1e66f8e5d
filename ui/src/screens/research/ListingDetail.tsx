// A listing's own page as read: length, date, publisher, reviews, sales ranks,
// its pictures (which can be kept as references) and the seller's description.
import { useState } from 'react';
import { FolderOpen } from 'lucide-react';
import { api, errorText } from '../../api/client';
import type { ProductReport } from '../../api/commands';
import { Button, Notice, StatTile } from '../../components/controls';
import { useToast } from '../../components/toast';
import { useT } from '../../i18n/language';
import { openUrl, revealInFolder } from '../../lib/files';
import { grouped } from './researchLogic';

/** How many ranks a detail shows; a page lists a category path per rank and more is noise. */
const shownRanks = 6;

export function ListingDetail(props: { product: ProductReport }) {
  const t = useT();
  const toast = useToast();
  const p = props.product;
  // Both belong to the open row: closing it forgets them.
  const [savingRefs, setSavingRefs] = useState(false);
  const [refFolder, setRefFolder] = useState<string | null>(null);

  if (p.blocked || (p.note !== '' && p.title === '')) {
    return <Notice kind="warn">{p.note !== '' ? p.note : t('research.couldNotRead')}</Notice>;
  }
  const open = (url: string) => openUrl(url).catch((e) => toast.error(errorText(e)));
  const saveReferences = async () => {
    setSavingRefs(true);
    try {
      const saved = await api.fetchReferences(p.asin, p.images);
      setRefFolder(await api.referenceFolder(p.asin));
      toast.ok(t('research.imagesSaved', { count: saved.length }));
    } catch (e) {
      toast.error(errorText(e));
    } finally {
      setSavingRefs(false);
    }
  };

  return (
    <div className="stack research-detail">
      <div className="research-stats research-stats-four">
        <StatTile
          label={t('research.stat.printLength')}
          value={p.printLength > 0 ? t('research.printLengthValue', { count: p.printLength }) : '—'}
          hint={t('research.stat.printLengthHint')}
        />
        <StatTile label={t('research.stat.published')} value={p.publicationDate || '—'} />
        <StatTile label={t('research.stat.publisher')} value={<bdi>{p.publisher || '—'}</bdi>} />
        <StatTile label={t('research.col.reviews')} value={grouped(p.reviews)} />
      </div>
      {p.ranks.length > 0 ? (
        <div className="research-block">
          <div className="research-caption">{t('research.bsrTitle')}</div>
          <ul className="research-ranks">
            {p.ranks.slice(0, shownRanks).map((r) => (
              <li key={`${r.rank}-${r.category}`}>
                <span className="num" dir="ltr">
                  #{grouped(r.rank)}
                </span>{' '}
                {t('research.rankIn')} <bdi>{r.category}</bdi>
              </li>
            ))}
          </ul>
          <p className="hint">{t('research.bsrHint')}</p>
        </div>
      ) : (
        <p className="hint">{t('research.noRank')}</p>
      )}
      {p.images.length > 0 && (
        <div className="research-block">
          <div className="row">
            <div className="research-caption grow">{t('research.listingImages', { count: p.images.length })}</div>
            {refFolder !== null && (
              <Button size="sm" variant="ghost" onClick={() => revealInFolder(refFolder).catch((e) => toast.error(errorText(e)))}>
                <FolderOpen size={14} aria-hidden />
                {t('research.showFolder')}
              </Button>
            )}
            <Button size="sm" busy={savingRefs} onClick={() => void saveReferences()}>
              {t('research.saveForReference')}
            </Button>
          </div>
          <div className="row research-thumbs">
            {p.images.map((url) => (
              <button key={url} type="button" className="research-thumb" title={t('research.openFullSize')} onClick={() => void open(url)}>
                <img src={url} alt="" loading="lazy" />
              </button>
            ))}
          </div>
          <p className="hint">{t('research.imagesHint')}</p>
        </div>
      )}
      {p.description !== '' && (
        <details className="research-disclosure">
          <summary>{t('research.sellerPitch')}</summary>
          <div className="research-pitch" dir="auto">
            {p.description}
          </div>
        </details>
      )}
    </div>
  );
}
