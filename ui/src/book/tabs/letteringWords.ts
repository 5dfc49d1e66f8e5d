// The cover lettering's sentences in the interface's words: each comes with a
// code and its figures, among them the text it names by its panel, role and
// first words.
import type { Figure, LayerIssue, TextRole, TypesetLettering } from '../../api/generated/records';
import type { MessageKey } from '../../i18n/en';
import { isolated, joinNames, type Translate } from '../../i18n/translate';

/** The value of each figure by name (the first, for a name given more than once). */
export function figuresByName(figures: readonly Figure[]): Record<string, string> {
  const out: Record<string, string> = {};
  for (const f of figures) if (!Object.prototype.hasOwnProperty.call(out, f.name)) out[f.name] = f.value;
  return out;
}

const roles: readonly TextRole[] = ['title', 'subtitle', 'author', 'tagline', 'badge', 'custom'];
const isRole = (value: string | undefined): value is TextRole => roles.includes(value as TextRole);

/** A role as a sentence names it: "title", "author line". */
export function roleWord(role: string | undefined, t: Translate): string | null {
  return isRole(role) ? t(`coverText.namedRole.${role}`) : null;
}

const slots = {
  front: ['coverText.named.front', 'coverText.namedLower.front'],
  back: ['coverText.named.back', 'coverText.namedLower.back'],
  spine: ['coverText.named.spine', 'coverText.namedLower.spine'],
} as const satisfies Record<string, readonly [MessageKey, MessageKey]>;

/**
 * The text a sentence names by the figures "slot", "role" and "words" (with `prefix`: "otherSlot"
 * and so on), starting a sentence or, `within` one, as its later words name it; null when the
 * figures name none the interface knows.
 */
function layerName(f: Record<string, string>, prefix: '' | 'other', within: boolean, t: Translate): string | null {
  const at = (name: string) => f[prefix ? `${prefix}${name[0].toUpperCase()}${name.slice(1)}` : name];
  const slot = at('slot');
  const role = at('role');
  const words = at('words') ?? '';
  if (slot === '') {
    if (role === 'subtitle' || role === 'author') return t(`coverText.namedAlone.${role}`);
    return null;
  }
  if (slot !== 'front' && slot !== 'back' && slot !== 'spine') return null;
  const said = roleWord(role, t);
  if (said === null) return null;
  const name = t(slots[slot][within ? 1 : 0], { role: said });
  return words === '' ? name : t('coverText.namedWords', { name, words: isolated(words) });
}

/** The sentences by code: those that name a text take it as {name}, and a second one as {other}. */
const issueKeys: Readonly<Record<string, MessageKey>> = {
  'lettering-shrunk': 'coverText.issue.shrunk',
  'lettering-spine-small': 'coverText.issue.spineSmall',
  'lettering-moved-from-fold': 'coverText.issue.movedFromFold',
  'lettering-moved-inside': 'coverText.issue.movedInside',
  'lettering-over-barcode': 'coverText.issue.overBarcode',
  'lettering-over-samples': 'coverText.issue.overSamples',
  'lettering-overlap': 'coverText.issue.overlap',
  'lettering-set-smaller': 'coverText.issue.setSmaller',
  'lettering-taller-than-box': 'coverText.issue.tallerThanBox',
  'lettering-too-long': 'coverText.issue.tooLong',
  'cover-title-too-long': 'coverText.issue.titleTooLong',
  'lettering-many-lines': 'coverText.issue.manyLines',
  'cover-title-many-lines': 'coverText.issue.titleManyLines',
  'lettering-no-room': 'coverText.issue.noRoom',
  'lettering-left-off': 'coverText.issue.leftOff',
  'lettering-spine-too-thin': 'coverText.issue.spineTooThin',
  'font-not-downloaded': 'coverText.issue.notDownloaded',
  'font-listed-as': 'coverText.issue.listedAs',
  'font-not-curated': 'coverText.issue.notCurated',
  'font-missing-letters': 'coverText.issue.missingLetters',
  'lettering-letter-by-letter': 'coverText.issue.letterByLetter',
};

/** What the lettering says of a text, in the interface's words; null for a code or a text it does not know. */
export function letteringWords(code: string, figures: readonly Figure[], t: Translate): string | null {
  const f = figuresByName(figures);
  let key: MessageKey | undefined = Object.prototype.hasOwnProperty.call(issueKeys, code) ? issueKeys[code] : undefined;
  // Left off a panel that a cover of the front alone does not have.
  if (code === 'lettering-no-panel')
    key = f.slot === 'back' ? 'coverText.issue.noBack' : f.slot === 'spine' ? 'coverText.issue.noSpine' : undefined;
  if (!key) return null;
  const params: Record<string, string> = { ...f };
  if ('slot' in f) {
    const name = layerName(f, '', false, t);
    if (name === null) return null;
    params.name = name;
  }
  if ('otherSlot' in f) {
    const other = layerName(f, 'other', true, t);
    if (other === null) return null;
    params.other = other;
  }
  if (code === 'font-missing-letters') {
    const role = roleWord(f.role, t);
    if (role === null) return null;
    params.role = role;
    // Each letter apart: run together, Arabic letters join into what reads as a word.
    params.letters = joinNames([...(f.letters ?? '')].map(isolated), t);
  }
  return t(key, params);
}

/** A layer's issue in the interface's words, else the back end's English sentence as it is. */
export function layerIssueWords(issue: Pick<LayerIssue, 'message' | 'code' | 'figures'>, t: Translate): string {
  return (issue.code ? letteringWords(issue.code, issue.figures ?? [], t) : null) ?? issue.message;
}

/**
 * The texts the lettering's face has no letters for (they would print without them), each said once
 * in the words the Cover tab warns with; none when the lettering is not typeset.
 */
export function missingLetterLines(lettering: Pick<TypesetLettering, 'layers'> | null | undefined, t: Translate): string[] {
  const issues = (lettering?.layers ?? []).flatMap((l) => l.issues).filter((i) => i.code === 'font-missing-letters');
  return [...new Set(issues.map((i) => layerIssueWords(i, t)))];
}

/**
 * The lettering's warnings in order, each in the interface's words by the layer issue that says it
 * (the back end lists each sentence once), else as the back end's English sentence.
 */
export function letteringWarningLines(lettering: Pick<TypesetLettering, 'warnings' | 'layers'>, t: Translate): string[] {
  const issues = lettering.layers.flatMap((l) => l.issues);
  return lettering.warnings.map((sentence) => {
    const issue = issues.find((i) => i.message === sentence);
    return issue ? layerIssueWords(issue, t) : sentence;
  });
}
