// The assistant panel's rules that do not draw anything: how live steps
// merge, how full the model's context is, how tool calls group, and the small
// reply markup the panel understands.
import type { AgentMessage } from '../../api/generated/records';
import { directionCodesShown } from '../../i18n/translate';

/** From this share of the context window the composer warns. */
export const contextWarnRatio = 0.55;
/** From this share the gauge turns red. */
export const contextRedRatio = 0.8;
/** Tool arguments are cut to this many characters in the step list. */
export const argsShown = 160;

/** The base of the optimistic user message. */
export const emptyAgentMessage: AgentMessage = {
  id: '',
  role: 'assistant',
  text: '',
  at: '',
  steps: [],
  changed: [],
  usage: { inputTokens: 0, outputTokens: 0 },
  contextTokens: 0,
  ms: 0,
  rounds: 0,
  canUndo: false,
  error: '',
};

/** The question shows at once, before the back end has stored it. */
export function pendingUserMessage(text: string, now: number): AgentMessage {
  return { ...emptyAgentMessage, id: `pending-${now}`, role: 'user', text };
}

/** The tokens the last turn sent: the latest message that counted any. */
export function contextUsed(messages: readonly AgentMessage[]): number {
  for (let i = messages.length - 1; i >= 0; i--) if (messages[i].contextTokens > 0) return messages[i].contextTokens;
  return 0;
}

export function contextRatio(used: number, window: number): number {
  return window > 0 ? used / window : 0;
}

/** The gauge's bar: its width in percent and whether it is red. */
export function gaugeBar(used: number, window: number): { width: number; red: boolean } {
  const r = window > 0 ? Math.min(used / window, 1) : 0;
  if (used <= 0 || r <= 0) return { width: 0, red: false };
  return { width: Math.max(r * 100, 1.5), red: r >= contextRedRatio };
}

/** The gauge's percent text: "<1" when something is used but under 1 %. */
export function gaugePercent(used: number, window: number): string {
  const r = window > 0 ? Math.min(used / window, 1) : 0;
  if (used > 0 && r * 100 < 1) return '<1';
  return String(Math.round(r * 100));
}

export const exchanges = (messages: number) => Math.floor(messages / 2);

/** The back end names a conversation that has no title of its own yet in English: the interface says it in its own words. */
export const untitledConversation = (title: string) => title.trim() === '' || title === 'New chat';

/** A call's arguments as the step line shows them: cut at 160 characters, each direction control as its code. */
export function shownArgs(args: string): string {
  return directionCodesShown(args.length > argsShown ? `${args.slice(0, argsShown)}…` : args);
}

export const seconds = (ms: number) => (ms / 1000).toFixed(1);

export type Span = { kind: 'text' | 'bold' | 'code'; text: string };
export type Block = { kind: 'heading' | 'item' | 'paragraph'; spans: Span[] };

const spanPattern = /\*\*([^*]+)\*\*|`([^`]+)`/g;

export function spansOf(text: string): Span[] {
  const spans: Span[] = [];
  let at = 0;
  for (const match of text.matchAll(spanPattern)) {
    const start = match.index ?? 0;
    if (start > at) spans.push({ kind: 'text', text: text.slice(at, start) });
    spans.push(match[1] !== undefined ? { kind: 'bold', text: match[1] } : { kind: 'code', text: match[2] });
    at = start + match[0].length;
  }
  if (at < text.length) spans.push({ kind: 'text', text: text.slice(at) });
  return spans;
}

/** The reply's text as headings, list items and paragraphs; nothing else is read as markup. */
export function miniMarkdown(text: string): Block[] {
  const blocks: Block[] = [];
  for (const raw of text.split('\n')) {
    const line = raw.trimEnd();
    if (line.trim() === '') continue;
    const heading = /^#{1,4}\s+(.*)$/.exec(line);
    const bullet = /^\s*[-*•]\s+(.*)$/.exec(line);
    const numbered = /^\s*\d+[.)]\s+(.*)$/.exec(line);
    if (heading) blocks.push({ kind: 'heading', spans: spansOf(heading[1]) });
    else if (bullet) blocks.push({ kind: 'item', spans: spansOf(bullet[1]) });
    else if (numbered) blocks.push({ kind: 'item', spans: spansOf(numbered[1]) });
    else blocks.push({ kind: 'paragraph', spans: spansOf(line) });
  }
  return blocks;
}

/** A cost as the user reads it: cents shown, never rounded to nothing. */
export function dollars(usd: number): string {
  if (usd > 0 && usd < 0.01) return '<$0.01';
  return `$${usd.toFixed(2)}`;
}
