// The limits of the suite's waits.

/**
 * How much longer than on an idle machine a wait may take before it fails:
 * waits end as soon as their state is reached, so a generous limit costs a
 * passing run nothing, while a loaded 2-core machine still gets there.
 * FOLVYN_E2E_SLACK sets it (3 by default).
 */
export const slack = Number(process.env.FOLVYN_E2E_SLACK) || 3;

/** A wait's limit of `ms` on an idle machine, with the run's slack. */
export const patient = (ms) => ms * slack;
