// English names of the assistant's tools as the "What it can do" sheet shows
// them: what each one does for the user, not the instructions the model reads.
import type { Catalogue } from './types';

export const enAssistantTools = {
  'assistant.contextEmpty': 'Nothing sent yet',
  'assistant.tool.book_overview': 'Read the book',
  'assistant.toolAbout.book_overview': 'Its settings, every page prompt, the page count and the spine.',
  'assistant.tool.page_prompt': 'Read a page’s full prompt',
  'assistant.toolAbout.page_prompt': 'The prompt exactly as the image model receives it, style and print rules included.',
  'assistant.tool.style_library': 'Browse your styles',
  'assistant.toolAbout.style_library': 'The saved styles it can apply to this book.',
  'assistant.tool.search_fonts': 'Find fonts',
  'assistant.toolAbout.search_fonts': 'Searches the font list for the cover and page texts.',
  'assistant.tool.cost_estimate': 'Work out a cost',
  'assistant.toolAbout.cost_estimate': 'What drawing some pages would cost with your current model.',
  'assistant.tool.update_settings': 'Change the book’s settings',
  'assistant.toolAbout.update_settings': 'Trim size, paper, border, layout, cover texts, listing and the rest.',
  'assistant.tool.add_pages': 'Add pages',
  'assistant.toolAbout.add_pages': 'New designs with their prompts, anywhere in the book.',
  'assistant.tool.update_pages': 'Edit pages',
  'assistant.toolAbout.update_pages': 'Page names, prompts and review status.',
  'assistant.tool.replace_blank_after': 'Put art on a blank page',
  'assistant.toolAbout.replace_blank_after': 'Gives the blank page after a design a picture of its own.',
  'assistant.tool.remove_pages': 'Remove pages',
  'assistant.toolAbout.remove_pages': 'Takes pages out of the book; their drawings stay in the book folder.',
  'assistant.tool.reorder_pages': 'Reorder pages',
  'assistant.toolAbout.reorder_pages': 'Moves designs to other places in the book.',
  'assistant.tool.page_versions': 'List a page’s earlier drawings',
  'assistant.toolAbout.page_versions': 'Every drawing a page has had, still in the book folder.',
  'assistant.tool.restore_page_version': 'Put an earlier drawing back',
  'assistant.toolAbout.restore_page_version': 'Makes one of a page’s earlier drawings its drawing again.',
  'assistant.tool.apply_style': 'Apply a style',
  'assistant.toolAbout.apply_style': 'Gives the book one of your saved styles.',
  'assistant.tool.look_at_pages': 'Look at pages',
  'assistant.toolAbout.look_at_pages': 'Sees the artwork of up to six pages to answer a question about them.',
  'assistant.tool.describe_page': 'Describe a page',
  'assistant.toolAbout.describe_page': 'Writes down what a page’s artwork shows.',
  'assistant.tool.draw_pages': 'Draw pages',
  'assistant.toolAbout.draw_pages': 'Draws pages that have a prompt, up to 12 at a time.',
  'assistant.tool.draw_cover': 'Draw the cover',
  'assistant.toolAbout.draw_cover': 'Draws the front or back cover picture.',
  'assistant.tool.refine_page': 'Fix a page’s drawing',
  'assistant.toolAbout.refine_page': 'Redraws a page with one change, keeping the rest of the picture.',
  'assistant.tool.amazon_search': 'Search Amazon',
  'assistant.toolAbout.amazon_search': 'Looks up books the way a shopper would, in the research browser.',
  'assistant.tool.amazon_product': 'Read a product page',
  'assistant.toolAbout.amazon_product': 'A book’s price, rank, reviews and details.',
  'assistant.tool.amazon_listing': 'Read a listing',
  'assistant.toolAbout.amazon_listing': 'A book’s title, description and other listing text.',
  'assistant.tool.amazon_suggest': 'See search suggestions',
  'assistant.toolAbout.amazon_suggest': 'What Amazon suggests as a shopper types.',
} satisfies Catalogue;

/** The tools the sheet can name in the user's words. */
export const namedTools = new Set(
  Object.keys(enAssistantTools)
    .filter((key) => key.startsWith('assistant.tool.'))
    .map((key) => key.slice('assistant.tool.'.length)),
);
