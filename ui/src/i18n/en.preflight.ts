// English texts of the print preflight: the Export tab's list, the design
// cards' resolution chip and the cover panels' resolution line.
import type { Catalogue } from './types';

export const enPreflight = {
  'preflight.pagesLow': {
    one: '{count} page prints below 200 ppi and will look soft or blocky:',
    other: '{count} pages print below 200 ppi and will look soft or blocky:',
  },
  'preflight.pagesUpscaled': {
    one: "{count} page prints below the store's 300 ppi:",
    other: "{count} pages print below the store's 300 ppi:",
  },
  'preflight.colourArt': {
    one: '{count} page has colour art in a black-ink interior and will print in grey:',
    other: '{count} pages have colour art in a black-ink interior and will print in grey:',
  },
  'preflight.emptyTrace': {
    one: '{count} page will print empty, its trace having kept nothing of the picture (trace a line-art source instead, or turn tracing off to print the original art):',
    other:
      '{count} pages will print empty, their traces having kept nothing of the pictures (trace line-art sources instead, or turn tracing off to print the original art):',
  },
  'preflight.picturesAway': {
    one: "{count} page has its picture missing from the book's folder and cannot print (put the file back, or draw or import the page again):",
    other:
      "{count} pages have their pictures missing from the book's folder and cannot print (put the files back, or draw or import the pages again):",
  },
  'preflight.coverLow': 'The {panel} picture prints at {ppi} ppi, below 200 ppi, and will look soft or blocky.',
  'preflight.coverUpscaled': "The {panel} picture prints at {ppi} ppi, below the store's 300 ppi.",
  'preflight.coverAway':
    "The {panel} picture is not in the book's folder and cannot print (put the file back, or choose or make it again on the Cover tab).",
  'preflight.zoomCut': {
    one: '{count} page has a frame zoom that cuts off part of the art:',
    other: '{count} pages have a frame zoom that cuts off part of the art:',
  },
  'preflight.barcodeArt':
    'Art covers {share} % of the barcode zone on the back cover; the store prints the barcode over it in a white box.',
  'preflight.letteringContrast': 'The cover {role} lies on {tone} art for {share} % of its letters, which will hardly show in print.',
  'preflight.tone.dark': 'dark',
  'preflight.tone.light': 'light',
  // The lettering's own sentence, then what follows from it.
  'preflight.letteringOverlap': '{issue}: the words would print over each other.',
  'preflight.pageLink': '{name} ({ppi} ppi)',
  'preflight.openPage': 'Open “{name}” in the lightbox',
  'preflight.chip': '{ppi} ppi',
  'preflight.chipTitle': 'Prints at {ppi} ppi; the store asks for 300 ppi',
  'preflight.panelPpi': 'Prints at {ppi} ppi (the store asks for 300)',
  'preflight.strong': 'Fix before printing',
  'preflight.weakDesigns': {
    one: "{count} of {total} designs below the store's 300 ppi",
    other: "{count} of {total} designs below the store's 300 ppi",
  },
  'preflight.awayDesigns': {
    one: '{count} of {total} designs is missing its picture',
    other: '{count} of {total} designs are missing their pictures',
  },
  // A page whose picture file is not in the book's folder: on its card and in the page view.
  'preflight.pictureAway': "Picture not in the book's folder",
  'preflight.pictureAwayTitle':
    "This page's picture is not in the book's folder, so it cannot show or print. Put the file back in the book's art folder, or draw or import the page again.",
  'preflight.frontWeak': 'Front cover at {ppi} ppi',
  // The Export tab's cover badge while the front picture is away.
  'preflight.frontAway': "Front cover picture not in the book's folder",
} satisfies Catalogue;
