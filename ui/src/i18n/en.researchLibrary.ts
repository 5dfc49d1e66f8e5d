// English texts of the research library sheet and the research agent panel.
import type { Catalogue } from './types';

export const enResearchLibrary = {
  'research.librarySheetTitle': 'Research library',
  'research.librarySheetDescription': 'Agent runs are kept automatically. Searches are kept when you save them.',
  'research.libraryEmptyTitle': 'Nothing yet',
  'research.libraryEmptyHint': 'Agent runs are filed here the moment they finish. Searches land here when you press Save on one.',
  'research.entryAgentRun': 'An agent run',
  'research.entrySearch': 'A search',
  'research.forget': 'Forget',
  'research.keep': 'Keep',
  'research.forgetTitle': 'Forget this entry',
  'research.libraryFooter':
    'Saving the same words at the same ordering replaces that row, so re-checking a niche updates it rather than duplicating it — but the same words at a different ordering are kept separately, because they answer different questions. An agent run never replaces an earlier one: asking again next month is a second piece of research, and whether the median review count has climbed tells you more than either number alone.',

  'research.agentTitle': 'Ask for book ideas',
  'research.agentHint': 'The agent decides what to research, then reports what it found and how it knows.',
  'research.runStats': '{rounds} · {calls} · {seconds}s',
  'research.rounds': { one: '{count} round', other: '{count} rounds' },
  'research.calls': { one: '{count} call', other: '{count} calls' },
  'research.nichePlaceholder': 'leave empty to let it choose, or name an area — “activity books for toddlers”',
  'research.stop': 'Stop',
  'research.stopTitle': 'Stop searching and report what it has found so far',
  'research.wrappingUp': 'Wrapping up…',
  'research.findIdeas': 'Find me ideas',
  'research.stoppedNote':
    'Stopped searching. Taking one last turn to report what it found — the searches it already ran are paid for, so they still become ideas.',
  'research.reopened': 'Reopened from {date} — these figures are from that day. Use “Verify” to re-check one against the live listing.',
  'research.deciding': 'Deciding where to look…',
  'research.runHint':
    'A run is several real searches and a few model calls — a minute or two, and it costs tokens like any other request. It uses the text model set in Settings, appears in AI activity as one entry, and is kept in the library automatically so you never pay for it twice. You can stop it part-way and still get what it found.',
  'research.verify': 'Verify',
  'research.verifyTitle': 'Run this search yourself and check the numbers',
  'research.makeBook': 'Make this book',
  'research.makeBookTitle': 'Start a book with this market as its brief',
  'research.evidence': 'Evidence',
  'research.risk': 'Risk',
  'research.from': 'From',
  'research.forAudience': 'for {audience}',
  'research.designs': { one: '{count} design', other: '{count} designs' },
  'research.notesSummary': 'What it searched and what it rejected',
  'research.traceHint':
    'Every figure above should trace to a call in the trail. Use “Verify” to re-run a search yourself before committing to a book — a model will state a plausible review count as confidently as a measured one.',
  'assistant.running': 'running…',
  'research.noIdeas': 'The run finished without a usable list of ideas',
  'research.noIdeasBecause': 'The run finished without a usable list of ideas: {why}',
} satisfies Catalogue;
