// The research agent's state on the research screen: the niche, the live trail
// from "agent-step" events, the shown ideas and the run and stop operations.
// The screen's one `busy` marker is shared with its other operations.
import { useCallback, useEffect, useState } from 'react';
import { api, errorText } from '../../api/client';
import { listenAgentStep } from '../../api/bridge';
import type { IdeaReport } from '../../api/commands';
import type { IdeaRun, Step } from '../../api/generated/records';
import { useToast } from '../../components/toast';
import { useT } from '../../i18n/language';
import type { Operation } from './researchLogic';
import { mergeStep } from '../../lib/toolSteps';

export interface ResearchAgent {
  niche: string;
  setNiche: (niche: string) => void;
  steps: Step[];
  ideas: IdeaReport | null;
  reopenedAt: string | null;
  stopping: boolean;
  run: () => void;
  stop: () => void;
  /** Shows a stored run from the library without running it. */
  reopen: (run: IdeaRun) => void;
}

export function useResearchAgent(props: {
  /** The screen's one-operation guard (useOperation). */
  begin: (op: Operation) => boolean;
  end: (op: Operation) => void;
  /** After a successful run: the browser status and the library are read again. */
  afterRun: () => void;
}): ResearchAgent {
  const t = useT();
  const toast = useToast();
  const { begin, end, afterRun } = props;
  const [niche, setNiche] = useState('');
  const [steps, setSteps] = useState<Step[]>([]);
  const [ideas, setIdeas] = useState<IdeaReport | null>(null);
  const [reopenedAt, setReopenedAt] = useState<string | null>(null);
  const [stopping, setStopping] = useState(false);

  // Steps are taken whether or not this screen started the run.
  useEffect(() => {
    let off: (() => void) | null = null;
    let gone = false;
    void listenAgentStep((step) => setSteps((current) => mergeStep(current, step))).then((unlisten) => {
      if (gone) unlisten();
      else off = unlisten;
    });
    return () => {
      gone = true;
      off?.();
    };
  }, []);

  const run = useCallback(() => {
    if (!begin('agent')) return;
    setSteps([]);
    setIdeas(null);
    setReopenedAt(null);
    setStopping(false);
    api
      .suggestBookIdeas(niche)
      .then(
        (report) => {
          setIdeas(report);
          setSteps(report.steps);
          afterRun();
          if (report.ideas.length === 0) {
            // The last failed call says why, as when the store could not be reached.
            const failed = [...report.steps].reverse().find((step) => !step.ok && step.outcome !== '');
            toast.error(failed ? t('research.noIdeasBecause', { why: failed.outcome }) : t('research.noIdeas'));
          }
        },
        (e) => toast.error(errorText(e)),
      )
      .finally(() => {
        end('agent');
        setStopping(false);
      });
  }, [begin, end, niche, afterRun, toast, t]);

  const stop = useCallback(() => {
    setStopping(true);
    api.stopResearch().catch((e) => {
      toast.error(errorText(e));
      setStopping(false);
    });
  }, [toast]);

  const reopen = useCallback((stored: IdeaRun) => {
    setIdeas(stored.report);
    setSteps(stored.report.steps);
    setNiche(stored.niche);
    setReopenedAt(stored.fetchedAt);
  }, []);

  return { niche, setNiche, steps, ideas, reopenedAt, stopping, run, stop, reopen };
}
