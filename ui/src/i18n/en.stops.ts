// English texts of the stops offered where a wait was started: a search and the chat-app test.
import type { Catalogue } from './types';

export const enStops = {
  'research.stopSearch': 'Stop',
  'settings.chat.stopTest': 'Stop',
  'settings.chat.stopTestTitle': 'Stop waiting for the test; the chat window may still finish typing its answer',
} satisfies Catalogue;
