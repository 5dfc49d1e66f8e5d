// The research library's entries on the research screen (reopen, forget) and the hand-over of research to a new book.
import { useCallback, useState } from 'react';
import { api, errorText } from '../../api/client';
import type { ProductReport, Research, ResearchItem, SearchReport } from '../../api/commands';
import type { BookIdea } from '../../api/generated/records';
import { useToast } from '../../components/toast';
import type { BookSeed } from '../../planning/brief';
import { ideaSeed, searchSeed, type SeedCalls, type ShownResearch } from './seeds';

export function useLibraryEntries(props: { setLibrary: (rows: ResearchItem[]) => void; onLoaded: (record: Research) => void }) {
  const toast = useToast();
  const { setLibrary, onLoaded } = props;
  const load = useCallback((id: string) => api.loadResearch(id).then(onLoaded, (e) => toast.error(errorText(e))), [onLoaded, toast]);
  const forget = useCallback(
    (id: string) => api.deleteResearch(id).then(setLibrary, (e) => toast.error(errorText(e))),
    [setLibrary, toast],
  );
  return { load, forget };
}

const seedCalls: SeedCalls = { researchBrief: api.researchBrief, ideaBrief: api.ideaBrief, ideaReferences: api.ideaReferences };

/** "Make this book" on a search report or an idea card; `making` while the seed is being gathered. */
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
