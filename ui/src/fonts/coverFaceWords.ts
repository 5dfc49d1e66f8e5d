// The curated cover faces' group, use and description in the interface's words. The back end
// sends them in English; each is said by its key where it is still the text the catalogue knows,
// and shows as it came where the back end words it otherwise.
import type { MessageKey } from '../i18n/en';
import { translateIn, type Translate } from '../i18n/translate';

export interface CoverFaceRow {
  family: string;
  group?: string;
  groupLabel?: string;
  useFor?: string;
  why?: string;
  isCompanion?: boolean;
}

function said(key: string, english: string | undefined, t: Translate): string {
  if (!english) return '';
  return translateIn('en', key) === english ? t(key as MessageKey) : english;
}

export function coverFaceWords(row: CoverFaceRow, t: Translate): { groupLabel: string; useFor: string; why: string } {
  if (row.isCompanion) {
    return {
      groupLabel: said('coverFace.group.smallLines', row.groupLabel, t),
      useFor: said('coverFace.companion.use', row.useFor, t),
      why: said('coverFace.companion.why', row.why, t),
    };
  }
  return {
    groupLabel: said(`coverFace.group.${row.group ?? ''}`, row.groupLabel, t),
    useFor: said(`coverFace.use.${row.family}`, row.useFor, t),
    why: said(`coverFace.why.${row.family}`, row.why, t),
  };
}
