// What the assistant's steps say, in the interface's words: the notes while it
// works, the changes it made (the book's fields by their names, not their
// paths) and the refusal of a name with control or direction characters. The back end words
// them in English for the model; a sentence of no known form shows as it came.
import type { MessageKey } from '../../i18n/en';
import { isolated, type Translate } from '../../i18n/translate';

// A name as the back end sets it in its sentences, between FSI and PDI.
const name = '\u2068([^\u2069]*)\u2069';
const sentence = (form: string) => new RegExp(`^${form}$`);

const notes: [RegExp, (m: RegExpExecArray, t: Translate) => string][] = [
  [
    sentence(`Drawing ${name} \\((\\d+) of (\\d+)\\)`),
    (m, t) => t('assistant.note.drawing', { name: isolated(m[1]), at: m[2], total: m[3] }),
  ],
  [sentence('Drawing the front cover'), (_, t) => t('assistant.note.drawingFront')],
  [sentence('Drawing the back cover'), (_, t) => t('assistant.note.drawingBack')],
  [sentence(`Refining ${name}`), (m, t) => t('assistant.note.refining', { name: isolated(m[1]) })],
  [sentence(`Reading ${name}`), (m, t) => t('assistant.note.reading', { name: isolated(m[1]) })],
  [sentence(`Looking at ${name}`), (m, t) => t('assistant.note.looking', { name: isolated(m[1]) })],
  [sentence('Looking at (\\d+) pages'), (m, t) => t('assistant.note.lookingPages', { count: Number(m[1]) })],
];

/** A live note of the assistant ("Drawing ⁨Owl⁩ (1 of 3)") in the interface's words. */
export function noteWords(note: string, t: Translate): string {
  for (const [form, words] of notes) {
    const m = form.exec(note);
    if (m) return words(m, t);
  }
  return note;
}

// The fields of the book by the labels the interface gives them, else by the group they are in.
const bookFields: Readonly<Record<string, MessageKey>> = {
  name: 'layout.title',
  subtitle: 'assistant.field.subtitle',
  author: 'layout.author',
  authorId: 'layout.author',
  paper: 'layout.interiorPaper',
  trim: 'layout.trimSize',
  artMode: 'assistant.field.artMode',
  inkDarkness: 'layout.darkness',
  pageCountOverride: 'layout.assumedPageCount',
  pages: 'assistant.field.pages',
  'pdf.blankPageBetween': 'layout.blankBetween',
  'pdf.blankAfterLast': 'layout.blankAfterLast',
  'pdf.padToEven': 'layout.padToEven',
  'pdf.grayscaleInterior': 'layout.grayscaleInterior',
  'pdf.background': 'layout.background',
  'pdf.marginIn': 'layout.bindingMargin',
  'pdf.alternateGutter': 'layout.alternateGutter',
  'pdf.trimWhitespace': 'layout.trimWhitespace',
  pdf: 'assistant.field.interior',
  style: 'book.tab.styles',
  textStyles: 'assistant.field.textStyles',
  border: 'book.tab.border',
  mono: 'book.tab.mono',
  cover: 'book.tab.cover',
  export: 'assistant.field.export',
  'listing.description': 'export.description',
  'listing.keywords': 'export.keywords',
  'listing.categories': 'export.categories',
  listing: 'assistant.field.listing',
  publishing: 'assistant.field.publishing',
};
const pageFields: Readonly<Record<string, MessageKey>> = {
  name: 'assistant.field.pageName',
  prompt: 'lightbox.prompt',
  status: 'assistant.field.status',
  hasText: 'assistant.field.hasText',
};

// A path of the book's fields: "pdf.blankPageBetween", "pages[2] ⁨Fox⁩.prompt", "listing.keywords[3]".
const step = `[A-Za-z]+(?:\\[\\d+\\](?: ${name})?)?`;
const pathForm = new RegExp(`^(${step}(?:\\.${step})*): (.*)$`);
const pagePath = new RegExp(`^pages\\[\\d+\\](?: ${name})?\\.([A-Za-z]+)`);

