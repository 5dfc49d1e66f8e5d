// Importing pictures as new designs and, when the settings ask for it, writing
// each new design's prompt from its picture, one after another.
import { useState } from 'react';
import { api, errorText, waitForJob } from '../../api/client';
import type { Job } from '../../api/jobs';
import { useT } from '../../i18n/language';
import { useToast } from '../../components/toast';
import { pickImages } from '../../lib/files';
import type { SettingsView } from '../../lib/settingsView';
import { pagesOf, type Page } from '../../preview/model';
import type { BookDocumentStore } from '../store';
import { traceImportedPages } from '../traceImported';
import { importWarnings, pageNotes } from '../tabs/preflightModel';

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
  const describePages = async (fresh: Page[]) => {
    try {
      for (let i = 0; i < fresh.length; i++) {
        setDescribing({ done: i, total: fresh.length, label: fresh[i].name });
        try {
          await store.replace(await api.describePage(store.id, fresh[i].id));
        } catch (error) {
          toast.error(`${fresh[i].name}: ${errorText(error)}`);
        }
      }
      toast.ok(t('pages.promptsWritten'));
    } finally {
      setDescribing(null);
    }
  };
  return { describing, describePages };
}

export function useImportPages(store: BookDocumentStore, pages: Page[], settings: SettingsView | null) {
  const t = useT();
  const toast = useToast();
  const { describing, describePages } = useDescribePages(store);
  const [importing, setImporting] = useState(false);
  const fail = (error: unknown) => toast.error(errorText(error));

  // Pictures traced on import print as their traces: what is said of them waits for the traces.
  const tellTracedNotes = async (traces: readonly Job[], ids: readonly string[], names: ReadonlyMap<string, string>) => {
    await Promise.allSettled(traces.map((job) => waitForJob(job.id)));
    try {
      for (const note of pageNotes(await api.geometry(store.id), ids, names, t)) toast.warn(note);
    } catch {
      // The notes are a courtesy: the Export tab lists them.
    }
  };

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
      const { failed, notes } = importWarnings(paths.length, fresh.length, warnings);
      if (failed.length > 0) toast.error(t('pages.importFailed', { count: failed.length, error: failed[0] }));
      else toast.ok(t('pages.imported', { count: paths.length }));
      const ids = fresh.map((p) => p.id);
      const traces = await traceImportedPages(doc, ids).catch((error) => {
        fail(error);
        return [];
      });
      if (traces.length === 0) for (const note of notes) toast.warn(note);
      else void tellTracedNotes(traces, ids, new Map(fresh.map((p) => [p.id, p.name])));
      if (settings?.visionReady && settings?.describeOnImport && fresh.length > 0) await describePages(fresh);
    } catch (error) {
      fail(error);
    } finally {
      setImporting(false);
    }
  };
  return { importing, describing, importPages };
}
