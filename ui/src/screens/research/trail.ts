// The small texts around the research agent's trail (the steps themselves are
// merged and grouped by lib/toolSteps).
import type { Step } from '../../api/generated/records';

export type StepState = 'running' | 'ok' | 'failed';

export function stepState(step: Step): StepState {
  if (step.outcome === '') return 'running';
  return step.ok ? 'ok' : 'failed';
}

/** A record's UTC time text as shown: its first 16 characters, the "T" made a blank. */
export function shortTime(text: string): string {
  return text.slice(0, 16).replace('T', ' ');
}

export const runSeconds = (ms: number) => Math.round(ms / 1000);
