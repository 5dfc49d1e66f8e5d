// The book assistant: conversations kept per book, a turn with its tool calls
// shown live, stop, undo of a turn, and the question a turn asks before it
// spends money on drawing beyond what was allowed. Each turn has its own id,
// by which this panel stops it and answers its questions: a turn still
// running for another book (its panel closed) is never touched from here.
import { useEffect, useRef, useState, type KeyboardEvent, type ReactNode } from 'react';
import { Brush, Check, Copy, Eye, Globe, ListChecks, LoaderCircle, MessageSquarePlus, Pencil, Trash2, Undo2, X } from 'lucide-react';
import { platformInfo } from '../../api/client';
import type { Powers } from '../../api/commands';
import type { AgentMessage, AgentStep } from '../../api/generated/records';
import { useT } from '../../i18n/language';
import { Button, Notice, textDirection } from '../../components/controls';
import { Sheet } from '../../components/overlays';
import { aiSentenceWords } from '../../api/backendWords';
import { copyText } from '../../lib/files';
import { useSettingsView } from '../../lib/settingsView';
import type { BookDocumentStore } from '../store';
import {
  contextRatio,
  contextUsed,
  contextWarnRatio,
  dollars,
  exchanges,
  gaugeBar,
  gaugePercent,
  miniMarkdown,
  seconds,
  shownArgs,
  untitledConversation,
  type Span,
} from './logic';
import { groupSteps } from '../../lib/toolSteps';
import { ToolAbout, ToolName } from './toolWords';
import { changeLineWords, noteWords, outcomeWords } from './said';
import { useAssistantTurn, useConversations, useToolList } from './useAssistant';
import './assistant.css';

const thousands = (n: number) => n.toLocaleString('en-US');

