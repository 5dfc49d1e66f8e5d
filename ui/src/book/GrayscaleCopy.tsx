// The grayscale edition of a colour book: the button that makes it, and the
// suggestion above the Designs tab.
import { useState } from 'react';
import { X } from 'lucide-react';
import { activeBookJobs, api } from '../api/client';
import { exportErrorText } from './tabs/exportRefusals';
import { useJobSnapshot } from '../api/useJobs';
import type { Project } from '../api/types';
import { useT } from '../i18n/language';
import { useToast } from '../components/toast';
import { Button } from '../components/controls';
import { storageGet, storageSet } from '../base/storage';
import { isDesign, pagesOf, pdfOf } from '../preview/model';

export const grayscaleHiddenKey = (id: string) => `quelb.grayscale-alert-hidden.${id}`;

/**
 * Whether the book can be copied, and the counts that explain why not: the designs not drawn yet, and
 * the drawn ones whose picture is not in the book's folder (`away`, by page id), which the copy refuses.
 */
export function grayscaleReadiness(book: Project, away: ReadonlySet<string> = new Set()) {
  const pages = pagesOf(book);
  const remaining = pages.filter((p) => isDesign(p) && !(p.file ?? '').trim()).length;
  const missing = pages.filter((p) => isDesign(p) && (p.file ?? '').trim() && away.has(p.id)).length;
  return { ready: pages.length > 0 && remaining === 0 && missing === 0, remaining, missing };
}

export interface GrayscaleCopyProps {
  project: Project;
  /** The pages whose picture is not in the book's folder, by id (the print report's). */
  away: ReadonlySet<string>;
  beforeCopy: () => Promise<void>;
  onCreated: (id: string) => void;
}

export function GrayscaleCopyButton(props: GrayscaleCopyProps) {
  const t = useT();
  const toast = useToast();
  useJobSnapshot();
  const [running, setRunning] = useState(false);
  const { project } = props;
  const { ready, remaining, missing } = grayscaleReadiness(project, props.away);
  const active = activeBookJobs(project.id).some((j) => j.command === 'copy_book_grayscale');
  const title = ready
    ? t('grayscale.create')
    : pagesOf(project).length === 0
      ? t('grayscale.noPages')
      : remaining > 0
        ? t('grayscale.remaining', { count: remaining })
        : t('grayscale.picturesAway', { count: missing });
  const copy = async () => {
    if (!ready || running || active) return;
    setRunning(true);
    try {
      await props.beforeCopy();
      const made = await api.copyBookGrayscale(project.id);
      toast.ok(t('grayscale.created'));
      props.onCreated(made.id);
    } catch (error) {
      // A picture that is away is named by its page or its cover side, in the interface's words.
      const names = pagesOf(project).map((p) => p.name);
      toast.error(exportErrorText(error, t, names));
    } finally {
      setRunning(false);
    }
  };
  return (
    <Button size="sm" disabled={!ready} busy={running || active} title={title} onClick={() => void copy()}>
      {t('grayscale.create')}
    </Button>
  );
}

export function GrayscaleSuggestion(props: GrayscaleCopyProps) {
  const t = useT();
  const { project } = props;
  const [hidden, setHidden] = useState(() => storageGet(grayscaleHiddenKey(project.id)) === 'true');
  if (hidden || project.artMode !== 'color' || pdfOf(project).grayscaleInterior) return null;
  return (
    <div className="notice grayscale-note" role="note" aria-label={t('book.grayscaleCopy')}>
      <div className="grow">
        <strong>{t('book.grayscaleCopy')}</strong>
        <p className="hint">{t('book.grayscaleHint')}</p>
      </div>
      <GrayscaleCopyButton {...props} />
      <Button
        size="sm"
        variant="ghost"
        ariaLabel={t('book.hideGrayscaleAlert')}
        title={t('book.hideGrayscaleAlert')}
        onClick={() => {
          storageSet(grayscaleHiddenKey(project.id), 'true');
          setHidden(true);
        }}
      >
        <X size={14} aria-hidden />
      </Button>
    </div>
  );
}
