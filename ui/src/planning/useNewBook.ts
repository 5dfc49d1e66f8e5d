// The new-book dialog's state: the brief, the style chosen for it, the seed
// that research hands over, and the route that turns the brief into a book.
import { useEffect, useRef, useState } from 'react';
import { useT } from '../i18n/language';
import { api, errorText } from '../api/client';
import { knownErrorText } from '../api/backendWords';
import type { CreatedBook, Style } from '../api/commands';
import type { Project } from '../api/types';
import { useToast } from '../components/toast';
import { useSettingsView } from '../lib/settingsView';
import { announceCreated } from './created';
import { briefSpec, defaultBrief, jsonOrNull, pasteStyle, type BookSeed, type Brief } from './brief';

type Route = 'ai' | 'chat' | 'json';

/**
 * The brief of the new-book dialog while it is open: a seed from research fills
 * the fields it carries, the style library is read at each opening (the first
 * style is chosen when none is), a pasted style is found in the library or kept
 * as a look of its own, and one route at a time plans the book. A book planned
 * while the dialog is open empties the brief and is handed to `onCreated`.
 */
export function useNewBook(props: { open: boolean; onCreated: (project: Project) => void; seed: BookSeed | null }) {
  const t = useT();
  const toast = useToast();
  const { settings } = useSettingsView();
  const textReady = settings?.textReady === true;
  const [brief, setBrief] = useState<Brief>({ ...defaultBrief });
  const [styles, setStyles] = useState<Style[]>([]);
  const [styleId, setStyleId] = useState('');
  const [activeRoute, setActiveRoute] = useState<Route | null>(null);
  const open = useRef(props.open);
  open.current = props.open;
  const set = <K extends keyof Brief>(key: K, value: Brief[K]) => setBrief((b) => ({ ...b, [key]: value }));
  // The market note lives deep in "More options"; a book made from research says at the top that it came along.
  const [fromResearch, setFromResearch] = useState(false);
  const moreOptions = useRef<HTMLDetailsElement>(null);
  const marketNote = useRef<HTMLDetailsElement>(null);

  // A seed from research fills the fields it carries; the others keep their values.
  useEffect(() => {
    const seed = props.seed;
    if (!props.open || !seed) return;
    setFromResearch(seed.market !== '' || seed.references.length > 0);
    setBrief((b) => ({
      ...b,
      ...(seed.topic ? { topic: seed.topic } : {}),
      ...(seed.audience ? { audience: seed.audience } : {}),
      ...(seed.market ? { market: seed.market } : {}),
      ...(seed.designCount > 0 ? { designCount: seed.designCount } : {}),
      ...(seed.references.length > 0 ? { references: [...seed.references], coverReferences: seed.coverReferences } : {}),
    }));
  }, [props.open, props.seed]);

  useEffect(() => {
    if (!props.open) return;
    let live = true;
    api
      .listStyles()
      .then((list) => {
        if (!live) return;
        setStyles(list);
        setStyleId((current) => {
          if (current !== '' || list.length === 0) return current;
          chooseStyle(list[0]);
          return list[0].id;
        });
      })
      .catch((e) => toast.error(errorText(e)));
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [props.open]);

  function chooseStyle(style: Style | null) {
    setStyleId(style?.id ?? '');
    setBrief((b) =>
      style ? { ...b, stylePrompt: style.prompt, styleName: style.name, artMode: style.artMode } : { ...b, stylePrompt: '', styleName: '' },
    );
  }

  const onPasteStyle = (text: string) => {
    const found = pasteStyle(text, styles, brief.artMode);
    if (found.kind === 'library') {
      chooseStyle(found.style);
      toast.ok(t('newBook.styleSelected', { name: found.style.name }));
    } else if (found.kind === 'empty') toast.error(t('newBook.notAStyle'));
    else {
      setStyleId('');
      setBrief((b) => ({ ...b, styleName: '', stylePrompt: found.look, artMode: found.artMode }));
      toast.ok(t('newBook.customPasted'));
    }
  };

  const runRoute = async (kind: Route) => {
    if (activeRoute) return;
    setActiveRoute(kind);
    const spec = briefSpec(brief);
    const style = styleId === '' ? null : styleId;
    try {
      let created: CreatedBook;
      if (kind === 'ai') created = await api.generateBookPlan(spec, style);
      else if (kind === 'chat') created = await api.planBookViaChat(spec, style);
      else {
        const json = jsonOrNull(String(await api.clipboardText()));
        if (json === null) throw t('newBook.clipboardNoJson');
        created = await api.createBookFromJson(spec, json, style);
      }
      announceCreated(toast, created);
      if (open.current) {
        setBrief({ ...defaultBrief });
        setStyleId('');
        props.onCreated(created.project);
      }
    } catch (e) {
      toast.error(knownErrorText(e, t), { persistent: true, copyable: true });
    } finally {
      setActiveRoute(null);
    }
  };

  /** Opens "More options" and the market note in it, and moves the keyboard there. */
  const showMarketNote = () => {
    if (moreOptions.current) moreOptions.current.open = true;
    if (marketNote.current) marketNote.current.open = true;
    marketNote.current?.querySelector('summary')?.focus();
  };

  /** The planning prompt of the brief as it stands, for a chat app. */
  const planningPrompt = () => api.bookPrompt(briefSpec(brief));

  return {
    textReady,
    brief,
    setBrief,
    set,
    styles,
    styleId,
    chooseStyle,
    onPasteStyle,
    activeRoute,
    runRoute,
    fromResearch,
    moreOptions,
    marketNote,
    showMarketNote,
    planningPrompt,
  };
}
