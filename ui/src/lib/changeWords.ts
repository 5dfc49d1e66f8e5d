// The undo and redo labels in words. The store keeps one summary line per edit
// ('listing.categories: 0 → 1 items', 'pages[2] Fox.prompt: "" → "owl"');
// the buttons name the change the way the user made it ("categories changed").
import { isolated, type Translate } from '../i18n/translate';

// Parts of a path that only group settings and say nothing to the user.
const groupingKeys = new Set(['pdf', 'export', 'listing', 'cover', 'ebook', 'options']);

/** "blankPageBetween" → "blank page between". */
function words(key: string): string {
  return key
    .replace(/([a-z0-9])([A-Z])/g, '$1 $2')
    .replace(/[_-]+/g, ' ')
    .toLowerCase()
    .trim();
}

/** The field a summary path names: its last part, with the page's name when it is inside a page. */
function fieldOf(path: string, t: Translate): string {
  const page = /^pages\[\d+\](?: ([^.]*))?\.(.+)$/.exec(path);
  if (page) {
    const field = fieldOf(page[2], t);
    return page[1] ? t('change.ofPage', { field, name: isolated(page[1]) }) : field;
  }
  const parts = path
    .split('.')
    .map((p) => p.replace(/\[\d+\].*$/, ''))
    .filter((p) => p !== '');
  const meaningful = parts.filter((p) => !groupingKeys.has(p));
  return words(meaningful.at(-1) ?? parts.at(-1) ?? path);
}

/** One summary line of the store in words, or the line itself when it has no known form. */
export function changeInWords(line: string, t: Translate): string {
  const more = /^(.*) \(\+(\d+) more\)$/.exec(line);
  if (more) return t('change.andMore', { change: changeInWords(more[1], t), count: Number(more[2]) });
  const counted = /^(removed|added) (\d+) pages$/.exec(line);
  if (counted) return t(counted[1] === 'removed' ? 'change.removedPages' : 'change.addedPages', { count: Number(counted[2]) });
  const named = /^(removed|added) "(.*)"$/.exec(line);
  if (named) return t(named[1] === 'removed' ? 'change.removed' : 'change.added', { name: isolated(named[2]) });
  if (line === 'reordered pages') return t('change.reordered');
  const colon = line.indexOf(': ');
  if (colon <= 0) return line;
  return t('change.field', { field: fieldOf(line.slice(0, colon), t) });
}
