// The cover's picture history: every front and back picture kept, to put back
// on its panel or delete.
import { LoaderCircle, Trash2 } from 'lucide-react';
import type { CoverVersion } from '../api/commands';
import { useT } from '../i18n/language';
import { Section } from '../components/controls';
import { assetUrl } from '../lib/files';
import type { Slot } from './usePictureActions';

const versionTime = (at: string) => at.replace('T', ' ').replace('Z', '');

function CoverVersionTile(props: {
  version: CoverVersion;
  aspect: number;
  busy: boolean;
  locked: boolean;
  onRestore: () => void;
  onDelete: () => void;
}) {
  const t = useT();
  const v = props.version;
  const slot: Slot = v.slot ?? 'front';
  const slotLower = t(`cover.slotLower.${slot}`);
  const time = v.at ? versionTime(v.at) : '';
  let tip = v.current ? t('cover.onSlotNow', { slot: slotLower }) : v.how;
  if (v.width > 0) tip += ` · ${v.width}×${v.height}px`;
  if (time) tip += ` · ${time}`;
  tip += `\n${t('cover.clickToPutBack', { slot: slotLower })}`;
  const badge = v.current
    ? slot === 'back'
      ? 'cover.badgeOnBack'
      : 'cover.badgeOnFront'
    : slot === 'back'
      ? 'cover.badgeBack'
      : 'cover.badgeFront';
  return (
    <div className={`cover-version${v.current ? ' current' : ''}`} style={{ aspectRatio: String(props.aspect) }}>
      <button type="button" title={tip} disabled={v.current || props.locked || !v.path} onClick={props.onRestore}>
        {v.path ? <img src={assetUrl(v.path)} alt="" loading="lazy" /> : <span className="hint">{t('cover.fileMissing')}</span>}
        {props.busy && <LoaderCircle className="spin cover-version-spin" size={18} aria-hidden />}
        <span className="cover-version-badge">{t(badge)}</span>
        {v.width > 0 && <span className="cover-version-size">{v.width}</span>}
      </button>
      {!v.current && !props.locked && (
        <button
          type="button"
          className="cover-version-delete"
          title={t('cover.deletePicture')}
          aria-label={t('cover.deletePicture')}
          onClick={props.onDelete}
        >
          <Trash2 size={12} aria-hidden />
        </button>
      )}
    </div>
  );
}

export function CoverHistory(props: {
  versions: CoverVersion[];
  aspect: number;
  busyFile: string | null;
  locked: boolean;
  onRestore: (version: CoverVersion, slot: Slot) => void;
  onDelete: (version: CoverVersion) => void;
}) {
  const t = useT();
  const { versions, busyFile, locked } = props;
  return (
    <Section title={t('cover.historyTitle')} hint={t('cover.historyHint')}>
      {versions.length === 0 ? (
        <p className="hint">{t('cover.historyEmpty')}</p>
      ) : (
        <div className="cover-history">
          {versions.map((v) => (
            <CoverVersionTile
              key={v.file}
              version={v}
              aspect={props.aspect}
              busy={busyFile === v.file}
              locked={locked}
              onRestore={() => props.onRestore(v, v.slot ?? 'front')}
              onDelete={() => props.onDelete(v)}
            />
          ))}
        </div>
      )}
    </Section>
  );
}
