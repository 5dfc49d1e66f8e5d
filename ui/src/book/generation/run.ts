// The rules of a page generation run: which pages it draws, what it queues,
// which relay provider is in force, and how the batch and the costs read.
import type { CostEstimate, ImageSource } from '../../api/commands';
import type { MessageKey } from '../../i18n/en';
import type { BatchProgress, Job, JobRequest } from '../../api/jobs';
import { isDrawn, type Page } from '../../preview/model';
import type { Scope } from '../pages';

export type { ImageSource };

/** The pages a run draws: prompted pages of the scope, in book order, at most `limit`. */
export function runPages(pages: readonly Page[], scope: Scope, limit: number | null, selected: readonly string[]): Page[] {
  const picked = pages.filter((p) => {
    if ((p.prompt ?? '').trim() === '') return false;
    switch (scope) {
      case 'undrawn':
        return !isDrawn(p);
      case 'needs-work':
        return p.status === 'needs-refinement';
      case 'selected':
        return selected.includes(p.id);
      case 'all':
        return true;
    }
  });
  return limit !== null && limit > 0 ? picked.slice(0, limit) : picked;
}

/** The provider in force: an active drawing job's, else the run's choice, else the setting, else ChatGPT. */
export function providerInForce(
  active: readonly Pick<Job, 'cindralProvider'>[],
  runChoice: string | null,
  setting: string | null | undefined,
): string {
  const fromJob = active.find((j) => (j.cindralProvider ?? '') !== '')?.cindralProvider;
  return fromJob || runChoice || setting || 'chatgpt';
}

/** One request per page, in order. */
export function runRequests(bookId: string, pages: readonly Page[], source: ImageSource, provider: string): JobRequest[] {
  const command = source === 'chat-app' ? 'generate_page_via_chat' : 'generate_page_image';
  return pages.map((p) => ({
    command,
    args: source === 'cindral' ? { id: bookId, pageId: p.id, cindralProvider: provider } : { id: bookId, pageId: p.id },
  }));
}

/** The batch's label parts: its state key and the non-zero problem counts as [key, count]. */
export function batchState(batch: BatchProgress, stopping: boolean): { state: MessageKey; problems: (readonly [MessageKey, number])[] } {
  const problems = (
    [
      ['pages.failedCount', batch.failed],
      ['pages.cancelledCount', batch.cancelled],
      ['pages.interruptedCount', batch.interrupted],
    ] as const
  ).filter(([, n]) => n > 0);
  const state = stopping
    ? 'pages.stopping'
    : batch.active > 0
      ? 'pages.batchDrawing'
      : problems.length > 0
        ? 'pages.batchFinished'
        : 'pages.batchCompleted';
  return { state, problems: stopping ? [] : problems };
}

/**
 * The run's money figures from the book's estimate; none when a price the
 * estimate needs is not a number it could write (it sends those as null).
 */
export function costFigures(estimate: CostEstimate, runCount: number) {
  const { perImageUsd, spentUsd } = estimate;
  if (perImageUsd === null || spentUsd === null) return null;
  const left = perImageUsd * estimate.remaining;
  return {
    spent: spentUsd,
    thisRun: perImageUsd * runCount,
    left,
    bookTotal: spentUsd + left,
    perPage: perImageUsd,
    highQualityWarning: estimate.sizePriced && estimate.quality === 'high',
    mediumTotal: left / 4,
    clampedNote: estimate.clamped && estimate.sizePriced,
  };
}
