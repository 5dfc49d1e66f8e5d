// The reference pictures of a brief: covers first, then sample pages; at most eight.
import { useEffect, useRef, useState, type Dispatch, type SetStateAction } from 'react';
import { X } from 'lucide-react';
import { useT } from '../i18n/language';
import { api, errorText } from '../api/client';
import { useToast } from '../components/toast';
import { Button } from '../components/controls';
import { assetUrl, pickImages } from '../lib/files';
import { addReferences, maxReferences, removeReference, type Brief } from './brief';

export function ReferencePictures(props: { brief: Brief; setBrief: Dispatch<SetStateAction<Brief>>; open: boolean; busy: boolean }) {
  const t = useT();
  const toast = useToast();
  const { brief, setBrief } = props;
  const [pasted, setPasted] = useState<{ url: string; mime: string } | null>(null);
  const count = brief.references.length;
  const room = maxReferences - count;

  useEffect(() => {
    if (!props.open) {
      setPasted(null);
      return;
    }
    const onPaste = (event: ClipboardEvent) => {
      const item = [...(event.clipboardData?.items ?? [])].find((i) => i.type.startsWith('image/'));
      const file = item?.getAsFile();
      if (!item || !file) return;
      event.preventDefault();
      const reader = new FileReader();
      reader.onload = () => setPasted({ url: String(reader.result), mime: item.type });
      reader.readAsDataURL(file);
    };
    document.addEventListener('paste', onPaste);
    return () => document.removeEventListener('paste', onPaste);
  }, [props.open]);

  // One import at a time, and the room is counted when the files arrive: two quick
  // presses cannot pass the limit between them.
  const latest = useRef(brief);
  latest.current = brief;
  const running = useRef(false);
  const [importing, setImporting] = useState(false);
  const add = async (asCovers: boolean) => {
    if (running.current) return;
    running.current = true;
    setImporting(true);
    try {
      const picked = await pickImages(true);
      if (picked.length === 0) return;
      const free = maxReferences - latest.current.references.length;
      if (free <= 0) return toast.error(t('newBook.referencesFull', { max: maxReferences }));
      // Each file on its own, so that one that is not a picture keeps the others.
      const stored: string[] = [];
      for (const path of picked.slice(0, free)) {
        try {
          stored.push(...(await api.importReferences([path])));
        } catch (e) {
          toast.error(errorText(e));
        }
      }
      if (stored.length > 0) setBrief((b) => ({ ...b, ...addReferences(b, stored, asCovers) }));
      if (picked.length > free) toast.error(t('newBook.referencesSomeAdded', { count: free, max: maxReferences }));
    } catch (e) {
      toast.error(errorText(e));
    } finally {
      running.current = false;
      setImporting(false);
    }
  };

  const addPasted = async (asCover: boolean) => {
    if (!pasted) return;
    if (room <= 0) return toast.error(t('newBook.referencesFull', { max: maxReferences }));
    try {
      const path = await api.importPastedReference(pasted.url.slice(pasted.url.indexOf(',') + 1), pasted.mime);
      setBrief((b) => ({ ...b, ...addReferences(b, [path], asCover) }));
      setPasted(null);
    } catch (e) {
      toast.error(errorText(e));
    }
  };

  const covers = brief.coverReferences;
  return (
    <section className="references" aria-label={t('newBook.references')}>
      <div className="row wrap">
        <strong>{count === 0 ? t('newBook.references') : t('newBook.referenceCount', { count })}</strong>
        {covers > 0 && (
          <span className="hint">
            {t('newBook.coversAndPages', {
              covers: t('newBook.coverCount', { count: covers }),
              pages: t('newBook.pageCount', { count: count - covers }),
            })}
          </span>
        )}
        <Button
          size="sm"
          title={t('newBook.addCoversTitle')}
          disabled={props.busy || importing || room <= 0}
          onClick={() => void add(true)}
        >
          {t('newBook.addCovers')}
        </Button>
        <Button
          size="sm"
          title={t('newBook.addPagesTitle')}
          disabled={props.busy || importing || room <= 0}
          onClick={() => void add(false)}
        >
          {t('newBook.addPages')}
        </Button>
        {count > 0 && (
          <Button size="sm" variant="ghost" onClick={() => setBrief((b) => ({ ...b, references: [], coverReferences: 0 }))}>
            {t('newBook.clear')}
          </Button>
        )}
      </div>
      {pasted && (
        <div className="row pasted-picture">
          <img src={pasted.url} alt="" height={48} />
          <span>{t('newBook.pastedPicture')}</span>
          <Button size="sm" disabled={importing} onClick={() => void addPasted(true)}>
            {t('newBook.asCover')}
          </Button>
          <Button size="sm" disabled={importing} onClick={() => void addPasted(false)}>
            {t('newBook.asPage')}
          </Button>
          <Button size="sm" variant="ghost" onClick={() => setPasted(null)}>
            {t('newBook.discard')}
          </Button>
        </div>
      )}
      {count > 0 && (
        <ul className="reference-thumbs">
          {brief.references.map((path, i) => (
            <li key={path}>
              <img src={assetUrl(path)} alt="" />
              <span className="badge badge-neutral">{i < covers ? t('newBook.badgeCover') : t('newBook.badgePage')}</span>
              <button
                type="button"
                className="icon-btn"
                title={t('newBook.removePicture')}
                aria-label={t('newBook.removePicture')}
                onClick={() => setBrief((b) => ({ ...b, ...removeReference(b, i) }))}
              >
                <X size={14} />
              </button>
            </li>
          ))}
        </ul>
      )}
      {count === 0 && <p className="hint">{t('newBook.referencesOptional', { max: maxReferences })}</p>}
      <p className="hint">{t('newBook.referencesBody')}</p>
      <p className="hint">{t('newBook.referencesChat')}</p>
    </section>
  );
}
