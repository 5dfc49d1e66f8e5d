// The language state shared by all views.
import { createContext, useCallback, useContext, useLayoutEffect, useMemo, useState, type ReactNode } from 'react';
import { applyDocumentLanguage, currentLanguage, dirOf, langStorageKey, setCurrentLanguage, translateIn } from './translate';
import type { MessageKey } from './en';
import type { Lang, Params } from './types';
import { storageSet } from '../base/storage';

export interface LanguageState {
  t: (key: MessageKey, params?: Params) => string;
  lang: Lang;
  dir: 'ltr' | 'rtl';
  setLang: (lang: Lang) => void;
}

const LanguageContext = createContext<LanguageState | null>(null);

export function LanguageProvider({ children }: { children: ReactNode }) {
  const [lang, setLangState] = useState<Lang>(currentLanguage());
  const setLang = useCallback((next: Lang) => {
    setCurrentLanguage(next);
    storageSet(langStorageKey, next);
    setLangState(next);
  }, []);
  // Runs before the new drawing is shown.
  useLayoutEffect(() => applyDocumentLanguage(document, lang), [lang]);
  const value = useMemo<LanguageState>(
    () => ({ lang, dir: dirOf(lang), setLang, t: (key, params) => translateIn(lang, key, params) }),
    [lang, setLang],
  );
  return <LanguageContext.Provider value={value}>{children}</LanguageContext.Provider>;
}

export function useLanguage(): LanguageState {
  const state = useContext(LanguageContext);
  if (!state) throw new Error('useLanguage outside LanguageProvider');
  return state;
}

export function useT(): LanguageState['t'] {
  return useLanguage().t;
}
