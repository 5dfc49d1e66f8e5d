// One short line saying what changed between two versions of a book document.

export const maxLines = 40;
const ignoredKeys = new Set(['updatedAt', 'metrics', 'monoTracedWith', 'monoColourScreened', 'verified']);
const shortLength = 70;

type Json = unknown;
/** Any JSON object; a book document's pages are compared by id first. */
type Doc = object & { pages?: readonly { id?: string; name?: string }[] };

const isPlainObject = (v: Json): v is Record<string, Json> => typeof v === 'object' && v !== null && !Array.isArray(v);

function shortForm(value: Json): string {
  if (typeof value === 'string') {
    const points = [...value];
    const cut = points.length > shortLength;
    return JSON.stringify(points.slice(0, shortLength).join('')) + (cut ? '…' : '');
  }
  if (value === null || value === undefined) return 'null';
  const text = JSON.stringify(value);
  return text.length > shortLength ? text.slice(0, shortLength) + '…' : text;
}

function compare(a: Json, b: Json, path: string, lines: string[]): void {
  if (lines.length >= maxLines) return;
  const dot = path.lastIndexOf('.');
  const key = dot < 0 ? path : path.slice(dot + 1);
  if (ignoredKeys.has(key) || a === b || JSON.stringify(a ?? null) === JSON.stringify(b ?? null)) return;
  if (isPlainObject(a) && isPlainObject(b)) {
    const keys = [...Object.keys(a), ...Object.keys(b).filter((k) => !(k in a))];
    for (const k of keys) compare(a[k] ?? null, b[k] ?? null, path ? `${path}.${k}` : k, lines);
    return;
  }
  if (Array.isArray(a) && Array.isArray(b)) {
    if (a.length !== b.length) {
      lines.push(`${path}: ${a.length} → ${b.length} items`);
      return;
    }
    a.forEach((item, i) => {
      const other = b[i];
      const name = isPlainObject(other) && typeof other.name === 'string' ? ` ${other.name}` : '';
      compare(item, other, `${path}[${i + 1}]${name}`, lines);
    });
    return;
  }
  lines.push(`${path}: ${shortForm(a)} → ${shortForm(b)}`);
}

function reduced(doc: Doc, keepPages: boolean): Record<string, Json> {
  const copy: Record<string, Json> = {};
  for (const [k, v] of Object.entries(doc)) if (k !== 'trash' && k !== 'pages') copy[k] = v;
  copy.pages = keepPages ? (doc.pages ?? []) : [];
  return copy;
}

/** What changed between two versions of a book document, a line each. */
function changeLines(before: Doc, after: Doc): string[] {
  const lines: string[] = [];
  const beforePages = before.pages ?? [];
  const afterPages = after.pages ?? [];
  const beforeIds = new Set(beforePages.map((p) => p.id));
  const afterIds = new Set(afterPages.map((p) => p.id));
  for (const p of beforePages) if (!afterIds.has(p.id)) lines.push(`removed "${p.name ?? ''}"`);
  for (const p of afterPages) if (!beforeIds.has(p.id)) lines.push(`added "${p.name ?? ''}"`);
  const sameCount = beforePages.length === afterPages.length;
  if (lines.length === 0 && sameCount && beforePages.some((p, i) => p.id !== afterPages[i].id)) {
    lines.push('reordered pages');
  }
  const keepPages = lines.length === 0 && sameCount;
  compare(reduced(before, keepPages), reduced(after, keepPages), '', lines);
  return lines;
}

/** The first line and how many more; several pages removed (or added) are one line, "removed 3 pages". */
function oneLine(lines: string[]): string | null {
  const kept = [...lines];
  for (const kind of ['removed', 'added']) {
    const named = kept.filter((line) => line.startsWith(`${kind} "`));
    if (named.length < 2) continue;
    kept[kept.indexOf(named[0])] = `${kind} ${named.length} pages`;
    for (const line of named.slice(1)) kept.splice(kept.indexOf(line), 1);
  }
  if (kept.length === 0) return null;
  const more = kept.length - 1;
  return more > 0 ? `${kept[0]} (+${more} more)` : kept[0];
}

export function summarizeChange(before: Doc, after: Doc): string | null {
  return oneLine(changeLines(before, after));
}

/** One line for the steps of one action, in the order they were made (a bulk remove: "removed 3 pages"). */
export function summarizeSteps(steps: readonly { before: Doc; after: Doc }[]): string | null {
  return oneLine(steps.flatMap((step) => changeLines(step.before, step.after)));
}
