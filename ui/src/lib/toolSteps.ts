// The live trail of a tool-calling run, shared by the book assistant and the
// research agent: both announce a call when it starts and again with its
// outcome, and show the calls grouped by the model's round.

/** What every step of such a run carries. */
export interface ToolStep {
  round: number;
  thinking: string;
  tool: string;
  args: string;
}

/**
 * The trail after one event: an event for the same call as the last step
 * (its outcome) replaces that step; anything else is a new step.
 */
export function mergeStep<S extends ToolStep>(steps: readonly S[], step: S): S[] {
  const last = steps[steps.length - 1];
  const sameCall = last && last.round === step.round && last.tool === step.tool && last.args === step.args;
  return sameCall ? [...steps.slice(0, -1), step] : [...steps, step];
}

export interface StepGroup<S extends ToolStep> {
  round: number;
  thinking: string;
  steps: S[];
}

/**
 * Consecutive steps of one round form a group with the thinking of its first
 * step; a round seen again later starts a new one.
 */
export function groupSteps<S extends ToolStep>(steps: readonly S[]): StepGroup<S>[] {
  const groups: StepGroup<S>[] = [];
  for (const step of steps) {
    const last = groups[groups.length - 1];
    if (last && last.round === step.round) last.steps.push(step);
    else groups.push({ round: step.round, thinking: step.thinking, steps: [step] });
  }
  return groups;
}