function fieldWords(path: string, t: Translate): string {
  const page = pagePath.exec(path);
  if (page) {
    const field = t(pageFields[page[2]] ?? 'assistant.field.pageSetting');
    return page[1] === undefined ? field : t('change.ofPage', { field, name: isolated(page[1]) });
  }
  const keys = path.split('.').map((part) => part.replace(/\[.*$/, ''));
  const key = bookFields[keys.slice(0, 2).join('.')] ?? bookFields[keys[0]];
  return t(key ?? 'assistant.field.setting');
}

/** A value as a change line shows it: yes, no, none and empty in words, a text or a figure as it is. */
function valueWords(value: string, t: Translate): string {
  if (value === 'true') return t('assistant.value.on');
  if (value === 'false') return t('assistant.value.off');
  if (value === 'null') return t('assistant.value.none');
  if (value === '') return t('assistant.value.empty');
  return value;
}

/** Where " → " parts a change's values: the first one outside a name. */
function arrowAt(text: string): number {
  let depth = 0;
  for (let i = 0; i < text.length; i++) {
    if (text[i] === '\u2068') depth++;
    else if (text[i] === '\u2069') depth = Math.max(0, depth - 1);
    else if (depth === 0 && text.startsWith(' → ', i)) return i;
  }
  return -1;
}

/** One line of what a turn changed ("drew ⁨Owl⁩", "pdf.padToEven: false → true") in the interface's words. */
export function changeLineWords(line: string, t: Translate): string {
  let m = sentence(`drew ${name}`).exec(line);
  if (m) return t('assistant.said.drew', { name: isolated(m[1]) });
  m = sentence(`kept a new drawing of ${name} among its versions`).exec(line);
  if (m) return t('assistant.said.kept', { name: isolated(m[1]) });
  if (line === 'drew the front cover') return t('assistant.said.drewFront');
  if (line === 'drew the back cover') return t('assistant.said.drewBack');
  m = /^refined (.*?): (.*)$/s.exec(line);
  if (m) return t('assistant.said.refined', { name: isolated(m[1]), instruction: isolated(m[2]) });
  m = pathForm.exec(line);
  if (!m) return line;
  const field = fieldWords(m[1], t);
  const items = /^(\d+) → (\d+) items$/.exec(m[m.length - 1]);
  if (items) return t('assistant.said.items', { field, before: items[1], after: items[2] });
  const values = m[m.length - 1];
  const at = arrowAt(values);
  if (at < 0) return t('change.field', { field });
  return t('assistant.said.field', { field, before: valueWords(values.slice(0, at), t), after: valueWords(values.slice(at + 3), t) });
}

const noControls: Readonly<Record<string, MessageKey>> = {
  'Page name': 'assistant.said.noControls.page',
  'Book name': 'assistant.said.noControls.book',
  Subtitle: 'assistant.said.noControls.subtitle',
  'Author name': 'assistant.said.noControls.author',
};

const noDirection: Readonly<Record<string, MessageKey>> = {
  'Page name': 'assistant.said.noDirection.page',
  'Book name': 'assistant.said.noDirection.book',
  Subtitle: 'assistant.said.noDirection.subtitle',
  'Author name': 'assistant.said.noDirection.author',
  'Cover text': 'assistant.said.noDirection.cover',
};

/** A step's outcome: what it changed, in words, else its refusal of a name in words, else as it came. */
export function outcomeWords(outcome: string, changed: readonly string[], ok: boolean, t: Translate): string {
  if (ok && changed.length > 0) return changed.map((line) => changeLineWords(line, t)).join(t('pages.listSeparator'));
  const m = /(?:^|: )(Page name|Book name|Subtitle|Author name) cannot contain control characters$/.exec(outcome);
  if (m) return t(noControls[m[1]]);
  const d =
    /(?:^|: )(Page name|Book name|Subtitle|Author name|Cover text) cannot contain text direction controls \(U\+202A to U\+202E, U\+2066 to U\+2069\)$/.exec(
      outcome,
    );
  return d ? t(noDirection[d[1]]) : outcome;
}
