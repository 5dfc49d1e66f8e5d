/*
 * Supplies the wording of an image prompt as compile-time string views, cut into leads, joins and
 * tails so that variable words fit between them. Blanks and punctuation at the edges of a piece
 * belong to the joining: a piece that opens with a blank expects text before it, and one that ends
 * in a colon and a blank expects text after it. The tables are read by position, by art mode or by
 * element kind, so the order of their rows is part of the data. The views point at string literals
 * and stay valid for the whole run.
 */
#pragma once

// Every fixed sentence of the page image prompt (page_prompt.hpp), in the
// order the paragraphs are written. The composer only joins these with the
// book's and the page's own words.

#include <array>
#include <string_view>

namespace folvyn::prompts::page_texts {

// Paragraphs are joined by a blank line.
inline constexpr std::string_view paragraph_break = "\n\n";

// ---- 1. The request ---------------------------------------------------------------
inline constexpr std::string_view draw_new = "Draw a new ";
// The blanks on both sides separate the neighbours. With row 2 of book_phrases the pieces fit as
// "Draw a new greyscale illustration for a printed book".
inline constexpr std::string_view for_printed = " for a printed ";
inline constexpr std::string_view description_placeholder = "(describe this page's subject here)";

// The page phrase and book noun by art mode (line-art, monochrome, grayscale,
// color), for activity-like pages and for the others.
struct BookPhrases {
    // Neither phrase has an article or an outer blank; the pieces around them supply both.
    std::string_view page;
    std::string_view book;
};
// Rows must stay in art mode order here and in book_phrases. The size of 4 is fixed in the type: a
// fifth row does not compile, but a forgotten one does, and leaves empty phrases at the end.
inline constexpr std::array<BookPhrases, 4> activity_book_phrases = {{
    {"black-and-white activity page", "activity book"},
    {"bold black-and-white activity page", "activity book"},
    {"greyscale activity page", "activity book"},
    {"full-colour activity page", "activity book"},
}};
// Only the line-art row speaks of a coloring book. The other modes print finished art, so their
// noun is plain "book".
inline constexpr std::array<BookPhrases, 4> book_phrases = {{
    {"black-and-white coloring page", "coloring book"},
    {"black-and-white illustration made of solid black shapes", "book"},
    {"greyscale illustration", "book"},
    {"full-colour illustration", "book"},
}};

// ---- 2. and 3. The book's style -----------------------------------------------------
inline constexpr std::string_view style_lead =
    "Style (where it differs from the page description above, the page description wins): ";
// The notes follow directly after the final blank, and notes_tail follows them.
inline constexpr std::string_view notes_lead = "Book notes, in words only: ";
// Opens with a blank but no full stop, so the notes before it must already end their own sentence.
// The rule keeps a character of the book-wide notes off pages that do not name it.
inline constexpr std::string_view notes_tail =
    " Include a recurring character from these notes only when the page description names it.";

// ---- 4. A title printed by the app ----------------------------------------------------
inline constexpr std::string_view title_rule = "The page title is printed above this image by the app: draw no title, "
                                               "heading or title banner. Do not reserve blank space for it.";
// A piece of its own, so that title_rule can keep the title out of the picture without also
// banning lettering that the page asks for. The leading blank attaches it to the end of
// title_rule.
inline constexpr std::string_view title_no_other_text = " No other text, letters, numbers, logos or watermarks.";

// ---- 5. Lettering drawn by the model --------------------------------------------------
inline constexpr std::string_view lettering_lead =
    "Lettering: letter every heading, instruction, word, number and label the page description asks for, exactly as "
    "written in quotes, spelled correctly and easy to read at print size, in this lettering: ";
// Fills the place after the colon of lettering_lead. It has no full stop, so the sentence has to
// be closed before the next piece begins.
inline constexpr std::string_view default_lettering = "clear, consistent printed lettering";
// Ends in the middle of a word: the final "a" and the "dd" of lettering_tail make "and add no
// words beyond". Nothing, not even a blank, may come between the two.
inline constexpr std::string_view lettering_activity_lead_in =
    "Draw the writing lines and empty answer boxes it asks for, leave every answer blank, and a";
// The short alternative to the activity lead-in; with lettering_tail it reads "Add no words
// beyond".
inline constexpr std::string_view lettering_lead_in = "A";
// Shared by both lead-ins, which supply its first letter as "a" or "A". Change its opening only
// together with both of them.
inline constexpr std::string_view lettering_tail = "dd no words beyond the exact words the page description asks for.";

// ---- 6. Bands the app typesets text into ----------------------------------------------
inline constexpr std::string_view bands_lead = "Keep the ";
// Number has to agree twice in the sentence: "band" goes with band_it, and "bands" goes with
// band_them.
inline constexpr std::string_view band_one = "band";
inline constexpr std::string_view band_many = "bands";
// Stands between two ranges, as in "from 0% to 10% and from 90% to 100%".
inline constexpr std::string_view band_join = " and ";
inline constexpr std::string_view bands_middle = " down the page plain background with nothing drawn in ";
inline constexpr std::string_view band_it = "it";
inline constexpr std::string_view band_them = "them";
// Stops without a full stop, so that bands_asked_words can be put in before bands_tail closes the
// sentence.
inline constexpr std::string_view bands_typeset = ": the app typesets text there. Do NOT render any text";
// The exception for a page that has typeset bands and also asks for drawn words. Without it the
// ban on text would contradict the lettering request.
inline constexpr std::string_view bands_asked_words = " beyond the exact words asked for";
// Its first character is the full stop of the sentence before it, whether or not bands_asked_words
// was added.
inline constexpr std::string_view bands_tail = ". Never draw the typeset words yourself.";
// The numbers go in bare, because both percent signs are in the pieces: "from ", 10, "% to ", 25,
// "%" gives "from 10% to 25%". Neither this piece nor band_one has a blank between "band" and
// "from", so the joining code must add it.
inline constexpr std::string_view band_from = "from ";
inline constexpr std::string_view band_to = "% to ";
inline constexpr std::string_view band_end = "%";

// ---- 7. The page treatment ----------------------------------------------------------------
inline constexpr std::string_view activity_rule =
    "Activity: keep every item, row, panel and answer area the description lists, in its order and count; "
    "illustrations never cover text, writing lines or answer areas.";
inline constexpr std::string_view puzzle_rule = "Puzzle: every path, cell, dot or hidden item is present, unbroken and "
                                                "unambiguous, and the puzzle is solvable exactly as described.";
inline constexpr std::string_view diagram_rule = "Diagram: each part is distinct and in its correct place, and every "
                                                 "label or leader line points unambiguously to its part.";

// ---- 8. Print rules -----------------------------------------------------------------------
inline constexpr std::string_view print_lead = "Print rules (these hold even where the Style says otherwise): ";
// By art mode: line-art, monochrome, grayscale, color.
inline constexpr std::array<std::string_view, 4> art_mode_rules = {
    "black outlines on a PURE WHITE background, with only white inside every shape. Do NOT use solid black fills, "
    "grey, shading or hatching, so every area can be coloured in. Every area meant for colour is a closed shape, with "
    "no slivers or gaps where lines almost meet, and every line is crisp and solid, never a faint hairline.",
    "SOLID BLACK shapes on a PURE WHITE background, exactly two tones with crisp edges: the black areas ARE the "
    "artwork, not outlines waiting to be filled. No grey, halftone, dot screens, gradients or hatching, and every "
    "black shape and every gap is thick enough to print cleanly, with no hairline slivers.",
    "GREYSCALE is the ink palette, not a drawing style: neutral greys and black on a pure white paper background, with "
    "no colour tint, and every tone meant to print is at least a light grey. The drawing technique follows the Style.",
    "Finished FULL-COLOUR artwork, printed exactly as drawn, with clean, well-separated colours.",
};
// Follows an art mode rule, each of which ends with a full stop, so it starts with a blank. It
// bans text outright, where title_no_other_text bans other text beside the title.
inline constexpr std::string_view no_text_clause = " No text, letters, numbers, logos or watermarks.";
// Has a blank at both ends because it stands between two sentences, and the borderless rules after
// it start without one.
inline constexpr std::string_view flat_artwork = " Flat artwork seen straight on, not a photo or mockup of a page. ";
// An alternative to borderless_margin, not an addition: this one lets the design reach the image
// edges and the other forbids it.
inline constexpr std::string_view borderless_full_bleed =
    "Completely borderless: no border, frame or box around the artwork (one is added later); the design may continue "
    "to the image edges as the page description asks, with nothing important cropped.";
inline constexpr std::string_view borderless_margin =
    "Completely borderless: no border, frame or box around the artwork (one is added later), and the whole design sits "
    "inside a small even margin: nothing may touch, cross or run off an edge.";

// ---- 9. Quality ------------------------------------------------------------------------------
inline constexpr std::string_view quality_lead =
    "Quality: finished to a professional, publishable standard at whatever level of detail the Style sets. ";
// The colon leads straight into closing_clause when there are no clauses for element kinds;
// construction_kinds has a dash there instead, before a list of them.
inline constexpr std::string_view construction_plain = "Every object is complete and correctly built: ";
inline constexpr std::string_view construction_kinds = "Every object is complete and correctly built \u2014 ";
inline constexpr std::string_view clause_join = "; ";
inline constexpr std::string_view clauses_end = ". ";
// Starts in lower case so that it can run on after a colon or a semicolon, and carries the full
// stop that ends the paragraph.
inline constexpr std::string_view closing_clause = "lines join cleanly, overlaps read clearly, and there are no stray "
                                                   "marks and no fused, floating or duplicated parts.";

// The construction clause of each element kind, in kind order; a kind with
// a second wording uses that one for the art modes other than line-art.
struct KindClause {
    // Lower case and without a closing mark, so that several clauses can be chained with
    // clause_join.
    std::string_view wording;
    // Nine of the eleven rows give one string and leave this at its default, which means that the
    // first wording serves all art modes.
    std::string_view other_modes = {};
};
// The row number is the ElementKind value, in the same order as the lists of subject_words.hpp,
// from person (0) to pattern (10). The last two rows have a second wording because contours and
// closed cells matter for colouring in. Row 5, the vehicles, speaks of wheels;
// wheelless_vehicle_clause takes its place where there are none.
inline constexpr std::array<KindClause, 11> kind_clauses = {{
    {"people have correct anatomy wherever they are shown: no extra or missing arms, legs or fingers (five on each "
     "visible hand), features in place, and limbs attached at shoulder and hip"},
    {"animals have the right number of legs, ears, eyes, wings and tails, each attached where it belongs"},
    {"every leaf and flower that grows on a plant attaches to a stem leading back to its plant, pot, bouquet or "
     "wreath, and loose leaves or petals are whole"},
    {"furniture legs and supports meet what they hold up, in one consistent viewpoint"},
    {"handles, lids and straps connect to what they belong to, and matched parts match"},
    {"wheels are round, matched and attached, and repeated parts line up"},
    {"walls, roof, doors and windows connect in one consistent perspective, and the building rests on whatever "
     "supports it"},
    {"each bow or ribbon has one clear knot with a consistent over-under order"},
    {"each food item is complete and correctly formed, and any food shown on a dish or in a cup sits properly on or in "
     "it"},
    {"sky, water and ground are clean continuous contours",
        "sky, water and ground read as continuous surfaces with no seams or broken edges"},
    {"each repeat is built the same way inside its own region, with every cell closed",
        "each repeat is built the same way inside its own region"},
}};

// The vehicle clause for a page whose vehicles all go without wheels.
inline constexpr std::string_view wheelless_vehicle_clause =
    "every vehicle is whole and correctly shaped, its matched parts match, and repeated parts line up";

// ---- 10. and 11. Leave out, and the closing request --------------------------------------
inline constexpr std::string_view leave_out_lead = "Leave out: ";
// Items come without marks of their own: two of them read "Leave out: clouds, birds."
inline constexpr std::string_view leave_out_join = ", ";
inline constexpr std::string_view leave_out_end = ".";
// Takes a phrase without an article, as in "Generate this as one SQUARE (1:1) image now."
inline constexpr std::string_view generate_lead = "Generate this as one ";
inline constexpr std::string_view generate_tail = " image now.";

// ---- The orientation phrase of the request -------------------------------------------------
inline constexpr std::string_view square_phrase = "SQUARE (1:1)";
// Goes between an orientation and a label: "PORTRAIT", " (about ", "3:4" and ")" give "PORTRAIT
// (about 3:4)". The square phrase is exact and is stored whole.
inline constexpr std::string_view about_lead = " (about ";
inline constexpr std::string_view about_end = ")";

} // namespace folvyn::prompts::page_texts
