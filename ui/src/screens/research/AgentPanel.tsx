// The research agent panel: the niche and the run, the live trail of the
// agent's tool calls, and its ideas as cards to verify or start a book from.
import { useEffect, useRef } from 'react';
import { LoaderCircle } from 'lucide-react';
import type { BookIdea } from '../../api/generated/records';
import { Button, Section, TextInput } from '../../components/controls';
import { useT } from '../../i18n/language';
import { groupSteps } from '../../lib/toolSteps';
import { runSeconds, shortTime, stepState } from './trail';
import type { Operation } from './researchLogic';
import type { ResearchAgent } from './useResearchAgent';
import './research.css';

export function AgentPanel(props: {
  agent: ResearchAgent;
  busy: Operation | null;
  /** A book seed is being gathered. */
  making: boolean;
  onVerify: (idea: BookIdea) => void;
  onMakeBook: (idea: BookIdea) => void;
}) {
  const t = useT();
  const { agent, busy } = props;
  const running = busy === 'agent';
  const report = agent.ideas;
  const stats = report
    ? t('research.runStats', {
        rounds: t('research.rounds', { count: report.rounds }),
        calls: t('research.calls', { count: agent.steps.length }),
        seconds: runSeconds(report.ms),
      })
    : undefined;
  return (
    <Section
      title={t('research.agentTitle')}
      hint={t('research.agentHint')}
      right={
        stats && (
          <span className="hint num research-run-stats" dir="ltr">
            {stats}
          </span>
        )
      }
    >
      <div className="stack research-agent">
        <div className="row nowrap">
          <div className="grow">
            <TextInput
              value={agent.niche}
              onChange={agent.setNiche}
              placeholder={t('research.nichePlaceholder')}
              ariaLabel={t('research.agentTitle')}
              commitOnBlur={false}
              onEnter={agent.run}
            />
          </div>
          {running ? (
            <Button title={t('research.stopTitle')} busy={agent.stopping} onClick={agent.stop}>
              {agent.stopping ? t('research.wrappingUp') : t('research.stop')}
            </Button>
          ) : (
            <Button variant="primary" disabled={busy !== null} onClick={agent.run}>
              {t('research.findIdeas')}
            </Button>
          )}
        </div>
        {agent.stopping && <p className="hint">{t('research.stoppedNote')}</p>}
        {agent.reopenedAt && <p className="hint">{t('research.reopened', { date: shortTime(agent.reopenedAt) })}</p>}
        {agent.steps.length > 0 && <Trail agent={agent} running={running} />}
        {running && agent.steps.length === 0 && (
          <p className="row hint">
            <LoaderCircle className="spin" size={14} aria-hidden />
            {t('research.deciding')}
          </p>
        )}
        {report && (
          <>
            {report.ideas.map((idea, index) => (
              <IdeaCard
                key={index}
                idea={idea}
                making={props.making}
                onVerify={() => props.onVerify(idea)}
                onMakeBook={() => props.onMakeBook(idea)}
              />
            ))}
            {report.notes && (
              <details className="research-notes">
                <summary>{t('research.notesSummary')}</summary>
                <p dir="auto">{report.notes}</p>
              </details>
            )}
            <p className="hint">{t('research.traceHint')}</p>
          </>
        )}
        {!running && !report && <p className="hint">{t('research.runHint')}</p>}
      </div>
    </Section>
  );
}

function Trail({ agent, running }: { agent: ResearchAgent; running: boolean }) {
  const t = useT();
  const box = useRef<HTMLDivElement>(null);
  const count = agent.steps.length;
  useEffect(() => {
    const element = box.current;
    if (running && element) element.scrollTop = element.scrollHeight - element.clientHeight;
  }, [count, running]);
  return (
    <div ref={box} className="research-trail" data-testid="agent-trail">
      {groupSteps(agent.steps).map((group, g) => (
        <div key={g} className="trail-group">
          {group.thinking && (
            <p className="trail-thinking" dir="auto">
              {group.thinking}
            </p>
          )}
          {group.steps.map((step, s) => {
            const state = stepState(step);
            return (
              <div key={s} className="trail-step" data-state={state} dir="ltr">
                <span className={`trail-dot ${state}`} aria-hidden />
                <code>{step.tool}</code> <span className="dim">{step.args}</span>{' '}
                <span className={state === 'failed' ? 'red' : undefined}>
                  → {state === 'running' ? t('assistant.running') : step.outcome}
                </span>
              </div>
            );
          })}
        </div>
      ))}
    </div>
  );
}

function IdeaCard(props: { idea: BookIdea; making: boolean; onVerify: () => void; onMakeBook: () => void }) {
  const t = useT();
  const { idea } = props;
  return (
    <article className="card research-idea">
      <header className="row nowrap">
        <div className="grow">
          <h3 className="idea-title" dir="auto">
            {idea.title || idea.topic}
          </h3>
          {idea.subtitle && (
            <p className="hint" dir="auto">
              {idea.subtitle}
            </p>
          )}
        </div>
        <Button variant="ghost" size="sm" title={t('research.verifyTitle')} onClick={props.onVerify}>
          {t('research.verify')}
        </Button>
        <Button variant="primary" size="sm" busy={props.making} onClick={props.onMakeBook}>
          {t('research.makeBook')}
        </Button>
      </header>
      {idea.why && <p dir="auto">{idea.why}</p>}
      <dl className="idea-lines">
        {idea.evidence && (
          <>
            <dt>{t('research.evidence')}</dt>
            <dd dir="auto">{idea.evidence}</dd>
          </>
        )}
        {idea.risk && (
          <>
            <dt>{t('research.risk')}</dt>
            <dd className="amber" dir="auto">
              {idea.risk}
            </dd>
          </>
        )}
        <dt>{t('research.from')}</dt>
        {/* The interface's words around the model's search words, in the page's direction. */}
        <dd>
          <bdi>“{idea.query}”</bdi>
          {idea.audience && ` · ${t('research.forAudience', { audience: idea.audience })}`}
          {idea.designCount > 0 && ` · ${t('research.designs', { count: idea.designCount })}`}
        </dd>
      </dl>
    </article>
  );
}