export function AssistantPanel(props: {
  store: BookDocumentStore;
  powers: Powers;
  onPowers: (powers: Powers) => void;
  onClose: () => void;
  onSettings?: () => void;
}) {
  const t = useT();
  const { store, powers } = props;
  const { settings } = useSettingsView();
  // Asked without a key, the question would only come back refused: the panel says so before it is asked.
  const needsKey = settings?.textSource === 'provider' && !settings.textReady;
  const conversations = useConversations(store.id);
  const { sessions, sessionId, messages, contextWindow, model, renaming, setRenaming } = conversations;
  const { input, setInput, working, stopping, liveSteps, note, question, listEnd, send, stop, answer, undo, onComposerKey } =
    useAssistantTurn(store, powers, conversations, !needsKey);
  const { tools, showTools, hideTools } = useToolList(powers);

  const titleOf = (title: string) => (untitledConversation(title) ? t('assistant.newChat') : title);
  // Escape closes the conversation list and gives the keyboard back to the switch that opened it.
  const switchButton = useRef<HTMLButtonElement>(null);
  const closeListOnEscape = (e: KeyboardEvent) => {
    if (e.key !== 'Escape' || !conversations.listOpen) return;
    e.preventDefault();
    e.stopPropagation();
    conversations.setListOpen(false);
    switchButton.current?.focus();
  };
  const used = contextUsed(messages);
  const ratio = contextRatio(used, contextWindow);
  const chip = (key: keyof Powers, icon: ReactNode) => (
    <button
      type="button"
      className={`power-chip${powers[key] ? ' on' : ''}`}
      aria-pressed={powers[key]}
      disabled={working}
      title={t(`assistant.power.${key}${powers[key] ? 'On' : 'Off'}`)}
      onClick={() => props.onPowers({ ...powers, [key]: !powers[key] })}
    >
      {icon}
      {t(`assistant.power.${key}`)}
      <span className="power-dot" aria-hidden />
    </button>
  );

  return (
    <aside className="assistant-panel" aria-label={t('assistant.title')}>
      <header className="assistant-header">
        <h2>{t('assistant.title')}</h2>
        <span className="grow" />
        <Button size="sm" variant="ghost" title={t('assistant.abilitiesTitle')} onClick={() => void showTools()}>
          <ListChecks size={14} aria-hidden />
          {t('assistant.abilities')}
        </Button>
        <Button
          size="sm"
          variant="ghost"
          disabled={working}
          ariaLabel={t('assistant.newConversationTitle')}
          title={t('assistant.newConversationTitle')}
          onClick={conversations.startNew}
        >
          <MessageSquarePlus size={16} aria-hidden />
        </Button>
        <Button size="sm" variant="ghost" ariaLabel={t('assistant.close')} title={t('assistant.close')} onClick={props.onClose}>
          <X size={16} aria-hidden />
        </Button>
      </header>

      <div className="assistant-bar" onKeyDown={closeListOnEscape}>
        <button
          ref={switchButton}
          type="button"
          className="conversation-switch"
          title={t('assistant.switchConversation')}
          aria-expanded={conversations.listOpen}
          // Until the book's conversation has opened there is no list to show,
          // and the opening would shut one opened meanwhile.
          disabled={sessionId === null}
          onClick={() => conversations.setListOpen((shown) => !shown)}
        >
          <bdi>{titleOf(conversations.open?.title ?? '')}</bdi>
          {sessions.length > 1 && <span className="hint">{t('assistant.chatCount', { count: sessions.length })}</span>}
        </button>
        <ContextGauge used={used} window={contextWindow} model={model} />
      </div>

      {conversations.listOpen && (
        <ul className="conversation-list" onKeyDown={closeListOnEscape}>
          {sessions.map((row) => (
            <li key={row.id} className={row.id === sessionId ? 'selected' : undefined}>
              {renaming?.id === row.id ? (
                <input
                  className="input"
                  dir="auto"
                  autoFocus
                  aria-label={t('assistant.conversationName')}
                  value={renaming.title}
                  onChange={(e) => setRenaming({ id: row.id, title: e.target.value })}
                  onKeyDown={(e) => {
                    // The Enter ends the rename only: let through, it would press the
                    // row's open button that takes the field's place.
                    if (e.key === 'Enter') {
                      e.preventDefault();
                      void conversations.rename();
                    } else if (e.key === 'Escape') {
                      // Ends the rename only; the list stays open.
                      e.stopPropagation();
                      setRenaming(null);
                    }
                  }}
                  onBlur={() => void conversations.rename()}
                />
              ) : (
                <button type="button" className="conversation-open" onClick={() => conversations.show(row.id)}>
                  <bdi className="conversation-title">{titleOf(row.title)}</bdi>
                  <span className="hint">
                    {t('assistant.exchanges', { count: exchanges(row.messages) })}
                    {row.contextTokens > 0 &&
                      contextWindow > 0 &&
                      ` · ${t('assistant.ofContext', { percent: Math.round((row.contextTokens / contextWindow) * 100) })}`}
                  </span>
                </button>
              )}
              <button
                type="button"
                className="icon-btn row-action"
                aria-label={t('assistant.renameConversation')}
                title={t('assistant.renameConversation')}
                onClick={() => setRenaming({ id: row.id, title: row.title })}
              >
                <Pencil size={14} aria-hidden />
              </button>
              <button
                type="button"
                className="icon-btn row-action"
                aria-label={t('assistant.deleteConversation')}
                title={t('assistant.deleteConversation')}
                onClick={() => void conversations.remove(row.id)}
              >
                <Trash2 size={14} aria-hidden />
              </button>
            </li>
          ))}
          <li>
            <button type="button" className="conversation-open" disabled={working} onClick={conversations.startNew}>
              {t('assistant.newConversation')}
            </button>
          </li>
        </ul>
      )}

      <div className="power-bar">
        {chip('look', <Eye size={14} aria-hidden />)}
        {chip('draw', <Brush size={14} aria-hidden />)}
        {platformInfo().browser && chip('browse', <Globe size={14} aria-hidden />)}
      </div>

      <div className="assistant-messages">
        {messages.length === 0 && !working && (
          <div className="assistant-intro">
            <p>
              {t('assistant.intro', { look: '\u0000' })
                .split('\u0000')
                .flatMap((part, i) => (i ? [<strong key={i}>{t('assistant.power.look')}</strong>, part] : [part]))}
            </p>
            {(['review', 'ideas', 'style', 'listing'] as const).map((opener) => (
              <button
                key={opener}
                type="button"
                className="opener"
                disabled={needsKey}
                onClick={() => void send(t(`assistant.opener.${opener}`))}
              >
                {t(`assistant.opener.${opener}`)}
              </button>
            ))}
          </div>
        )}
        {messages.map((message) => (
          <AssistantMessage key={message.id} message={message} onUndo={() => void undo(message.id)} />
        ))}
        {working && <LiveProgress steps={liveSteps} note={note} stopping={stopping} />}
        {working && question && !stopping && (
          <div className="spend-question" role="alertdialog" aria-label={t('assistant.spendTitle')}>
            <strong>{t('assistant.spendTitle')}</strong>
            <p>
              {t('assistant.spendBody', {
                count: question.images,
                tool: question.tool,
                each: dollars(question.perImageUsd),
                total: dollars(question.totalUsd),
              })}
              {question.spentUsd > 0 && ` ${t('assistant.spendSoFar', { spent: dollars(question.spentUsd) })}`}
            </p>
            <div className="row">
              <Button variant="primary" size="sm" onClick={() => answer(true)}>
                {t('assistant.spendAllow', { total: dollars(question.totalUsd) })}
              </Button>
              <Button size="sm" onClick={() => answer(false)}>
                {t('assistant.spendRefuse')}
              </Button>
            </div>
          </div>
        )}
        <div ref={listEnd} />
      </div>

      <div className="assistant-composer">
        {needsKey && settings && (
          <Notice kind="warn">
            {t('assistant.noKey', { provider: settings.textProvider === 'open-ai' ? 'OpenAI' : 'Gemini', link: '\u0000' })
              .split('\u0000')
              .flatMap((part, i) =>
                i
                  ? [
                      <button key={i} type="button" className="link-btn" disabled={!props.onSettings} onClick={props.onSettings}>
                        {t('books.settings')}
                      </button>,
                      part,
                    ]
                  : [part],
              )}
          </Notice>
        )}
        {ratio >= contextWarnRatio && !working && (
          <Notice kind="warn">
            {t('assistant.contextWarn', { percent: Math.round(ratio * 100), link: '\u0000' })
              .split('\u0000')
              .flatMap((part, i) =>
                i
                  ? [
                      <button key={i} type="button" className="link-btn" onClick={conversations.startNew}>
                        {t('assistant.startNewOne')}
                      </button>,
                      part,
                    ]
                  : [part],
              )}
          </Notice>
        )}
        <textarea
          className="input"
          rows={3}
          dir={textDirection(input) ?? 'auto'}
          aria-label={t('assistant.placeholder')}
          placeholder={working ? t('assistant.working') : t('assistant.placeholder')}
          disabled={working}
          value={input}
          onChange={(e) => setInput(e.target.value)}
          onKeyDown={onComposerKey}
        />
        <div className="row">
          <span className="hint grow">{working ? t('assistant.enterDisabled') : t('assistant.enterHint')}</span>
          {working ? (
            <Button variant="danger" busy={stopping} title={t('assistant.stopTitle')} onClick={stop}>
              {t('assistant.stop')}
            </Button>
          ) : (
            // Until the conversation has opened there is nowhere to send to.
            <Button variant="primary" disabled={input.trim() === '' || !sessionId || needsKey} onClick={() => void send(input)}>
              {t('assistant.send')}
            </Button>
          )}
        </div>
      </div>

      <Sheet
        open={tools !== null}
        title={t('assistant.abilitiesSheetTitle')}
        description={t('assistant.abilitiesSheetDescription')}
        onClose={hideTools}
      >
        {tools && !tools.some((tool) => tool.effect === 'costly') && <Notice>{t('assistant.nothingSpends')}</Notice>}
        <ul className="tool-list">
          {(tools ?? []).map((tool) => (
            <li key={tool.name}>
              <ToolName name={tool.name} /> <EffectBadge effect={tool.effect} />
              <ToolAbout name={tool.name} />
            </li>
          ))}
        </ul>
      </Sheet>
    </aside>
  );
}

