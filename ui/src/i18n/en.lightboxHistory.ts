// English texts of the lightbox's earlier drawings and outside editing.
import type { Catalogue } from './types';

export const enLightboxHistory = {
  'lightbox.historyCount': { one: '{count} drawing of this page', other: '{count} drawings of this page' },
  'lightbox.historyActive': 'the framed one is active',
  'lightbox.inBookNow': 'In the book now',
  'lightbox.makeActive': 'Click to make this the active design',
  'lightbox.active': 'Active',
  'lightbox.madeActive': 'Made it the active drawing',
  'lightbox.howGenerated': 'generated',
  'lightbox.howRefined': 'refined: {instruction}',
  'lightbox.howPasted': 'pasted from the clipboard',
  'lightbox.howByHand': 'replaced by hand',
  'lightbox.howRestore': 'replaced by a restore',
  'lightbox.howUndo': 'replaced by undo',
  'lightbox.howBeforeUndo': 'saved before undo',
  'lightbox.howAfterStop': '{how} after Stop',
  'lightbox.versionDpi': '{dpi} DPI',
  'lightbox.versionLow': 'low resolution for KDP',
  'lightbox.versionUpscaled': 'upscaled to 300 DPI on export',
  'lightbox.historyHint':
    'Nothing is ever written over — every refine or redraw keeps what it replaced. Clicking one makes it the page’s drawing, and the one it replaces joins this list, so you can change your mind again. Point at one or Tab to it for what produced it, its size and its DPI.',
  'lightbox.edit': 'Edit',
  'lightbox.editing': 'Editing…',
  'pages.editExternallyTitle': 'Open the original in your image editor; saving there updates this page',
  'pages.openedForEditing': 'Opened for editing — save in that app and the page updates here',
  'pages.editPickedUp': 'Edit picked up — border and tracing re-applied',
} satisfies Catalogue;
