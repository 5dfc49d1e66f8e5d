// The "Book actions" sheet: the book-wide actions of the header in one list,
// each of which closes the sheet.
import type { ReactNode } from 'react';
import { Bot, ReceiptText, Redo2, Settings, Undo2 } from 'lucide-react';
import type { Project } from '../api/types';
import { useT } from '../i18n/language';
import { Button } from '../components/controls';
import { Sheet } from '../components/overlays';
import { ArtModeBadge } from './ArtModeBadge';
import { pdfOf } from '../preview/model';
import { changeInWords } from '../lib/changeWords';
import type { BookDocumentStore } from './store';
import { undoTitle } from './useStore';
import './bookActions.css';

export function BookActionsSheet(props: {
  open: boolean;
  onClose: () => void;
  store: BookDocumentStore;
  book: Project;
  onAiLog: () => void;
  onAssistant: () => void;
  onSettings?: () => void;
}) {
  const t = useT();
  const { store, book } = props;
  const entry = (icon: ReactNode, label: string, run: () => void, disabled = false) => (
    <Button
      variant="ghost"
      className="sheet-action"
      disabled={disabled}
      onClick={() => {
        props.onClose();
        run();
      }}
    >
      {icon}
      {label}
    </Button>
  );
  return (
    <Sheet open={props.open} title={t('book.actions')} description={<span dir="auto">{book.name}</span>} onClose={props.onClose}>
      <div className="book-actions">
        <ArtModeBadge artMode={book.artMode} grayscaleInterior={pdfOf(book).grayscaleInterior} />
        {entry(<Undo2 size={16} aria-hidden />, undoTitle(store, t, t('common.undo')), () => void store.undo(), !store.canUndo)}
        {entry(
          <Redo2 size={16} aria-hidden />,
          store.redoLabel ? t('book.redoNamed', { action: changeInWords(store.redoLabel, t) }) : t('book.redo'),
          () => void store.redo(),
          !store.canRedo,
        )}
        {entry(<ReceiptText size={16} aria-hidden />, t('book.aiLog'), props.onAiLog)}
        {entry(<Bot size={16} aria-hidden />, t('book.assistant'), props.onAssistant)}
        {props.onSettings && entry(<Settings size={16} aria-hidden />, t('books.settings'), props.onSettings)}
      </div>
    </Sheet>
  );
}