export function ContextGauge(props: { used: number; window: number; model: string }) {
  const t = useT();
  const { used, window, model } = props;
  const bar = gaugeBar(used, window);
  const title =
    used > 0
      ? t('assistant.gaugeUsed', { used: thousands(used), size: thousands(window) })
      : model
        ? t('assistant.gaugeEmpty', { model, size: thousands(window) })
        : t('assistant.gaugeEmptyNoModel');
  return (
    <div className="context-gauge" title={title}>
      <div className="gauge-track">
        <div className={`gauge-fill${bar.red ? ' red' : ''}`} style={{ width: `${bar.width}%` }} />
      </div>
      {/* The raw token counts and the model's id stay in the title; the line says only how full it is. */}
      <span className="hint">
        {used > 0 ? t('assistant.context', { percent: gaugePercent(used, window) }) : t('assistant.contextEmpty')}
      </span>
    </div>
  );
}

export function EffectBadge(props: { effect?: string }) {
  const t = useT();
  const [label, kind] =
    props.effect === 'costly'
      ? (['assistant.effect.spends', 'costly'] as const)
      : props.effect === 'write'
        ? (['assistant.effect.edits', 'write'] as const)
        : (['assistant.effect.reads', 'read'] as const);
  return <span className={`effect-badge ${kind}`}>{t(label)}</span>;
}

function CopyButton(props: { text: string }) {
  const t = useT();
  const [copied, setCopied] = useState(false);
  useEffect(() => {
    if (!copied) return;
    const timer = setTimeout(() => setCopied(false), 1400);
    return () => clearTimeout(timer);
  }, [copied]);
  return (
    <button
      type="button"
      className="icon-btn copy-message"
      aria-label={t('assistant.copyMessage')}
      title={t('assistant.copyMessage')}
      onClick={() =>
        void copyText(props.text).then(
          () => setCopied(true),
          () => undefined,
        )
      }
    >
      {copied ? <Check size={14} aria-hidden /> : <Copy size={14} aria-hidden />}
    </button>
  );
}

