// The Style tab: the look every page prompt carries (a library preset or this
// book's own), the art mode, the avoid list, the lettering prompt, the shared
// page-title style, and the ChatGPT project address.
import { useEffect, useState } from 'react';
import { api, errorText, platformInfo } from '../../api/client';
import type { Style } from '../../api/commands';
import { useT } from '../../i18n/language';
import { keyFor } from '../../i18n/translate';
import { useToast } from '../../components/toast';
import {
  Button,
  ColourField,
  FieldRow,
  Notice,
  NumberInput,
  Section,
  Segmented,
  Select,
  Switch,
  TextArea,
  TextInput,
} from '../../components/controls';
import { GoogleFontSearch } from '../../fonts/FontPickers';
import { bounds, type StyleSpec, type TextStyle } from '../../api/generated/records';
import { pagesOf } from '../../preview/model';
import type { BookDocumentStore } from '../store';
import { defaultPageTitleStyle, lookEdited, presetOptions, projectAddressStatus } from './styleLogic';
import './styleTab.css';

const patchStyle = (store: BookDocumentStore, change: (s: StyleSpec) => void) => store.patch((d) => change(d.style));

export function PageTitleStyleEditor({ store }: { store: BookDocumentStore }) {
  const t = useT();
  const book = store.project!;
  const entry = (book.textStyles ?? []).find((s) => s.id === 'page-title');
  const update = (change: (s: TextStyle) => void) =>
    store.patch((d) => {
      const found = (d.textStyles ?? []).find((s) => s.id === 'page-title');
      if (found) change(found);
    });
  const previewText = pagesOf(book).find((p) => String(p.title ?? '').trim())?.title;
  return (
    <Section title={t('font.pageTitleStyle')} hint={t('font.pageTitleHint')}>
      {!entry ? (
        <Button size="sm" onClick={() => store.patch((d) => void (d.textStyles ?? (d.textStyles = [])).push({ ...defaultPageTitleStyle }))}>
          {t('font.setUpTitles')}
        </Button>
      ) : (
        <div className="stack">
          <GoogleFontSearch
            projectId={book.id}
            value={entry.family}
            previewText={String(previewText ?? book.name)}
            onChange={(family, weight) =>
              update((s) => {
                s.family = family;
                s.weight = weight;
              })
            }
          />
          <FieldRow label={t('font.weight')}>
            <NumberInput
              value={entry.weight}
              min={bounds.TextStyle.weight.min}
              max={bounds.TextStyle.weight.max}
              integer
              ariaLabel={t('font.weight')}
              onChange={(v) => v !== null && update((s) => void (s.weight = v))}
            />
          </FieldRow>
          <FieldRow label={t('font.size')}>
            <NumberInput
              value={entry.sizePt}
              min={6}
              max={200}
              suffix="pt"
              ariaLabel={t('font.size')}
              onChange={(v) => v !== null && update((s) => void (s.sizePt = v))}
            />
          </FieldRow>
          <FieldRow label={t('font.spaceBelow')}>
            <NumberInput
              value={entry.spaceBelowIn ?? 0.3}
              min={bounds.TextStyle.spaceBelowIn.min}
              max={bounds.TextStyle.spaceBelowIn.max}
              suffix="in"
              ariaLabel={t('font.spaceBelow')}
              onChange={(v) => v !== null && update((s) => void (s.spaceBelowIn = v))}
            />
          </FieldRow>
          <FieldRow label={t('coverText.colour')}>
            <ColourField value={entry.color || '#000000'} onChange={(c) => update((s) => void (s.color = c ?? '#000000'))} />
          </FieldRow>
          <FieldRow label={t('coverText.align')}>
            <Select
              value={entry.align}
              options={[
                { value: 'left', label: t('font.left') },
                { value: 'center', label: t('font.centre') },
                { value: 'right', label: t('font.right') },
              ]}
              onChange={(a) => update((s) => void (s.align = a))}
            />
          </FieldRow>
          <FieldRow label={t('font.caps')}>
            <Switch checked={entry.uppercase} label={t('font.caps')} onChange={(on) => update((s) => void (s.uppercase = on))} />
          </FieldRow>
          <p className="hint">{t('font.spaceNote')}</p>
          {entry.family === 'Rampart One' && <p className="hint">{t('font.rampartNote')}</p>}
        </div>
      )}
    </Section>
  );
}

