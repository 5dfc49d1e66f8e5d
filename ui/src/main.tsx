// Start-up: language first (before anything is drawn), then the platform record,
// the touch layout, and the views.
import { createRoot } from 'react-dom/client';
import './styles.css';
import './cover-fonts.css';
import { applyDocumentLanguage, readStoredLang, setCurrentLanguage } from './i18n/translate';
import { LanguageProvider } from './i18n/language';
import { loadPlatformInfo } from './api/client';
import { ToastProvider } from './components/toast';
import { AppRoot } from './screens/AppRoot';
import { installFocusGuard } from './components/modal';
import { installLeaveFlush } from './lib/pendingSaves';

const lang = readStoredLang(() => window.localStorage);
setCurrentLanguage(lang);
applyDocumentLanguage(document, lang);
installLeaveFlush();

async function start(): Promise<void> {
  const platform = await loadPlatformInfo();
  const coarse = platform.mobile || (typeof window.matchMedia === 'function' && window.matchMedia('(pointer: coarse)').matches);
  document.documentElement.classList.toggle('coarse', coarse);
  const root = document.getElementById('root')!;
  installFocusGuard(root);
  createRoot(root).render(
    <LanguageProvider>
      <ToastProvider>
        <AppRoot />
      </ToastProvider>
    </LanguageProvider>,
  );
}

void start();
