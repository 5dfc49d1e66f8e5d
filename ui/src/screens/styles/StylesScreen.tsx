// The styles library: the looks every book can pick, as cards, with an editor
// sheet, two-click delete and the shipped styles put back on request.
import { useEffect, useState } from 'react';
import { ArrowLeft, Check, Palette, Pencil, Trash2 } from 'lucide-react';
import { api, errorText } from '../../api/client';
import type { Style } from '../../api/commands';
import { Button, EmptyState, FieldRow, Notice, Section, Segmented, Stack, TextArea, TextInput } from '../../components/controls';
import { Sheet } from '../../components/overlays';
import { useToast } from '../../components/toast';
import { keyFor } from '../../i18n/translate';
import { useT } from '../../i18n/language';
import { editorKinds, kindTitleKey, lookLength, nameMissing, newStyle } from './stylesLogic';

export default function StylesScreen(props: { onClose: () => void }) {
  const t = useT();
  const toast = useToast();
  const [styles, setStyles] = useState<Style[]>([]);
  const [editing, setEditing] = useState<Style | null>(null);
  const [saving, setSaving] = useState(false);
  const [armedDelete, setArmedDelete] = useState<string | null>(null);

  useEffect(() => {
    api.listStyles().then(setStyles, (e) => toast.error(errorText(e)));
  }, [toast]);

  const save = async () => {
    if (!editing) return;
    if (nameMissing(editing)) {
      toast.error(t('styles.nameMissing'));
      return;
    }
    setSaving(true);
    try {
      setStyles(await api.upsertStyle(editing));
      setEditing(null);
      toast.ok(t(editing.id !== '' ? 'styles.updated' : 'styles.added', { name: editing.name }));
    } catch (e) {
      toast.error(errorText(e));
    } finally {
      setSaving(false);
    }
  };
  const remove = async (style: Style) => {
    try {
      setStyles(await api.deleteStyle(style.id));
      setArmedDelete(null);
      toast.ok(t('styles.deleted', { name: style.name }));
    } catch (e) {
      toast.error(errorText(e));
    }
  };
  const restore = async () => {
    try {
      setStyles(await api.restoreBuiltinStyles());
      toast.ok(t('styles.restored'));
    } catch (e) {
      toast.error(errorText(e));
    }
  };
  const startNew = () => setEditing(newStyle());

  return (
    <div className="screen styles-screen">
      <header className="screen-header">
        <Button variant="ghost" title={t('common.back')} ariaLabel={t('common.back')} onClick={props.onClose}>
          <ArrowLeft size={16} className="flip-rtl" aria-hidden />
        </Button>
        <h1 className="screen-title grow">{t('styles.title')}</h1>
        <Button variant="ghost" title={t('styles.restoreTitle')} onClick={() => void restore()}>
          {t('styles.restore')}
        </Button>
        <Button variant="primary" onClick={startNew}>
          {t('styles.new')}
        </Button>
      </header>
      <div className="stack">
        <p className="hint">{t('styles.blurb')}</p>
        {styles.length === 0 ? (
          <Section>
            <EmptyState
              icon={<Palette size={28} />}
              title={t('styles.emptyTitle')}
              hint={t('styles.emptyHint')}
              action={
                <Button variant="primary" onClick={startNew}>
                  {t('styles.new')}
                </Button>
              }
            />
          </Section>
        ) : (
          <ul className="style-grid">
            {styles.map((style) => (
              <StyleCard
                key={style.id}
                style={style}
                armed={armedDelete === style.id}
                onEdit={() => setEditing({ ...style })}
                onDelete={() => (armedDelete === style.id ? void remove(style) : setArmedDelete(style.id))}
              />
            ))}
          </ul>
        )}
      </div>
      <StyleEditor style={editing} saving={saving} onChange={setEditing} onSave={() => void save()} onClose={() => setEditing(null)} />
    </div>
  );
}

function StyleCard(props: { style: Style; armed: boolean; onEdit: () => void; onDelete: () => void }) {
  const t = useT();
  const { style } = props;
  return (
    <li className="card style-card" data-style-id={style.id}>
      <div className="row nowrap">
        <strong className="grow ellipsis" dir="auto" title={style.name}>
          {style.name}
        </strong>
        <button type="button" className="icon-btn" title={t('styles.edit')} aria-label={t('styles.edit')} onClick={props.onEdit}>
          <Pencil size={15} aria-hidden />
        </button>
        {props.armed ? (
          <button
            type="button"
            className="icon-btn icon-btn-danger"
            title={t('styles.confirmDelete')}
            aria-label={t('styles.confirmDelete')}
            onClick={props.onDelete}
          >
            <Check size={15} aria-hidden />
          </button>
        ) : (
          <button type="button" className="icon-btn" title={t('common.delete')} aria-label={t('common.delete')} onClick={props.onDelete}>
            <Trash2 size={15} aria-hidden />
          </button>
        )}
      </div>
      <div className="row">
        <span className={`badge kind-${style.artMode}`}>{t(keyFor('artMode.', style.artMode))}</span>
        {style.builtin && <span className="badge badge-neutral">{t('styles.builtinBadge')}</span>}
      </div>
      <p className={`style-look${style.prompt === '' ? ' hint' : ''}`} dir="auto">
        {style.prompt === '' ? t('styles.noText') : style.prompt}
      </p>
    </li>
  );
}

function StyleEditor(props: {
  style: Style | null;
  saving: boolean;
  onChange: (style: Style) => void;
  onSave: () => void;
  onClose: () => void;
}) {
  const t = useT();
  // The sheet keeps drawing the last record while it closes.
  const [shown, setShown] = useState<Style | null>(props.style);
  if (props.style && props.style !== shown) setShown(props.style);
  const style = props.style ?? shown;
  const stored = style !== null && style.id !== '';
  const patch = (change: Partial<Style>) => props.style && props.onChange({ ...props.style, ...change });
  return (
    <Sheet
      open={props.style !== null}
      title={stored ? t('styles.editTitle') : t('styles.new')}
      description={t('styles.sheetDescription')}
      onClose={props.onClose}
      footer={
        <>
          <Button variant="ghost" onClick={props.onClose}>
            {t('common.cancel')}
          </Button>
          <Button variant="primary" busy={props.saving} onClick={props.onSave}>
            {stored ? t('styles.saveChanges') : t('styles.add')}
          </Button>
        </>
      }
    >
      {style && (
        <Stack>
          <FieldRow label={t('styles.name')} wide>
            <TextInput
              value={style.name}
              placeholder={t('styles.namePlaceholder')}
              ariaLabel={t('styles.name')}
              commitOnBlur={false}
              onChange={(name) => patch({ name })}
            />
          </FieldRow>
          <FieldRow label={t('styles.kind')} hint={t('styles.kindHint')} wide>
            <Segmented
              value={style.artMode}
              options={editorKinds.map((kind) => ({ value: kind, label: t(`artMode.${kind}`), title: t(kindTitleKey[kind]) }))}
              onChange={(artMode) => patch({ artMode })}
            />
          </FieldRow>
          <div className="stack-tight">
            <div className="row">
              <span className="grow">{t('styles.look')}</span>
              <span className="hint num">{t('styles.chars', { count: lookLength(style.prompt) })}</span>
            </div>
            <TextArea
              value={style.prompt}
              rows={12}
              placeholder={t('styles.lookPlaceholder')}
              ariaLabel={t('styles.look')}
              onChange={(prompt) => patch({ prompt })}
            />
          </div>
          {style.builtin && <Notice>{t('styles.builtinNotice')}</Notice>}
        </Stack>
      )}
    </Sheet>
  );
}
