// The web-font search dialog: searches the catalogue as the user types, shows
// each result in the user's own words once its preview face is loaded, and keeps
// the chosen family in the local font list before handing it to the caller.
import { Fragment, useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { Check, LoaderCircle, TriangleAlert } from 'lucide-react';
import { api, errorText } from '../api/client';
import { knownErrorText } from '../api/backendWords';
import type { WebFontEntry } from '../api/commands';
import { useT } from '../i18n/language';
import { useToast } from '../components/toast';
import { openUrl } from '../lib/files';
import { loadFontFace, refreshLocalFonts, useLocalFontFaces } from '../preview/support';
import './fonts.css';
import { FontDialog } from './FontDialog';
import { coverFontOptions, selectedOption, typeAhead, type CoverFontEntry, type PickerOption } from './coverFontOptions';
import { FontPreviewCache, categoryKey, rowWeight } from './fontPreview';
import { coverFaceWords, type CoverFaceRow } from './coverFaceWords';

export const searchDebounceMs = 250;
const googleFontsHome = 'https://fonts.google.com/';
const defaultSample = 'The Big Book';

/** The page-wide preview loader of the pickers. */
export const fontPreviewCache = new FontPreviewCache({
  fetch: (bookId, family, weight) => api.previewFont(bookId, family, weight, false),
  register: loadFontFace,
});
export const loadFontPreview = (bookId: string, family: string, weight: number) => fontPreviewCache.load(bookId, family, weight);

export function GoogleFontsLink() {
  const t = useT();
  const toast = useToast();
  return (
    <div className="google-fonts-link">
      <button type="button" className="link" onClick={() => openUrl(googleFontsHome).catch((error) => toast.error(errorText(error)))}>
        {t('app.browseGoogleFonts')}
      </button>
      <p className="hint">{t('app.googleFontsHint')}</p>
    </div>
  );
}

export function GoogleFontRow(props: {
  projectId: string;
  font: WebFontEntry;
  sample: string;
  selected: boolean;
  disabled: boolean;
  choose: (font: WebFontEntry, weight: number) => void;
}) {
  const t = useT();
  const { projectId, font } = props;
  const weight = rowWeight(font.weights);
  const [state, setState] = useState<'idle' | 'loading' | 'ready' | 'failed'>('idle');
  const [attempt, setAttempt] = useState(0);
  const row = useRef<HTMLButtonElement>(null);
  const [seen, setSeen] = useState(false);
  useEffect(() => {
    const element = row.current;
    if (!element || seen) return;
    const observer = new IntersectionObserver((entries) => {
      if (entries.some((e) => e.isIntersecting)) {
        setSeen(true);
        observer.disconnect();
      }
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, [seen]);
  useEffect(() => {
    if (!seen) return;
    let current = true;
    setState('loading');
    loadFontPreview(projectId, font.family, weight).then(
      () => current && setState('ready'),
      () => current && setState('failed'),
    );
    return () => {
      current = false;
    };
  }, [seen, projectId, font.family, weight, attempt]);
  const category = categoryKey(font.category);
  return (
    <button
      ref={row}
      type="button"
      className={`font-row${props.selected ? ' selected' : ''}`}
      disabled={props.disabled}
      data-family={font.family}
      onClick={() => {
        setAttempt((n) => n + 1);
        props.choose(font, weight);
      }}
    >
      <span className="hint">
        {[font.family, category.key ? t(category.key) : category.text, String(weight)].join(' · ')}
        {props.selected && <Check size={14} aria-hidden />}
      </span>
      {state === 'ready' ? (
        <span className="font-row-sample" style={{ fontFamily: `"${font.family}"`, fontWeight: weight }}>
          {props.sample}
        </span>
      ) : state === 'failed' ? (
        <span className="hint warn">{t('font.previewUnavailable')}</span>
      ) : (
        <span className="hint row">
          <LoaderCircle className="spin" size={14} aria-hidden />
          {t('font.loadingPreview')}
        </span>
      )}
    </button>
  );
}

export function GoogleFontSearch(props: {
  projectId: string;
  value: string;
  onChange: (family: string, weight: number) => void;
  previewText?: string;
  buttonLabel?: string;
}) {
  const t = useT();
  const [open, setOpen] = useState(false);
  const [query, setQuery] = useState('');
  const [results, setResults] = useState<WebFontEntry[]>([]);
  const [searching, setSearching] = useState(false);
  const [saving, setSaving] = useState<string | null>(null);
  // The last failure as it came; it is worded when drawn, in the language of the moment.
  const [error, setError] = useState<{ failure: unknown } | null>(null);
  const closes = useRef(0);
  const openRef = useRef(open);
  openRef.current = open;
  const trigger = useRef<HTMLButtonElement>(null);
  const sample = (props.previewText ?? '').trim() || defaultSample;

  useEffect(() => {
    if (!open) return;
    let current = true;
    setResults([]);
    setError(null);
    setSearching(true);
    const timer = setTimeout(() => {
      api
        .searchFonts(props.projectId, query)
        .then(
          (found) => current && setResults(found),
          (failure) => current && setError({ failure }),
        )
        .finally(() => current && setSearching(false));
    }, searchDebounceMs);
    return () => {
      current = false;
      clearTimeout(timer);
    };
  }, [open, query, props.projectId]);

  const close = () => {
    closes.current += 1;
    setOpen(false);
    trigger.current?.focus({ preventScroll: true });
  };
  const choose = async (font: WebFontEntry, weight: number) => {
    if (saving) return;
    const closedAt = closes.current;
    setSaving(font.family);
    setError(null);
    const stillOpen = () => openRef.current && closes.current === closedAt;
    try {
      await loadFontPreview(props.projectId, font.family, weight);
      await api.previewFont(props.projectId, font.family, weight, true);
      await refreshLocalFonts().catch(() => undefined);
      if (stillOpen()) {
        props.onChange(font.family, weight);
        close();
      }
    } catch (failure) {
      if (stillOpen()) setError({ failure });
    } finally {
      setSaving(null);
    }
  };

  return (
    <>
      <button
        ref={trigger}
        type="button"
        className="btn btn-default btn-sm font-search-trigger"
        onClick={() => {
          setQuery('');
          setOpen(true);
        }}
      >
        {props.buttonLabel || props.value || t('font.searchGoogleFonts')}
      </button>
      <FontDialog
        open={open}
        title="Google Fonts"
        closeLabel={t('font.closeGoogleFonts')}
        backStep="google-font-search"
        touch="full"
        onClose={close}
        footer={<GoogleFontsLink />}
      >
        <div className="stack font-search">
          <input
            className="input"
            dir="auto"
            autoFocus
            aria-label={t('font.searchAria')}
            placeholder={t('font.searchPlaceholder')}
            disabled={saving !== null}
            value={query}
            onChange={(e) => setQuery(e.target.value)}
          />
          <p className="hint" role="status">
            {saving ? t('font.saving', { name: saving }) : t('font.chooseToSave')}
          </p>
          {error && (
            <p className="hint warn" role="alert">
              {knownErrorText(error.failure, t)}
            </p>
          )}
          {searching && <p className="hint">{t('font.searching')}</p>}
          {!searching && !error && results.length === 0 && <p className="hint">{t('font.noMatch')}</p>}
          <div className="font-results">
            {results.map((font) => (
              <GoogleFontRow
                key={font.family}
                projectId={props.projectId}
                font={font}
                sample={sample}
                selected={font.family === props.value}
                disabled={saving !== null}
                choose={(f, w) => void choose(f, w)}
              />
            ))}
          </div>
        </div>
      </FontDialog>
    </>
  );
}

/** The curated cover faces, the saved ones and the book's searched face, each shown in the user's words. */
export function CoverFontPicker(props: {
  value: string;
  onChange: (family: string, custom: boolean, weight: number) => void;
  fonts: (CoverFontEntry & CoverFaceRow)[];
  previewText: string;
  defaultFont: string;
  defaultLabel?: string;
  customFont?: boolean;
  customWeight?: number | null;
}) {
  const t = useT();
  const saved = useLocalFontFaces();
  const customFont = props.customFont ?? false;
  const options = coverFontOptions({
    fonts: props.fonts.map((f) => ({ ...f, ...coverFaceWords(f, t) })),
    saved,
    defaultFont: props.defaultFont,
    defaultLabel: props.defaultLabel || t('font.roleDefault'),
    savedLabel: t('font.savedFonts'),
    savedTip: t('font.savedLocally'),
    currentLabel: t('font.currentFont'),
    currentTip: t('font.thisBooksFont'),
    value: props.value,
    customFont,
    customWeight: props.customWeight,
  });
  const selected = selectedOption(options, props.value, customFont);
  const [open, setOpen] = useState(false);
  const [active, setActive] = useState(selected);
  const trigger = useRef<HTMLButtonElement>(null);
  const list = useRef<HTMLUListElement>(null);
  const sample = props.previewText.trim() || defaultSample;
  const face = (o: PickerOption) => ({ fontFamily: `"${o.family || props.defaultFont}", sans-serif`, fontWeight: o.weight });
  const lacking = useFacesLackingLetters(open, sample);
  // A curated face (or the role default's) the back end finds without some of the text's letters;
  // a saved or searched face is not one it knows.
  const lacks = (o: PickerOption) => !o.custom && lacking.has(faceKey(o.family || props.defaultFont, o.weight));
  const show = () => {
    setActive(selected);
    setOpen(true);
  };
  const close = () => {
    setOpen(false);
    trigger.current?.focus({ preventScroll: true });
  };
  const choose = (o: PickerOption) => {
    props.onChange(o.family, o.custom, o.weight);
    close();
  };
  useEffect(() => {
    if (open) list.current?.querySelector(`[data-index="${active}"]`)?.scrollIntoView({ block: 'nearest' });
  }, [open, active]);
  const onKey = (e: KeyboardEvent<HTMLUListElement>) => {
    const last = options.length - 1;
    let next: number | null = null;
    if (e.key === 'Enter' || e.key === ' ') {
      e.preventDefault();
      choose(options[active]);
      return;
    }
    if (e.key === 'ArrowDown') next = Math.min(last, active + 1);
    else if (e.key === 'ArrowUp') next = Math.max(0, active - 1);
    else if (e.key === 'Home') next = 0;
    else if (e.key === 'End') next = last;
    else if (e.key.length === 1 && !e.ctrlKey && !e.altKey && !e.metaKey) next = typeAhead(options, active, e.key);
    if (next === null) return;
    e.preventDefault();
    setActive(next);
  };
  const current = options[selected];
  return (
    <>
      <button
        ref={trigger}
        type="button"
        className="font-picker-trigger"
        aria-label={t('font.triggerAria', { name: current.label })}
        onClick={show}
        onKeyDown={(e) => {
          if (e.key !== 'ArrowDown' && e.key !== 'ArrowUp') return;
          e.preventDefault();
          show();
        }}
      >
        <span>{current.label}</span>
        <span className="font-picker-sample" style={face(current)}>
          {sample}
        </span>
      </button>
      <FontDialog
        open={open}
        title={t('font.chooseFont')}
        description={t(props.previewText.trim() ? 'font.previewingText' : 'font.typeToPreview')}
        closeLabel={t('font.closePicker')}
        backStep="font-picker"
        touch="bottom"
        onClose={close}
        footer={<GoogleFontsLink />}
      >
        <ul
          ref={list}
          className="font-options"
          role="listbox"
          tabIndex={0}
          aria-label={t('font.previews')}
          aria-activedescendant={`font-option-${active}`}
          onKeyDown={onKey}
        >
          {options.map((o, i) => (
            <Fragment key={`${o.custom ? 'c' : 'b'}:${o.family}`}>
              {o.groupLabel && o.groupLabel !== options[i - 1]?.groupLabel && (
                <li role="presentation" className="font-group hint">
                  {o.groupLabel}
                </li>
              )}
              <li
                id={`font-option-${i}`}
                data-index={i}
                role="option"
                aria-selected={i === selected}
                title={o.why || undefined}
                className={`font-option${i === active ? ' active' : ''}${i === selected ? ' selected' : ''}`}
                onMouseMove={() => setActive(i)}
                onMouseDown={(e) => e.preventDefault()}
                onClick={() => choose(o)}
              >
                <span className="hint">
                  {o.label}
                  {i === selected && <Check size={12} aria-hidden />}
                </span>
                <span className="font-picker-sample" style={face(o)}>
                  {sample}
                </span>
                {lacks(o) && (
                  <span className="font-lacks warn-text">
                    <TriangleAlert size={12} aria-hidden />
                    {t('font.lacksLetters')}
                  </span>
                )}
              </li>
            </Fragment>
          ))}
        </ul>
      </FontDialog>
    </>
  );
}

const faceKey = (family: string, weight: number) => `${weight} ${family}`;

/**
 * The curated faces that lack letters of `text`, asked of the back end while the list is open; an
 * answer for an older text or a list since closed is dropped, and a failure marks nothing.
 */
function useFacesLackingLetters(open: boolean, text: string): ReadonlySet<string> {
  const [lacking, setLacking] = useState<{ text: string; faces: ReadonlySet<string> } | null>(null);
  useEffect(() => {
    if (!open) return;
    let current = true;
    api.coverFontsLackingLetters(text).then(
      (faces) => current && setLacking({ text, faces: new Set(faces.map((f) => faceKey(f.family, f.weight))) }),
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, [open, text]);
  return lacking && lacking.text === text ? lacking.faces : noFaces;
}

const noFaces: ReadonlySet<string> = new Set();
