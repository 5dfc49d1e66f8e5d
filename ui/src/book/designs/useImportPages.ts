// Importing pictures as new designs and, when the settings ask for it, writing
// each new design's prompt from its picture, one after another.
import { useState } from 'react';
import { api, errorText } from '../../api/client';
import { useT } from '../../i18n/language';
import { useToast } from '../../components/toast';
import { pickImages } from '../../lib/files';
import type { SettingsView } from '../../lib/settingsView';
import { pagesOf, type Page } from '../../preview/model';
import type { BookDocumentStore } from '../store';
import { tellImportNotes, traceImportedPages } from '../traceImported';
import { failedImports, importFailureText } from '../tabs/preflightModel';

export interface DescribeProgress {
  done: number;
  total: number;
  label: string;
}

/** Writes the prompts of `fresh` from their pictures; `describing` is how far it is. */
export function useDescribePages(store: BookDocumentStore) {
  const t = useT();
  const toast = useToast();
  const [describing, setDescribing] = useState<DescribeProgress | null>(null);
  // The prompts written in one run are one undo step; each shows as it comes.
  const describePages = async (fresh: Page[]) => {
    const done = await store.action(async (step) => {
      try {
        for (let i = 0; i < fresh.length; i++) {
          setDescribing({ done: i, total: fresh.length, label: fresh[i].name });
          try {
            // An Undo stopped the run and takes back the prompts written so far.
            if (!(await step(() => api.describePage(store.id, fresh[i].id)))) return;
          } catch (error) {
            toast.error(`${fresh[i].name}: ${errorText(error)}`);
          }
        }
      } finally {
        setDescribing(null);
      }
    }, true);
    if (!done.stopped) toast.ok(t('pages.promptsWritten'));
  };
  return { describing, describePages };
}

export function useImportPages(store: BookDocumentStore, pages: Page[], settings: SettingsView | null) {
  const t = useT();
  const toast = useToast();
  const { describing, describePages } = useDescribePages(store);
  const [importing, setImporting] = useState(false);
  const fail = (error: unknown) => toast.error(errorText(error));

  const importPages = async () => {
    let paths: string[];
    try {
      paths = await pickImages(true);
    } catch (error) {
      fail(error);
      return;
    }
    if (paths.length === 0) return;
    setImporting(true);
    try {
      const before = new Set(pages.map((p) => p.id));
      await store.flush();
      const [doc, warnings] = await api.addPages(store.id, paths);
      await store.replace(doc);
      const fresh = pagesOf(doc).filter((p) => !before.has(p.id));
      const failed = failedImports(paths.length, fresh.length, warnings);
      if (failed.length > 0) toast.error(t('pages.importFailed', { count: failed.length, error: importFailureText(failed[0], paths, t) }));
      else toast.ok(t('pages.imported', { count: paths.length }));
      const ids = fresh.map((p) => p.id);
      const traces = await traceImportedPages(doc, ids).catch((error) => {
        fail(error);
        return [];
      });
      void tellImportNotes(toast, t, doc, fresh, traces);
      if (settings?.visionReady && settings?.describeOnImport && fresh.length > 0) await describePages(fresh);
    } catch (error) {
      fail(error);
    } finally {
      setImporting(false);
    }
  };
  return { importing, describing, importPages };
}
