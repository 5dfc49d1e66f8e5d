// How a newly planned or imported book is announced, shared by the home screen and the dialog.
import type { CreatedBook } from '../api/commands';
import type { ToastService } from '../components/toast';
import { translate } from '../i18n/translate';

export function announceCreated(toast: ToastService, created: CreatedBook): void {
  toast.ok(translate('book.created', { name: created.project.name, count: created.project.pages?.length ?? 0 }));
  if (created.warnings.length > 0) toast.warn(created.warnings.join('\n\n'), { persistent: true, copyable: true });
}
