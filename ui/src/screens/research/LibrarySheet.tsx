// The research library: saved searches and every agent run, newest first, each
// reopened on the research screen with a click or forgotten in two clicks.
import { useState } from 'react';
import { FileWarning, Lightbulb, Search, Trash2 } from 'lucide-react';
import type { ResearchItem } from '../../api/commands';
import { Button, EmptyState } from '../../components/controls';
import { Sheet } from '../../components/overlays';
import { useT } from '../../i18n/language';
import { shortTime } from './trail';
import './research.css';

export function LibrarySheet(props: {
  open: boolean;
  library: readonly ResearchItem[];
  onClose: () => void;
  onLoad: (id: string) => void;
  onForget: (id: string) => void;
}) {
  const t = useT();
  // Kept while the research screen is open, also across closing the sheet.
  const [confirmForget, setConfirmForget] = useState<string | null>(null);
  return (
    <Sheet
      open={props.open}
      title={t('research.librarySheetTitle')}
      description={t('research.librarySheetDescription')}
      onClose={props.onClose}
    >
      <div className="stack">
        {props.library.length === 0 ? (
          <EmptyState title={t('research.libraryEmptyTitle')} hint={t('research.libraryEmptyHint')} />
        ) : (
          <ul className="research-library">
            {props.library.map((item) => (
              <li key={item.id} className="research-entry" data-research-id={item.id}>
                <EntryIcon item={item} />
                <button
                  type="button"
                  className="entry-open grow"
                  onClick={() => {
                    props.onClose();
                    props.onLoad(item.id);
                  }}
                >
                  <span className="entry-label ellipsis" dir="auto">
                    {item.label}
                  </span>
                  <span className="row nowrap">
                    {item.qualifier && <span className="badge badge-neutral">{item.qualifier}</span>}
                    <span className="hint num" dir="ltr">
                      {shortTime(item.savedAt)}
                    </span>
                  </span>
                  <span className="hint ellipsis" dir="auto">
                    {item.detail}
                  </span>
                </button>
                {confirmForget === item.id ? (
                  <span className="row nowrap">
                    <Button
                      size="sm"
                      variant="danger"
                      onClick={() => {
                        setConfirmForget(null);
                        props.onForget(item.id);
                      }}
                    >
                      {t('research.forget')}
                    </Button>
                    <Button size="sm" variant="ghost" onClick={() => setConfirmForget(null)}>
                      {t('research.keep')}
                    </Button>
                  </span>
                ) : (
                  <button
                    type="button"
                    className="icon-btn entry-forget"
                    title={t('research.forgetTitle')}
                    aria-label={t('research.forgetTitle')}
                    onClick={() => setConfirmForget(item.id)}
                  >
                    <Trash2 size={15} aria-hidden />
                  </button>
                )}
              </li>
            ))}
          </ul>
        )}
        <p className="hint">{t('research.libraryFooter')}</p>
      </div>
    </Sheet>
  );
}

function EntryIcon({ item }: { item: ResearchItem }) {
  const t = useT();
  if (item.kind === 'ideas')
    return (
      <span className="entry-icon accent" title={t('research.entryAgentRun')}>
        <Lightbulb size={16} aria-label={t('research.entryAgentRun')} />
      </span>
    );
  if (item.kind === 'search')
    return (
      <span className="entry-icon" title={t('research.entrySearch')}>
        <Search size={16} aria-label={t('research.entrySearch')} />
      </span>
    );
  // A record file that no longer reads: the back end names the problem in the row.
  return (
    <span className="entry-icon red" title={item.qualifier}>
      <FileWarning size={16} aria-hidden />
    </span>
  );
}
