// The book screen while its code or its document loads.
import { LoaderCircle } from 'lucide-react';
import { useT } from '../i18n/language';

export function BookLoading() {
  const t = useT();
  return (
    <div className="screen center" data-screen-loading>
      <LoaderCircle className="spin" size={20} aria-hidden />
      <span>{t('book.loading')}</span>
    </div>
  );
}
