// The book screen's frame: it loads the book and leads back to the list.
import { useEffect, useState } from 'react';
import { ArrowLeft, LoaderCircle } from 'lucide-react';
import { useT } from '../i18n/language';
import { api, errorText } from '../api/client';
import type { Project } from '../api/types';
import { useToast } from '../components/toast';
import { Button } from '../components/controls';
import { jobCompletedEvent } from './JobsSheet';
import { authorsChangedEvent } from './authors';
import { ArtModeBadge } from './BooksHome';

export default function BookScreen(props: { id: string; onClose: () => void }) {
  const t = useT();
  const toast = useToast();
  const [book, setBook] = useState<Project | null>(null);
  const { id, onClose } = props;

  useEffect(() => {
    let alive = true;
    const load = () =>
      api.loadProject(id).then(
        (project: Project) => alive && setBook(project),
        (error: unknown) => {
          if (!alive) return;
          toast.error(errorText(error));
          onClose();
        },
      );
    void load();
    const onJob = (e: Event) => {
      if ((e as CustomEvent<string>).detail === id) void load();
    };
    const onAuthors = () => void load();
    window.addEventListener(jobCompletedEvent, onJob);
    window.addEventListener(authorsChangedEvent, onAuthors);
    return () => {
      alive = false;
      window.removeEventListener(jobCompletedEvent, onJob);
      window.removeEventListener(authorsChangedEvent, onAuthors);
    };
  }, [id, onClose, toast]);

  if (!book) {
    return (
      <div className="screen center">
        <LoaderCircle className="spin" size={20} aria-hidden />
        <span>{t('book.loading')}</span>
      </div>
    );
  }
  const pdf = (book.pdf ?? {}) as { grayscaleInterior?: boolean };
  return (
    <div className="screen book-screen">
      <header className="book-header">
        <Button size="sm" variant="ghost" onClick={onClose} ariaLabel={t('book.backToBooks')} title={t('book.backToBooks')}>
          <ArrowLeft size={16} className="flip-rtl" aria-hidden />
          {t('book.backToBooks')}
        </Button>
        <h1 className="book-title">{book.name}</h1>
        <span className="hint">{book.author || t('books.unassignedAuthor')}</span>
        <ArtModeBadge artMode={book.artMode ?? 'line-art'} grayscaleInterior={Boolean(pdf.grayscaleInterior)} />
      </header>
    </div>
  );
}
