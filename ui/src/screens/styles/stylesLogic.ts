// The styles library's rules that do not need a view.
import type { Style } from '../../api/commands';
import type { MessageKey } from '../../i18n/en';

/** The kinds of artwork the editor offers; a stored "color" style keeps its kind until one is picked. */
export const editorKinds = ['line-art', 'monochrome', 'grayscale'] as const;

export const kindTitleKey: Record<(typeof editorKinds)[number], MessageKey> = {
  'line-art': 'styles.lineArtTitle',
  monochrome: 'styles.monochromeTitle',
  grayscale: 'styles.grayscaleTitle',
};

export function newStyle(): Style {
  return { id: '', name: '', prompt: '', artMode: 'line-art', builtin: false };
}

/** Only a name of blanks is refused; the name is otherwise sent as typed. */
export function nameMissing(style: Style): boolean {
  return style.name.trim() === '';
}

/** The look's length as the counter shows it: UTF-16 code units. */
export function lookLength(prompt: string): number {
  return prompt.length;
}
