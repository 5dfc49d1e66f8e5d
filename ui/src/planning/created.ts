// How a newly planned or imported book is announced, shared by the home screen and the dialog.
import { backendWords } from '../api/backendWords';
import type { CreatedBook } from '../api/commands';
import type { ToastService } from '../components/toast';
import { isolated, translate, type Translate } from '../i18n/translate';

/** "Created … with N designs", the book's name in a run of its own. */
export function createdBookText(project: CreatedBook['project'], t: Translate): string {
  return t('book.created', { name: isolated(project.name), count: project.pages?.length ?? 0 });
}

export function announceCreated(toast: ToastService, created: CreatedBook): void {
  toast.ok(createdBookText(created.project, translate));
  if (created.warnings.length > 0)
    toast.warn(created.warnings.map((w) => backendWords(w, translate) ?? w).join('\n\n'), { persistent: true, copyable: true });
}
