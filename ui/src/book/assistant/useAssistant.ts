// The assistant panel's state: the book's conversations, the running turn with
// its live steps and spending question, and the list of what the assistant can do.
import { useCallback, useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { api, errorText } from '../../api/client';
import { listenBookAgentNote, listenBookAgentSpend, listenBookAgentStep } from '../../api/bridge';
import type { Powers, ToolInfo } from '../../api/commands';
import type { AgentMessage, AgentSessionSummary, AgentSpendQuestion, AgentStep } from '../../api/generated/records';
import { useT } from '../../i18n/language';
import { isolated, joinNames, translate } from '../../i18n/translate';
import { useToast } from '../../components/toast';
import { aiSentenceWords } from '../../api/backendWords';
import { mergeStep } from '../../lib/toolSteps';
import type { BookDocumentStore } from '../store';
import { pendingUserMessage } from './logic';

// 128 random bits as hex: getRandomValues works where randomUUID needs a secure page.
const newTurnId = () => Array.from(crypto.getRandomValues(new Uint8Array(16)), (b) => b.toString(16).padStart(2, '0')).join('');

// In the language shown when the failure comes; the callback stays the same, so
// that a change of language does not open the conversation again.
function useFail() {
  const toast = useToast();
  return useCallback((error: unknown) => toast.error(aiSentenceWords(errorText(error), translate)), [toast]);
}

/**
 * The book's conversations: the list, the open one with its messages, context
 * window and model, the list's drop-down and the row being renamed. The first
 * conversation opens with the book (a new one when it has none).
 */
export function useConversations(bookId: string) {
  const fail = useFail();
  const [sessions, setSessions] = useState<AgentSessionSummary[]>([]);
  const [sessionId, setSessionId] = useState<string | null>(null);
  const [messages, setMessages] = useState<AgentMessage[]>([]);
  const [contextWindow, setContextWindow] = useState(0);
  const [model, setModel] = useState('');
  const [listOpen, setListOpen] = useState(false);
  const [renaming, setRenaming] = useState<{ id: string; title: string } | null>(null);
  // Answers that arrive after the book changed are dropped.
  const currentBook = useRef(bookId);
  currentBook.current = bookId;

  const openSession = useCallback(
    async (id: string) => {
      const book = bookId;
      const history = await api.bookAgentHistory(book, id);
      if (currentBook.current !== book) return;
      setSessionId(history.id);
      setMessages(history.messages);
      setContextWindow(history.contextWindow);
      setModel(history.model);
      setListOpen(false);
    },
    [bookId],
  );

  const startNew = useCallback(async () => {
    const book = bookId;
    const made = await api.bookAgentNewSession(book);
    const rows = await api.bookAgentSessions(book);
    if (currentBook.current !== book) return;
    setSessions(rows);
    setSessionId(made.id);
    setMessages([]);
    setContextWindow(made.contextWindow);
    setModel(made.model);
    setListOpen(false);
  }, [bookId]);

  useEffect(() => {
    setSessions([]);
    setSessionId(null);
    setMessages([]);
    void (async () => {
      try {
        const rows = await api.bookAgentSessions(bookId);
        if (currentBook.current !== bookId) return;
        setSessions(rows);
        if (rows.length > 0) await openSession(rows[0].id);
        else await startNew();
      } catch (error) {
        fail(error);
      }
    })();
  }, [bookId, openSession, startNew, fail]);

  /** Reads the conversation's messages and the list again after a turn or an undo. */
  const refresh = async (id: string) => {
    try {
      const history = await api.bookAgentHistory(bookId, id);
      if (currentBook.current !== bookId) return;
      setMessages(history.messages);
      setContextWindow(history.contextWindow);
      setSessions(await api.bookAgentSessions(bookId));
    } catch (error) {
      fail(error);
    }
  };

  /** Shows the user's words at once, before the turn that answers them ends. */
  const showPending = (text: string) => setMessages((list) => [...list, pendingUserMessage(text, Date.now())]);

  const remove = async (id: string) => {
    try {
      const rows = await api.bookAgentDeleteSession(bookId, id);
      setSessions(rows);
      if (id !== sessionId) return;
      if (rows.length > 0) await openSession(rows[0].id);
      else await startNew();
    } catch (error) {
      fail(error);
    }
  };

  const rename = async () => {
    if (!renaming) return;
    const { id, title } = renaming;
    setRenaming(null);
    try {
      setSessions(await api.bookAgentRenameSession(bookId, id, title));
    } catch (error) {
      fail(error);
    }
  };

  return {
    sessions,
    sessionId,
    open: sessions.find((s) => s.id === sessionId),
    messages,
    contextWindow,
    setContextWindow,
    model,
    listOpen,
    setListOpen,
    renaming,
    setRenaming,
    /** Opens a conversation of the list; a failure is told, not thrown. */
    show: (id: string) => void openSession(id).catch(fail),
    /** Starts a new conversation; a failure is told, not thrown. */
    startNew: () => void startNew().catch(fail),
    refresh,
    showPending,
    remove,
    rename,
  };
}

export type Conversations = ReturnType<typeof useConversations>;

/**
 * One turn at a time in the open conversation: the composer's text, the live
 * steps and note, stopping, the spending question and undoing a turn. Each turn
 * has its own id, by which the panel stops it and answers its questions; the
 * question still open when the panel goes is answered no. While the assistant
 * is not `ready` (its provider has no key) nothing is sent.
 */
export function useAssistantTurn(store: BookDocumentStore, powers: Powers, conversations: Conversations, ready: boolean) {
  const t = useT();
  const toast = useToast();
  const fail = useFail();
  const bookId = store.id;
  const { sessionId, messages, refresh } = conversations;
  const [input, setInput] = useState('');
  const [working, setWorking] = useState(false);
  const [stopping, setStopping] = useState(false);
  const [liveSteps, setLiveSteps] = useState<AgentStep[]>([]);
  const [note, setNote] = useState('');
  const [question, setQuestion] = useState<AgentSpendQuestion | null>(null);
  const openQuestion = useRef<AgentSpendQuestion | null>(null);
  openQuestion.current = question;
  // The id of this panel's running turn.
  const turn = useRef<string | null>(null);
  const listEnd = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const stops = [
      listenBookAgentStep((step) => setLiveSteps((steps) => mergeStep(steps, step))),
      listenBookAgentNote((text) => setNote(text)),
      listenBookAgentSpend((asked) => {
        if (asked.turnId === turn.current) setQuestion(asked);
      }),
    ];
    return () => {
      for (const stop of stops) void stop.then((unlisten) => unlisten());
      // Nobody is left to answer: the turn is told no rather than left waiting.
      const asked = openQuestion.current;
      if (asked) void api.bookAgentConfirm(asked.id, false).catch(() => undefined);
    };
  }, []);

  useEffect(() => {
    listEnd.current?.scrollIntoView?.({ behavior: 'smooth', block: 'end' });
  }, [messages.length, liveSteps.length, note, working]);

  const send = async (raw: string) => {
    const text = raw.trim();
    if (!text || !sessionId || working || !ready) return;
    setInput('');
    setLiveSteps([]);
    setNote('');
    setWorking(true);
    setStopping(false);
    conversations.showPending(text);
    const turnId = newTurnId();
    turn.current = turnId;
    try {
      await store.flush();
      const reply = await api.bookAgentChat(bookId, sessionId, text, powers, turnId);
      await store.replace(reply.project);
      conversations.setContextWindow(reply.contextWindow);
    } catch (error) {
      fail(error);
    }
    turn.current = null;
    setWorking(false);
    setStopping(false);
    setNote('');
    setLiveSteps([]);
    setQuestion(null);
    await refresh(sessionId);
  };

  const stop = () => {
    const turnId = turn.current;
    if (stopping || !turnId) return;
    setStopping(true);
    void api.stopBookAgent(turnId).catch(() => undefined);
  };

  const answer = (allow: boolean) => {
    if (!question) return;
    const asked = question;
    setQuestion(null);
    api.bookAgentConfirm(asked.id, allow).catch(fail);
  };

  const undo = async (messageId: string) => {
    if (!sessionId) return;
    try {
      const [book, notBack] = await api.bookAgentUndo(bookId, sessionId, messageId);
      await store.replace(book);
      // Pages whose pictures left the book folder since cannot come back: say which.
      if (notBack.length > 0) toast.error(t('book.notBack', { count: notBack.length, names: joinNames(notBack.map(isolated), t) }));
      else toast.ok(t('assistant.undone'));
    } catch (error) {
      fail(error);
    }
    await refresh(sessionId);
  };

  /** Enter sends, Shift+Enter breaks the line, and so does Enter while an input method composes. */
  const onComposerKey = (e: KeyboardEvent<HTMLTextAreaElement>) => {
    if (e.key !== 'Enter' || e.shiftKey || e.nativeEvent.isComposing) return;
    e.preventDefault();
    void send(input);
  };

  return { input, setInput, working, stopping, liveSteps, note, question, listEnd, send, stop, answer, undo, onComposerKey };
}

/** The tools the assistant has with the powers given, shown on request. */
export function useToolList(powers: Powers) {
  const fail = useFail();
  const [tools, setTools] = useState<ToolInfo[] | null>(null);
  const showTools = async () => {
    try {
      setTools(await api.bookAgentTools(powers));
    } catch (error) {
      fail(error);
    }
  };
  return { tools, showTools, hideTools: () => setTools(null) };
}
