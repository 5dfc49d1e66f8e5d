// The research library on the research screen (its rows, save, reopen and
// forget) and the hand-over of research to a new book.
import { useCallback, useEffect, useState } from 'react';
import { api, errorText } from '../../api/client';
import type { ProductReport, Research, ResearchItem, SearchReport } from '../../api/commands';
import type { BookIdea } from '../../api/generated/records';
import { useToast } from '../../components/toast';
import { useT } from '../../i18n/language';
import type { BookSeed } from '../screens';
import { ideaSeed, searchSeed, type SeedCalls, type ShownResearch } from './seeds';

export interface ResearchLibrary {
  library: ResearchItem[];
  open: boolean;
  setOpen: (open: boolean) => void;
  /** Reads the rows again; a failure leaves an empty library and says nothing. */
  refresh: () => void;
  /** Saves a search report; true when it was saved. */
  save: (report: SearchReport) => Promise<boolean>;
  load: (id: string) => void;
  forget: (id: string) => void;
}

export function useResearchLibrary(props: { onLoaded: (record: Research) => void }): ResearchLibrary {
  const t = useT();
  const toast = useToast();
  const { onLoaded } = props;
  const [library, setLibrary] = useState<ResearchItem[]>([]);
  const [open, setOpen] = useState(false);

  const refresh = useCallback(() => {
    api.listResearch().then(setLibrary, () => setLibrary([]));
  }, []);
  useEffect(refresh, [refresh]);

  const save = useCallback(
    async (report: SearchReport) => {
      try {
        setLibrary(await api.saveResearch(report));
        toast.ok(t('research.savedToLibrary'));
        return true;
      } catch (e) {
        toast.error(errorText(e));
        return false;
      }
    },
    [toast, t],
  );
  const load = useCallback(
    (id: string) => {
      setOpen(false);
      api.loadResearch(id).then(onLoaded, (e) => toast.error(errorText(e)));
    },
    [onLoaded, toast],
  );
  const forget = useCallback(
    (id: string) => {
      api.deleteResearch(id).then(setLibrary, (e) => toast.error(errorText(e)));
    },
    [toast],
  );
  return { library, open, setOpen, refresh, save, load, forget };
}

const seedCalls: SeedCalls = { researchBrief: api.researchBrief, ideaBrief: api.ideaBrief, ideaReferences: api.ideaReferences };

/** "Make this book" on a search report or an idea card. */
export function useBookSeeds(onUseSeed: (seed: BookSeed) => void) {
  const toast = useToast();
  const [making, setMaking] = useState(false);
  const fromSearch = useCallback(
    (report: SearchReport, details: readonly ProductReport[]) => {
      setMaking(true);
      searchSeed(report, details, seedCalls)
        .then(onUseSeed, (e) => toast.error(errorText(e)))
        .finally(() => setMaking(false));
    },
    [onUseSeed, toast],
  );
  // Never fails visibly: without a brief or pictures the dialog still opens with the fallback note.
  const fromIdea = useCallback(
    (idea: BookIdea, shown: ShownResearch) => {
      setMaking(true);
      void ideaSeed(idea, shown, seedCalls)
        .then(onUseSeed)
        .finally(() => setMaking(false));
    },
    [onUseSeed],
  );
  return { making, fromSearch, fromIdea };
}
