// One group of the Designs tab's cards: a design with the page that backs it,
// or a blank or copyright page, led by the group's drag handle.
import type { PointerEvent as ReactPointerEvent } from 'react';
import { FileText, GripVertical, Trash2 } from 'lucide-react';
import type { Project } from '../../api/types';
import { useT, useLanguage } from '../../i18n/language';
import { Button } from '../../components/controls';
import { PagePreview } from '../../preview/PagePreview';
import { isDesign, type Page } from '../../preview/model';
import type { PicturesMap } from '../../preview/support';
import { PageCard, pageBadges } from '../PageCard';
import { densitySizes, passesFilter, type Filter, type ViewSettings } from '../pages';
import { previewFor } from '../pageView';
import type { BookDocumentStore } from '../store';
import type { EditWatchHandle } from '../lightbox/OutsideEdit';
import type { GroupDrag } from './useGroupDrag';
import type { usePageCommands } from './usePageCommands';

/** A design's drag handle: pointer drags start after 6 pixels; arrow keys move it one step. */
function DragHandle(props: { index: number; onKeyMove: (to: number) => void; onDragStart: (e: ReactPointerEvent) => void }) {
  const t = useT();
  const { dir } = useLanguage();
  return (
    <button
      type="button"
      className="drag-handle"
      aria-label={t('pages.reorderDesign')}
      title={t('pages.dragToReorder')}
      onPointerDown={props.onDragStart}
      onKeyDown={(e) => {
        const back = e.key === 'ArrowUp' || e.key === (dir === 'rtl' ? 'ArrowRight' : 'ArrowLeft');
        const forward = e.key === 'ArrowDown' || e.key === (dir === 'rtl' ? 'ArrowLeft' : 'ArrowRight');
        if (!back && !forward) return;
        e.preventDefault();
        props.onKeyMove(props.index + (back ? -1 : 1));
      }}
    >
      <GripVertical size={14} aria-hidden />
    </button>
  );
}

export function DesignGroup(props: {
  store: BookDocumentStore;
  book: Project;
  group: Page[];
  /** The group's place among the shown groups. */
  at: number;
  filter: Filter;
  /** The pages whose picture is not in the book's folder: the filter takes them as not drawn. */
  away: ReadonlySet<string>;
  indexOf: ReadonlyMap<string, number>;
  pictures: PicturesMap;
  view: ViewSettings;
  selected: string[];
  drawing: ReadonlySet<string>;
  drag: GroupDrag | null;
  commands: ReturnType<typeof usePageCommands>;
  editWatch: EditWatchHandle;
  onMove: (to: number) => void;
  onDragStart: (e: ReactPointerEvent) => void;
  onToggle: (id: string) => void;
  onOpen: (index: number) => void;
  onCopyright: (page: Page) => void;
  onPatchPage: (id: string, change: (page: Page) => void) => void;
}) {
  const t = useT();
  const { store, book, group, at: k, pictures, view, drag, commands } = props;
  const { confirmRemove, setConfirmRemove, removeOne, pastePicture } = commands;
  const sizes = densitySizes[view.density];
  const visible = group.filter((p) => passesFilter(p, props.filter, props.away));
  const isDragged = drag?.from === k;
  const isTarget = drag !== null && drag.over === k && drag.from !== k;
  return (
    <div className={`page-group${isDragged ? ' dragging' : ''}${isTarget ? ' drop-target' : ''}`} data-group-index={k}>
      {visible.map((page, j) => {
        const index = props.indexOf.get(page.id) ?? 0;
        const handle = j === 0 ? <DragHandle index={k} onKeyMove={props.onMove} onDragStart={props.onDragStart} /> : null;
        if (!isDesign(page)) {
          const copyright = page.kind === 'copyright';
          return (
            <div key={page.id} className="page-card small-card">
              <button
                type="button"
                className="preview-button"
                aria-label={copyright ? t('pages.editCopyrightPage') : t('pages.blankPage')}
                disabled={!copyright}
                onClick={() => props.onCopyright(page)}
              >
                <PagePreview {...previewFor(book, index, store.geometry, pictures)} />
              </button>
              <div className="card-bar">
                {handle}
                <span className="grow page-name-text" dir="auto">
                  {index + 1}. <bdi>{page.name}</bdi>
                </span>
                {copyright && (
                  <Button size="sm" variant="ghost" onClick={() => props.onCopyright(page)}>
                    <FileText size={14} aria-hidden />
                    {t('pages.editText')}
                  </Button>
                )}
                <Button
                  size="sm"
                  variant="ghost"
                  ariaLabel={t('pages.removePage')}
                  title={t('pages.removePage')}
                  onClick={() => void removeOne(page)}
                >
                  <Trash2 size={14} aria-hidden />
                </Button>
              </div>
            </div>
          );
        }
        return (
          <PageCard
            key={page.id}
            store={store}
            book={book}
            page={page}
            index={index}
            pictures={pictures}
            stack={view.layout === 'stack'}
            cardWidth={view.layout === 'stack' ? sizes.stack : sizes.grid}
            selected={props.selected.includes(page.id)}
            drawing={props.drawing.has(page.id)}
            confirming={confirmRemove === page.id}
            handle={handle}
            badges={pageBadges(book, page, index)}
            editWatch={props.editWatch}
            onToggle={() => props.onToggle(page.id)}
            onOpen={() => props.onOpen(index)}
            onRename={(name) => props.onPatchPage(page.id, (p) => void (p.name = name))}
            onStatus={(status) => props.onPatchPage(page.id, (p) => void (p.status = status))}
            onRemove={() => (confirmRemove === page.id ? void removeOne(page) : setConfirmRemove(page.id))}
            onPaste={() => void pastePicture(page)}
          />
        );
      })}
    </div>
  );
}
