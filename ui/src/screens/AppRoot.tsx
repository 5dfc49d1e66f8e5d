// The root view: one screen at a time, the jobs sheet over every screen, the
// remembered book and the back action.
import { lazy, Suspense, useCallback, useEffect, useRef, useState } from 'react';
import { BookLoading } from '../book/BookLoading';
import { useBackStep } from '../components/backStack';
import { useScreenFocus } from '../components/screenFocus';
import { storageGet, storageRemove, storageSet } from '../base/storage';
import { BooksHome } from './BooksHome';
import { JobsSheet } from './JobsSheet';
import { rememberedScreen, screenStorageKey, screenToStore, type Screen } from './screens';
import type { BookSeed } from '../planning/brief';

// The book screen's code is fetched as soon as the app starts, not when the
// first book opens: waiting for it left the window an empty dark screen for a
// moment after "Create" (the black flash). Until it is there, the book shows
// the same "Loading book…" screen it shows while its document loads.
const loadBookScreen = () => import('./BookScreen');
const BookScreen = lazy(loadBookScreen);

const home: Screen = { kind: 'projects' };
const SettingsScreen = lazy(() => import('./settings/SettingsScreen'));
const StylesScreen = lazy(() => import('./styles/StylesScreen'));
const ResearchScreen = lazy(() => import('./research/ResearchScreen'));

function backKey(screen: Screen): string | null {
  if (screen.kind === 'projects') return null;
  if (screen.kind === 'project') return `project:${screen.id}`;
  return screen.kind;
}

export function AppRoot() {
  const [screen, setScreen] = useState<Screen>(() => rememberedScreen(storageGet(screenStorageKey)));
  const [seed, setSeed] = useState<BookSeed | null>(null);
  // The home screen's page and the book last opened from it live here, so that
  // coming back from a book shows the same page with the focus on that book.
  const [homePage, setHomePage] = useState(0);
  const [lastBook, setLastBook] = useState<string | null>(() => (screen.kind === 'project' ? screen.id : null));

  useEffect(() => {
    const text = screenToStore(screen);
    if (text === null) storageRemove(screenStorageKey);
    else storageSet(screenStorageKey, text);
  }, [screen]);

  useEffect(() => {
    void loadBookScreen();
  }, []);

  // The style library goes back where it was opened from; every other screen goes home.
  const back = useCallback(() => setScreen(screen.kind === 'styles' ? screen.back : home), [screen]);
  useBackStep(backKey(screen), back);

  const openBook = useCallback((id: string) => {
    setLastBook(id);
    setScreen({ kind: 'project', id });
  }, []);
  const goHome = useCallback(() => setScreen(home), []);
  const rootRef = useRef<HTMLDivElement>(null);
  useScreenFocus(backKey(screen) ?? 'projects', rootRef);

  // Each screen has a loading boundary of its own (the keys): a screen that is still
  // loading its code must not leave the screen before it in the page, hidden, with
  // the focus inside, where the screen's focus would look for its place.
  return (
    <div className="app-root" ref={rootRef}>
      {screen.kind === 'settings' ? (
        <Suspense key="settings" fallback={null}>
          <SettingsScreen onClose={goHome} />
        </Suspense>
      ) : screen.kind === 'styles' ? (
        <Suspense key="styles" fallback={null}>
          <StylesScreen onClose={back} />
        </Suspense>
      ) : screen.kind === 'research' ? (
        <Suspense key="research" fallback={null}>
          <ResearchScreen
            onClose={goHome}
            onUseSeed={(next) => {
              setSeed(next);
              setScreen(home);
            }}
          />
        </Suspense>
      ) : screen.kind === 'project' ? (
        <Suspense key="project" fallback={<BookLoading />}>
          <BookScreen
            key={screen.id}
            id={screen.id}
            onClose={goHome}
            onSettings={() => setScreen({ kind: 'settings' })}
            onStyles={() => setScreen({ kind: 'styles', back: screen })}
            onOpenBook={openBook}
          />
        </Suspense>
      ) : (
        <BooksHome
          onOpen={openBook}
          page={homePage}
          onPage={setHomePage}
          focusBook={lastBook}
          onSettings={() => setScreen({ kind: 'settings' })}
          onStyles={() => setScreen({ kind: 'styles', back: home })}
          onResearch={() => setScreen({ kind: 'research' })}
          seed={seed}
          onSeedUsed={() => setSeed(null)}
        />
      )}
      <JobsSheet onOpenBook={openBook} />
    </div>
  );
}
