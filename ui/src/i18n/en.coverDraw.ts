// English texts of the cover tab's drawing controls, layout guides and panel previews.
import type { Catalogue } from './types';

export const enCoverDraw = {
  'cover.generateTitle': 'Generate the cover',
  'cover.generateHint':
    'Describe the front; that is the only prompt the cover needs. The back is optional — drawn after the front, with the front attached so the two read as one piece.',
  'cover.queued': 'Cover generation queued; you can navigate freely',
  'cover.slotGenerated': '{slot} generated',
  'cover.drawing': 'Drawing the {slot}…',
  'cover.stop': 'Stop',
  'cover.writeFrontFirst': 'Write a front cover prompt first',
  'cover.generateFront': 'Generate front',
  'cover.redrawFront': 'Redraw front',
  'cover.generateBack': 'Generate back',
  'cover.redrawBack': 'Redraw back',
  'cover.noBackFrontOnly': 'A front-only cover has no back',
  'cover.noFrontToMatch': 'No front to match yet — it will be drawn on its own',
  'cover.bothFrontFirst': 'Both, front first',
  'cover.chatAppNote':
    'A chat app gives back its own idea of the size; the compositor stretches it to the panel. Stop takes effect within seconds here, and between the two panels on the API.',
  'cover.frontPrompt': 'Front prompt',
  'cover.backPrompt': 'Back prompt',
  'cover.layoutGuide': 'Layout guide',
  'cover.frontLayoutGuide': 'Front layout guide',
  'cover.backLayoutGuide': 'Back layout guide',
  'cover.copyGuide': 'Copy guide',
  'cover.copyGuidedPrompt': 'Copy guided prompt',
  'cover.guideNoAreas': 'This panel has no text or sample areas to reserve.',
  'cover.guideCopied': 'Guide copied — paste it into the chat as an image attachment, then copy the guided prompt.',
  'cover.guideHelp':
    'Paste the guide into the chat as an image attachment, then send the guided prompt. The app attaches this guide automatically when it generates the cover.',
  'cover.guideAlt': 'Layout guide: the areas the picture keeps clear',
  'cover.guideLegend':
    'Blue: text · Green: sample cards · Amber: print overlay. These marks guide the composition and should stay out of the finished image.',
  'cover.expandPreview': 'Expand cover preview',
  'cover.fullScreenPreview': 'Full-screen preview',
} satisfies Catalogue;
