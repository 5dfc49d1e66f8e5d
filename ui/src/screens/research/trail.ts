// The research agent's trail as the panel shows it: live steps merged from the
// "agent-step" events, grouped by round, and the small texts around a run.
import type { Step } from '../../api/generated/records';

/**
 * The trail after one event: a running call reports twice (first without an
 * outcome, then with it), so an event for the same call as the last step
 * replaces that step; anything else is a new step.
 */
export function mergeStep(steps: readonly Step[], step: Step): Step[] {
  const last = steps[steps.length - 1];
  if (last && last.round === step.round && last.tool === step.tool && last.args === step.args) return [...steps.slice(0, -1), step];
  return [...steps, step];
}

export interface StepGroup {
  round: number;
  thinking: string;
  steps: Step[];
}

/** Consecutive steps of one round form a group; a round seen again later starts a new one. */
export function groupSteps(steps: readonly Step[]): StepGroup[] {
  const groups: StepGroup[] = [];
  for (const step of steps) {
    const last = groups[groups.length - 1];
    if (last && last.round === step.round) last.steps.push(step);
    else groups.push({ round: step.round, thinking: step.thinking, steps: [step] });
  }
  return groups;
}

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