export function StylePanel({ store, onManage }: { store: BookDocumentStore; onManage?: () => void }) {
  const t = useT();
  const toast = useToast();
  const [styles, setStyles] = useState<Style[]>([]);
  useEffect(() => {
    let current = true;
    api.listStyles().then(
      (list) => current && setStyles(list),
      (error) => current && toast.error(errorText(error)),
    );
    return () => {
      current = false;
    };
  }, [toast]);
  const book = store.project!;
  const style = book.style;
  const artMode = book.artMode;
  const options = presetOptions(styles).map((o) => ({
    value: o.value,
    label: o.value === 'custom' ? t('style.custom') : o.name,
    group: o.group ? t(`style.group.${o.group}`) : undefined,
  }));
  const preset = style.preset ?? null;
  const choose = (value: string) =>
    store.patch((d) => {
      const s = d.style;
      if (value === 'custom') {
        s.preset = null;
        return;
      }
      const picked = styles.find((x) => x.id === value);
      if (!picked) return;
      s.preset = picked.id;
      s.prompt = picked.prompt;
      d.artMode = picked.artMode;
    });
  const extraShown = (style.extra ?? '').trim() !== '';
  return (
    <div className="style-panel stack">
      <div className="style-columns">
        <div className="stack">
          <strong>{t('style.heading')}</strong>
          <Select value={preset ?? 'custom'} ariaLabel={t('style.heading')} options={options} onChange={choose} />
          {preset === null ? (
            <Segmented
              value={artMode}
              options={[
                { value: 'line-art', label: t('artMode.line-art'), title: t('style.modeLineArtTitle') },
                { value: 'monochrome', label: t('artMode.monochrome'), title: t('style.modeMonochromeTitle') },
                { value: 'grayscale', label: t('artMode.grayscale'), title: t('style.modeGrayscaleTitle') },
              ]}
              onChange={(mode) => store.patch((d) => void (d.artMode = mode))}
            />
          ) : (
            <p className="hint">
              {t(keyFor('artMode.', artMode))}
              {lookEdited(styles, preset, style.prompt) && ` · ${t('style.lookEdited')}`}
            </p>
          )}
          <button type="button" className="link" onClick={onManage}>
            {t('style.manage')}
          </button>
        </div>
        <FieldRow label={t('style.look')} hint={t('style.lookHint')} wide>
          <TextArea
            value={style.prompt ?? ''}
            rows={5}
            ariaLabel={t('style.look')}
            placeholder={t('style.lookPlaceholder')}
            onChange={(v) => patchStyle(store, (s) => void (s.prompt = v))}
          />
        </FieldRow>
        <FieldRow label={t('style.avoid')} hint={t('style.avoidHint')} wide>
          <TextArea
            value={style.avoid ?? ''}
            rows={5}
            ariaLabel={t('style.avoid')}
            placeholder={t('style.avoidPlaceholder')}
            onChange={(v) => patchStyle(store, (s) => void (s.avoid = v))}
          />
        </FieldRow>
      </div>
      <FieldRow label={t('style.lettering')} hint={t('style.letteringHint')} wide>
        <TextArea
          value={style.typography ?? ''}
          rows={3}
          ariaLabel={t('style.lettering')}
          placeholder={t('style.letteringPlaceholder')}
          onChange={(v) => patchStyle(store, (s) => void (s.typography = v))}
        />
      </FieldRow>
      <PageTitleStyleEditor store={store} />
      {extraShown && (
        <FieldRow label={t('style.extra')} hint={t('style.extraHint')} wide>
          <TextArea
            value={style.extra ?? ''}
            rows={2}
            ariaLabel={t('style.extra')}
            onChange={(v) => patchStyle(store, (s) => void (s.extra = v))}
          />
        </FieldRow>
      )}
      {!(style.prompt ?? '').trim() && <Notice kind="warn">{t('style.noLook')}</Notice>}
    </div>
  );
}

export default function StyleTab({ store, onManageStyles }: { store: BookDocumentStore; onManageStyles?: () => void }) {
  const t = useT();
  const book = store.project;
  if (!book) return null;
  const address = String(book.chatProject ?? '');
  const status = projectAddressStatus(address);
  return (
    <div className="style-tab stack">
      <Section title={t('style.heading')} hint={t('style.intro')}>
        <StylePanel store={store} onManage={onManageStyles} />
      </Section>
      {platformInfo().browser && (
        <Section title={t('style.chatProject')} hint={t('style.chatProjectHint')}>
          <FieldRow label={t('style.projectAddress')} hint={t('style.projectAddressHint')} wide>
            <TextInput
              value={address}
              ariaLabel={t('style.projectAddress')}
              placeholder="https://chatgpt.com/g/g-p-…/project"
              onChange={(v) => store.patch((d) => void (d.chatProject = v))}
            />
          </FieldRow>
          <p className={`hint${status === 'unrecognised' ? ' warn' : ''}`}>
            {t(
              status === 'empty' ? 'style.projectEmpty' : status === 'recognised' ? 'style.projectRecognised' : 'style.projectUnrecognised',
            )}
          </p>
        </Section>
      )}
    </div>
  );
}