function AssistantMessage(props: { message: AgentMessage; onUndo: () => void }) {
  const t = useT();
  const { message } = props;
  const [open, setOpen] = useState(false);
  if (message.role === 'user') {
    return (
      <div className="agent-message user">
        <p dir="auto">{message.text}</p>
        <CopyButton text={message.text} />
      </div>
    );
  }
  const count = message.steps.length;
  return (
    <div className="agent-message assistant">
      {message.error ? <Notice kind="warn">{aiSentenceWords(message.error, t)}</Notice> : <MiniMarkdown text={message.text} />}
      {message.changed.length > 0 && (
        <div className="changed-box">
          <strong>{t('assistant.changedInBook')}</strong>
          <ul>
            {message.changed.map((line, i) => (
              <li key={i} dir="auto">
                {changeLineWords(line, t)}
              </li>
            ))}
          </ul>
        </div>
      )}
      {(count > 0 || message.canUndo) && (
        <div className="row message-actions">
          {count > 0 && (
            <button type="button" className="link-btn" aria-expanded={open} onClick={() => setOpen((shown) => !shown)}>
              {t(open ? 'assistant.hideToolCalls' : 'assistant.showToolCalls', { count })}
            </button>
          )}
          {message.canUndo && (
            <Button size="sm" variant="ghost" title={t('assistant.undoTurnTitle')} onClick={props.onUndo}>
              <Undo2 size={14} aria-hidden />
              {t('assistant.undoTurn')}
            </Button>
          )}
          {message.ms > 0 && <span className="hint">{t('assistant.seconds', { seconds: seconds(message.ms) })}</span>}
        </div>
      )}
      {open && <ToolCallList steps={message.steps} />}
      <CopyButton text={message.text || message.error} />
    </div>
  );
}

export function ToolCallList(props: { steps: AgentStep[] }) {
  const t = useT();
  return (
    <div className="tool-calls">
      {groupSteps(props.steps).map((group, g) => (
        <div key={g} className="tool-group">
          {group.thinking && (
            <p className="hint thinking" dir="auto">
              {group.thinking}
            </p>
          )}
          {group.steps.map((step, i) => {
            const state = step.outcome === '' ? 'running' : step.ok ? 'ok' : 'failed';
            return (
              <div key={i} className={`tool-step ${state}`}>
                <span className="step-dot" aria-hidden />
                <code className="step-tool">{step.tool}</code> <StepArgs args={step.args} />
                {step.quotedUsd > 0 && (
                  <span className="effect-badge costly">{t('assistant.quoted', { cost: dollars(step.quotedUsd) })}</span>
                )}
                <div className="step-outcome" dir="auto">
                  → {state === 'running' ? t('assistant.running') : outcomeWords(step.outcome, step.changed, step.ok, t)}
                </div>
              </div>
            );
          })}
        </div>
      ))}
    </div>
  );
}

/**
 * A call's arguments as the model sent them, in a left-to-right run of their own: JSON reads left to
 * right in either language, and a direction control the model sent reorders nothing outside the run.
 */
function StepArgs(props: { args: string }) {
  return (
    <code className="step-args" dir="ltr">
      {shownArgs(props.args)}
    </code>
  );
}

function LiveProgress(props: { steps: AgentStep[]; note: string; stopping: boolean }) {
  const t = useT();
  const line = props.stopping
    ? t('assistant.stopping')
    : (props.note && noteWords(props.note, t)) || (props.steps.length === 0 ? t('assistant.readingBook') : t('assistant.working'));
  return (
    <div className="live-progress" role="status">
      <div className="row">
        <LoaderCircle className="spin" size={14} aria-hidden />
        <span dir="auto">{line}</span>
      </div>
      {props.steps.length > 0 && <ToolCallList steps={props.steps} />}
    </div>
  );
}

function SpanText(props: { spans: Span[] }) {
  return (
    <>
      {props.spans.map((span, i) =>
        span.kind === 'bold' ? <strong key={i}>{span.text}</strong> : span.kind === 'code' ? <code key={i}>{span.text}</code> : span.text,
      )}
    </>
  );
}

export function MiniMarkdown(props: { text: string }) {
  return (
    <div className="mini-markdown">
      {miniMarkdown(props.text).map((block, i) =>
        block.kind === 'heading' ? (
          <h4 key={i} dir="auto">
            <SpanText spans={block.spans} />
          </h4>
        ) : block.kind === 'item' ? (
          <p key={i} className="md-item" dir="auto">
            • <SpanText spans={block.spans} />
          </p>
        ) : (
          <p key={i} dir="auto">
            <SpanText spans={block.spans} />
          </p>
        ),
      )}
    </div>
  );
}
