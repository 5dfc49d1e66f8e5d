// The badge that names a book's art mode, on the home list and the book's own header.
import { useT } from '../i18n/language';
import { keyFor } from '../i18n/translate';

export function ArtModeBadge({ artMode, grayscaleInterior }: { artMode: string; grayscaleInterior: boolean }) {
  const t = useT();
  const tinted = artMode === 'color' && !grayscaleInterior;
  return (
    <span className={`badge ${tinted ? 'badge-sky' : 'badge-neutral'}`} title={t('colorBadge.title')}>
      {grayscaleInterior ? t('colorBadge.edition') : t(keyFor('colorBadge.', artMode))}
    </span>
  );
}
