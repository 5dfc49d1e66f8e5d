// Written from the back end's table of events by the `bridge_types_ts` build target
// (src/bridge_types/bridge_types.cpp); do not edit by hand.
import type {
  AgentSpendQuestion,
  AgentStep,
  ExportProgress,
  Job,
  Step,
} from './records';

/** The back end's events, each with the payload it carries. */
export interface EventTable {
  'job-finished': Job;
  'jobs-error': string;
  'export-progress': ExportProgress;
  'metrics-progress': ExportProgress;
  'book-agent-note': string;
  'book-agent-step': AgentStep;
  'book-agent-spend': AgentSpendQuestion;
  'agent-step': Step;
}

export type EventName = keyof EventTable;
