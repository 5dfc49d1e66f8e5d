/*
 * Holds the wording of the cover prompt as constant pieces that are placed around computed values
 * such as percentages, zones and titles. Pieces named as lead, middle and end belong together, and
 * they carry the spaces, brackets and percent signs that the values lack, so a change to one edge
 * has to fit its neighbours. Sentences that print_paragraph joins have no outer spaces, because it
 * adds them itself.
 */
#pragma once

// The fixed sentences of the cover prompt; the composer only joins them.

#include <string_view>

namespace folvyn::prompts::cover_texts {

// Opens the back panel's prompt as well. The aspect phrase follows directly, hence the trailing
// space.
inline constexpr std::string_view front_lead = "Create a new ";
inline constexpr std::string_view front_panel = " front cover illustration for a printed book: ";
inline constexpr std::string_view back_panel = " back cover illustration for a printed book: ";
// Stands in for a blank front prompt, in which case the composed prompt is also flagged as empty.
inline constexpr std::string_view front_placeholder = "(describe the front cover here)";
inline constexpr std::string_view back_continuation = "a calmer continuation of the front cover's setting";
// "Style" refers to the paragraph that style_lead opens, so this wording is chosen only when a
// style is present.
inline constexpr std::string_view back_in_style = "a calm background in the Style";
inline constexpr std::string_view back_default = "a background that suits this book";
// Starts with a space because it is appended to a finished sentence. Its LEFT agrees with the
// RIGHT spine edge that safety_sentence names for the back.
inline constexpr std::string_view continuation_note =
    " The attached image is the finished FRONT cover of the same book: continue the same background, palette, "
    "lighting and line quality so the two read as one wrap; the back sits to its LEFT, joined by the spine. Do not "
    "copy its main subject or title: output the BACK panel only.";
// Settles conflicts in advance, as the cover description and the style can ask for different
// things.
inline constexpr std::string_view style_lead =
    "Style (where it differs from the cover description above, the cover description wins): ";
// The orientation word goes between this and the next piece.
inline constexpr std::string_view generate_lead = "Generate this as one ";
inline constexpr std::string_view generate_end = " image now.";

// Used for every back panel, and on its own when no words are typeset there.
inline constexpr std::string_view back_no_text =
    "Do NOT render any text, letters, numbers, logos or codes of any kind, and paint no blank box, sticker or label "
    "anywhere: everything printed on this panel is added later.";
// Follows the sentence above directly, so it brings its own space. The zones come next as "from L%
// to R% of the width" and so on.
inline constexpr std::string_view back_words_lead = " Words are also set over the artwork afterwards, ";
// Opens the bracket around the scene words, and the piece after it closes that bracket.
inline constexpr std::string_view back_words_middle =
    ": keep each of those areas calm, even in tone and low in detail, as part of the scene (";
inline constexpr std::string_view back_words_end = "), never a blank box, banner, panel or label.";
// Singular form for one title zone. The front_words pieces below say the same for several areas or
// for words other than a title.
inline constexpr std::string_view front_title_lead =
    "Do NOT render any text, letters, numbers or logos anywhere: the title is set over the artwork afterwards, ";
inline constexpr std::string_view front_title_middle =
    ". Keep that area calm, even in tone and low in detail, as part of the scene (";
inline constexpr std::string_view front_words_lead =
    "Do NOT render any text, letters, numbers or logos anywhere: words are set over the artwork afterwards, ";
inline constexpr std::string_view front_words_middle =
    ". Keep each of those areas calm, even in tone and low in detail, as part of the scene (";
// Shared by the title and the words variants. Unlike the back's ending it also rules out faces and
// focal subjects in the area.
inline constexpr std::string_view front_zone_end =
    "), never a blank box, banner, panel or label, with no face or focal subject there.";
// Completed by lettered_words, for example: letter the title "Fox" and the subtitle "A Tale"
// smaller.
inline constexpr std::string_view lettering_lead = "Lettering: letter ";
inline constexpr std::string_view lettering_end =
    " directly on the artwork, exactly as written and spelled correctly, in lettering that suits the Style. The title "
    "is the most legible element and reads clearly at thumbnail size; what sits behind each word stays calm enough "
    "for it to read. Add no other words, and no banner, box, panel or blank rectangle behind the text.";
// The front's last resort, when there are neither typeset zones nor a drawn title.
inline constexpr std::string_view artwork_only =
    "Do NOT render any text, letters, numbers or logos anywhere: create artwork only.";

inline constexpr std::string_view print_rules =
    "Print rules: flat cover artwork filling the whole image edge to edge, seen straight on, not a photo or mockup of "
    "a book, with no border or frame.";
// Chosen only for a front that draws its own title. Elsewhere, mentioning lettering would clash
// with the ban on text.
inline constexpr std::string_view keep_all = "faces, focal subjects and all lettering";
inline constexpr std::string_view keep_subjects = "faces and focal subjects";
inline constexpr std::string_view comfortably_lead = "Keep ";
inline constexpr std::string_view comfortably_end =
    " comfortably inside the picture, with a generous margin from every edge.";
// Three sides, because the fourth edge meets the spine and is not cut.
inline constexpr std::string_view bleed_lead =
    "A thin strip on three sides is trimmed off when the book is cut, and the ";
inline constexpr std::string_view trim_lead = "The image's edges ARE the finished edges of the book, and the ";
// These two pieces follow the word LEFT or RIGHT and run on into the keep wording.
inline constexpr std::string_view bleed_middle = " edge meets the spine: keep ";
inline constexpr std::string_view trim_middle = " edge meets the spine; the cut can wander, so keep ";
// Margin figures arrive as bare digits, so the percent signs stand at the start of the next two
// pieces.
inline constexpr std::string_view at_least = " at least ";
inline constexpr std::string_view width_share = "% of the width in from the left and right edges and ";
inline constexpr std::string_view height_share = "% of the height in from the top and bottom.";
// Filled in, it reads "about 24% of the width by 11% of the height" for a panel of 8.5 by 11
// inches.
inline constexpr std::string_view barcode_lead = "Keep the bottom-right corner quiet: about ";
inline constexpr std::string_view barcode_middle = "% of the width by ";
inline constexpr std::string_view barcode_end =
    "% of the height, just in from the bottom-right edges, is covered afterwards, so put nothing that matters there "
    "and let the scenery simply continue into it.";
// The bracket takes the card count, either "4 in a row" or "3 across and 2 down".
inline constexpr std::string_view samples_lead = "Small pictures of the book's interior pages (";
inline constexpr std::string_view samples_middle = ") will be printed over the rectangle from ";
// The range before it already ends in "of the height", so this carries straight on with a space.
inline constexpr std::string_view samples_end =
    " afterwards: keep that whole rectangle calm, even in tone and low in detail, with no subject, focal point or "
    "text there, and do not paint the pictures, frames or placeholders yourself.";
inline constexpr std::string_view complete_figures =
    "Every figure and object is complete and correctly built, with no fused, floating or duplicated parts.";

// Sent after a cover drawing's prompt when the panel's layout guide is attached
// as the last picture.
inline constexpr std::string_view layout_guide_note =
    "The LAST attached image is a layout guide for this panel, not artwork to copy. Blue areas mark where the app "
    "will place text; green areas mark sample-page cards; the amber area marks a print overlay. Keep these areas "
    "calm, even-toned scenery with low detail and keep faces and important objects outside them. Continue the "
    "painted background through all marked areas. Do not reproduce the guide's colours, boxes, lines, labels, cards "
    "or any text. Use the written Style for the artwork's palette. Create only the finished cover illustration.";

// scene_phrases splits these three at ", " and drops repeats, so keep that separator and spell
// shared pieces alike. "a plain wall" and "still water" each occur twice on purpose of that merge:
// a middle and a low zone give "still water, a plain wall, soft ground".
inline constexpr std::string_view scene_high = "open sky, a plain wall";
inline constexpr std::string_view scene_middle = "still water, a plain wall";
inline constexpr std::string_view scene_low = "soft ground, still water";

} // namespace folvyn::prompts::cover_texts
