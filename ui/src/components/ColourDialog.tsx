// The colour picker opened by ColourField: every change is reported at once.
import { useRef, useState } from 'react';
import { HexColorPicker } from 'react-colorful';
import { useT } from '../i18n/language';
import { parseHexColour } from '../lib/format';
import { useBackStep } from './backStack';
import { useModal } from './modal';

export const fixedSwatches = ['#000000', '#ffffff', '#1f1f23', '#7c2d12', '#b45309', '#14532d', '#1e3a8a', '#581c87'];

export function ColourDialog(props: { value: string; onChange: (value: string) => void; onClose: () => void }) {
  const t = useT();
  const [edit, setEdit] = useState<string | null>(null);
  const panel = useRef<HTMLDivElement>(null);
  useBackStep('colour', props.onClose);
  useModal(true, panel, props.onClose);
  return (
    <div className="dialog-layer">
      <button type="button" className="sheet-backdrop" aria-label={t('common.close')} tabIndex={-1} onClick={props.onClose} />
      <div
        ref={panel}
        tabIndex={-1}
        className="dialog-panel colour-dialog"
        role="dialog"
        aria-modal="true"
        aria-label={t('common.pickColour')}
      >
        <HexColorPicker color={props.value} onChange={(c) => props.onChange(c.toLowerCase())} />
        <div className="colour-row">
          <span className="swatch" style={{ background: props.value }} />
          <input
            className="input colour-text"
            value={edit ?? props.value}
            onChange={(e) => {
              setEdit(e.target.value);
              const colour = parseHexColour(e.target.value);
              if (colour) props.onChange(colour);
            }}
            onBlur={() => setEdit(null)}
          />
          <button type="button" className="btn btn-primary btn-sm" onClick={props.onClose}>
            {t('common.done')}
          </button>
        </div>
        <div className="swatches">
          {fixedSwatches.map((s) => (
            <button
              key={s}
              type="button"
              aria-label={s}
              className={`swatch${s.toLowerCase() === props.value.toLowerCase() ? ' ringed' : ''}`}
              style={{ background: s }}
              onClick={() => props.onChange(s)}
            />
          ))}
        </div>
      </div>
    </div>
  );
}
