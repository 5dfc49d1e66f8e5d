// One page's trace beside its original, with the figures of the trace and the
// warnings they call for.
import { useState } from 'react';
import { api } from '../../api/client';
import { useT } from '../../i18n/language';
import { Notice, Segmented } from '../../components/controls';
import type { Page } from '../../preview/model';
import { monoPreviewKey } from '../../preview/keys';
import { pagePicturesKey, useDebouncedValue, usePagePictures, useRenderedPreview } from '../../preview/support';
import type { BookDocumentStore } from '../store';

export function TracePreviewPane(props: {
  store: BookDocumentStore;
  page: Page;
  stale: boolean;
  figures: Record<string, number> | null;
  onFigures: (figures: Record<string, number>) => void;
}) {
  const t = useT();
  const { store, page, figures, onFigures } = props;
  const [side, setSide] = useState<'traced' | 'original'>('traced');
  const key = useDebouncedValue(monoPreviewKey(store.saved, page.id), 220);
  const pictures = usePagePictures(store.id, pagePicturesKey(store.project));
  const preview = useRenderedPreview(
    'mono-pane',
    async () => {
      const [url, found] = await api.monoPreview(store.id, page.id, 1100);
      onFigures(found as Record<string, number>);
      return url;
    },
    [store.id, page.id, key],
    side === 'traced',
  );
  const src = side === 'traced' ? preview.url : (pictures.get(page.id)?.art ?? null);
  const outlined = figures?.outlinedShapes ?? 0;
  const solid = figures?.solidShapes ?? 0;
  const colourable = figures?.colorableFraction;
  return (
    <div className="trace-preview">
      <div className="row">
        <Segmented
          value={side}
          options={[
            { value: 'traced', label: t('mono.sideTraced') },
            { value: 'original', label: t('mono.sideOriginal') },
          ]}
          onChange={(v) => setSide(v as 'traced' | 'original')}
        />
        {figures && <span className="hint num">{t('mono.stats', { outlined, solid, percent: ((colourable ?? 0) * 100).toFixed(1) })}</span>}
      </div>
      {props.stale && (
        <Notice kind="warn">
          {t('mono.staleBefore')}{' '}
          <strong>
            <bdi>{page.name}</bdi>
          </strong>{' '}
          {t('mono.staleAfter')}
        </Notice>
      )}
      {src ? (
        <img className="trace-image" src={src} alt={page.name} />
      ) : (
        <p className="hint">{side === 'traced' && preview.error ? preview.error : t('lightbox.tracing')}</p>
      )}
      {figures && solid > outlined && (
        <Notice kind="warn">
          {t('mono.tooSolidBefore')} <strong>{t('mono.keepThin')}</strong>
          {t('mono.tooSolidAfter')}
        </Notice>
      )}
      {figures && typeof colourable === 'number' && colourable < 0.005 && (
        <Notice kind="warn">
          {t('mono.nothingColourableBefore')} <strong>{t('artMode.line-art')}</strong>
          {t('mono.nothingColourableAfter')}
        </Notice>
      )}
      <p className="hint">{t('mono.contourExplain')}</p>
    </div>
  );
}
