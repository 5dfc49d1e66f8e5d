// The values the skill templates quote, each built from the texts of the
// module that owns it: nothing here restates a sentence, a field name or a
// limit by hand. Where a module's text exists only inside a message built
// at run time, the value is taken from that message for a small fixture.

#include "skills/skills.hpp"

#include "json/enum_text.hpp"
#include "base/error.hpp"
#include "json/json_parse.hpp"
#include "json/json_text.hpp"
#include "base/unicode.hpp"
#include "bookzip/manifest.hpp"
#include "bookzip/paths.hpp"
#include "categories/categories.hpp"
#include "fonts/fonts.hpp"
#include "fontnames/fontnames.hpp"
#include "kdp/kdp.hpp"
#include "model/project.hpp"
#include "bookplan/check.hpp"
#include "bookplan/convert.hpp"
#include "bookplan/warnings.hpp"
#include "bookplan/reply.hpp"
#include "bookplan/values.hpp"
#include "prompts/cover_prompt.hpp"
#include "prompts/analysis_words.hpp"
#include "prompts/cover_prompt_texts.hpp"
#include "prompts/page_prompt.hpp"
#include "prompts/page_prompt_texts.hpp"
#include "textout/textout.hpp"

#include <algorithm>
#include <cmath>
#include <set>

namespace folvyn::skills {

namespace {

namespace pt = prompts::page_texts;
namespace ct = prompts::cover_texts;

// A string_view cannot be joined with + here, so each piece of a sentence is made a string first.
std::string s(std::string_view text) { return std::string(text); }
std::string in_quotes(std::string_view text) { return "\"" + std::string(text) + "\""; }
std::string code(std::string_view text) { return "`" + std::string(text) + "`"; }

// "a", "b" or "c" (each quoted).
std::string in_quotes_choice(const std::vector<std::string>& items, std::string_view last_join = " or ")
{
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The last join replaces the comma before the final item. Two items read "a" or "b", a
        // single item stands alone in its quotes, and an empty list gives an empty text.
        if (i > 0)
            out += i + 1 == items.size() ? std::string(last_join) : ", ";
        out += in_quotes(items[i]);
    }
    return out;
}

// Copies the texts of an enumeration in their own order into strings, the form in_quotes_choice
// takes.
template <typename E>
std::vector<std::string> enum_names()
{
    std::vector<std::string> out;
    for (std::string_view text : enum_texts<E>)
        out.emplace_back(text);
    return out;
}

// Changes only an ASCII small letter at the start; an empty text, a digit or the first byte of a
// longer UTF-8 character stays as it is.
std::string upper_first(std::string_view text)
{
    std::string out(text);
    if (!out.empty() && out[0] >= 'a' && out[0] <= 'z')
        out[0] = char(out[0] - 'a' + 'A');
    return out;
}

// Rounds to the nearest whole number, halves away from zero: 23.5 gives "24".
std::string whole_number(double value) { return std::to_string(static_cast<long long>(std::llround(value))); }

// 10000 as "10,000".
std::string grouped(std::uint64_t value)
{
    const std::string digits = std::to_string(value);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits still to come are a multiple of three. In 10000 that is
        // at index 2, with three digits left; the test for i > 0 keeps 100 from starting with a
        // comma.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

// ---- Page prompt ---------------------------------------------------------

std::string page_opening(std::string_view shape, std::string_view medium, std::string_view kind)
{
    // Joins the pieces in the order of the finished sentence. The callers here pass marks such as
    // "{SHAPE}", so the skill shows the frame with its gaps named.
    return s(pt::draw_new) + s(shape) + " " + s(medium) + s(pt::for_printed) + s(kind) + ": ";
}

// Builds one sentence in four forms. `two` adds a second band and switches to the plural wording,
// and `has_text` adds the clause about asked words before the tail. T, B, T2 and B2 stay as
// letters for the reader to fill in.
std::string band_sentence(bool two, bool has_text)
{
    const std::string band_a = s(pt::band_from) + "T" + s(pt::band_to) + "B" + s(pt::band_end);
    const std::string band_b = s(pt::band_from) + "T2" + s(pt::band_to) + "B2" + s(pt::band_end);
    return s(pt::bands_lead) + s(two ? pt::band_many : pt::band_one) + " " + band_a +
        (two ? s(pt::band_join) + band_b : "") + s(pt::bands_middle) + s(two ? pt::band_them : pt::band_it) +
        s(pt::bands_typeset) + (has_text ? s(pt::bands_asked_words) : "") + s(pt::bands_tail);
}

// The closing clause follows the end of the cue list as a sentence of its own, so it needs a
// capital there. A page without elements has it straight after the plain construction piece, where
// page_parts uses it unchanged.
std::string closing_capitalised() { return upper_first(pt::closing_clause); }

// Lists the parts of a page prompt in numbered order, each with the condition under which it
// appears and its wording. Names in single braces are gaps for the reader; expand looks only for
// double braces and does not search inserted values, so they reach the finished text.
std::string page_parts()
{
    std::string out;
    // The number is passed in and not counted, so a part put in the middle means renumbering the
    // calls after it. Three spaces set the wording under its label.
    auto item = [&](int n, std::string_view label, std::string_view text) {
        out += std::to_string(n) + ". " + s(label) + "\n   " + s(text) + "\n";
    };
    item(1, "**Opening** (always; the page's `prompt` follows straight after it):",
        in_quotes(page_opening("{SHAPE}", "{MEDIUM}", "{KIND}")) + " followed by the page's `prompt`, or " +
            in_quotes(pt::description_placeholder) + " when the prompt is empty.");
    item(2, "**Style** (when the book has a `style`):", in_quotes(s(pt::style_lead) + "{style}"));
    item(3, "**Book notes** (when the book has `styleExtra`; a full stop is added when it lacks one):",
        in_quotes(s(pt::notes_lead) + "{styleExtra}." + s(pt::notes_tail)));
    item(4, "**App-typeset title** (only when the page's heading is typeset by the app):",
        in_quotes(pt::title_rule) + ", followed by " + in_quotes(pt::title_no_other_text) +
            " when the page's `hasText` is false.");
    item(5, "**Lettering** (when `hasText` is true; `typography` loses its final full stop):",
        in_quotes(s(pt::lettering_lead) + "{typography}. " + s(pt::lettering_lead_in) + s(pt::lettering_tail)) +
            "; without `typography` the lettering is " + in_quotes(pt::default_lettering) +
            "; on activity, puzzle and diagram pages the last sentence is " +
            in_quotes(s(pt::lettering_activity_lead_in) + s(pt::lettering_tail)) + ".");
    // The three calls show one band, several bands, and one band with lettering; the fourth form
    // is left to the remark in brackets.
    item(6,
        "**Typeset text bands** (when the page has typeset `texts` and no app-typeset title; T and B are whole "
        "percentages of the drawing area's height):",
        in_quotes(band_sentence(false, false)) + "; with several bands " + in_quotes(band_sentence(true, false)) +
            "; when `hasText` is also true, " + in_quotes(band_sentence(false, true)) + " (and so for several bands).");
    item(7, "**Activity, puzzle or diagram line** (when the app reads the page as one of these):",
        in_quotes(pt::activity_rule) + ", or " + in_quotes(pt::puzzle_rule) + ", or " + in_quotes(pt::diagram_rule));
    item(8, "**Print rules** (always):",
        in_quotes(s(pt::print_lead) + "{ART-MODE SENTENCE}" + s(pt::flat_artwork) + "{BOUNDARY SENTENCE}") +
            "; when the page has no title, no lettering and no text bands, " + in_quotes(pt::no_text_clause) +
            " comes straight after the art-mode sentence.");
    // Two cues are shown so that the reader sees the joining piece between them as well as the end
    // of the list.
    item(9, "**Quality** (always; one cue per element of the page, in the element order below):",
        in_quotes(s(pt::quality_lead) + s(pt::construction_kinds) + "{CUE}" + s(pt::clause_join) + "{CUE}" +
            s(pt::clauses_end) + closing_capitalised()) +
            "; a page without elements gets " +
            in_quotes(s(pt::quality_lead) + s(pt::construction_plain) + s(pt::closing_clause)));
    item(10, "**Leave out** (when the book's `avoid` has items that do not clash with the page):",
        in_quotes(s(pt::leave_out_lead) + "{item}" + s(pt::leave_out_join) + "{item}" + s(pt::leave_out_end)));
    item(11, "**Closing request** (always):",
        in_quotes(s(pt::generate_lead) + "{SQUARE | PORTRAIT | LANDSCAPE}" + s(pt::generate_tail)));
    return out;
}

// Writes one table row per art mode. The row index picks the mode's name and its entries in both
// phrase tables, so those tables must keep the order of the ArtMode texts and have an entry for
// each.
std::string medium_kind_table()
{
    std::string out = "| `artMode` | MEDIUM | KIND | MEDIUM on activity, puzzle and diagram pages | KIND there |\n"
                      "|---|---|---|---|---|\n";
    const auto modes = enum_texts<model::ArtMode>;
    for (std::size_t i = 0; i < modes.size(); ++i) {
        out += "| " + in_quotes(modes[i]) + " | " + s(pt::book_phrases[i].page) + " | " + s(pt::book_phrases[i].book) +
            " | " + s(pt::activity_book_phrases[i].page) + " | " + s(pt::activity_book_phrases[i].book) + " |\n";
    }
    return out;
}

// Pairs each mode with its rule by index, so art_mode_rules must follow the order of the ArtMode
// texts.
std::string art_mode_sentences()
{
    std::string out;
    const auto modes = enum_texts<model::ArtMode>;
    for (std::size_t i = 0; i < modes.size(); ++i)
        out += "- " + in_quotes(modes[i]) + ": " + in_quotes(pt::art_mode_rules[i]) + "\n";
    return out;
}

std::string boundary_sentences()
{
    return "- When the page's design runs to the edges: " + in_quotes(pt::borderless_full_bleed) +
        "\n- Otherwise: " + in_quotes(pt::borderless_margin) + "\n";
}

// Lists the quality cues by element kind, in the order of the ElementKind texts, with kind_clauses
// read at the same index. A kind gives one line when its wording serves all art modes, and two
// when it has a separate wording for the modes after the first.
std::string element_cues()
{
    std::string out;
    const auto kinds = enum_texts<model::ElementKind>;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const pt::KindClause& clause = pt::kind_clauses[i];
        if (clause.other_modes.empty()) {
            out += "- " + code(kinds[i]) + ": " + in_quotes(clause.wording) + "\n";
        } else {
            // The first wording belongs to the first art mode in the enumeration, so reordering
            // the modes would change what this line tells the reader.
            out += "- " + code(kinds[i]) + " in " + in_quotes(enum_texts<model::ArtMode>[0]) + ": " +
                in_quotes(clause.wording) + "\n";
            out += "- " + code(kinds[i]) + " in the other art modes: " + in_quotes(clause.other_modes) + "\n";
        }
        // The cast relies on the enumerators being numbered from zero in the order of their texts.
        // The vehicle kind gets one more line here, which element_cue_count adds on its own.
        if (static_cast<model::ElementKind>(i) == model::ElementKind::vehicle)
            out += "- " + code(kinds[i]) + " when every vehicle the description names goes without wheels: " +
                in_quotes(pt::wheelless_vehicle_clause) + "\n";
    }
    return out;
}

// Must count what element_cues writes, since the skill can quote both. Three clauses, one of them
// with a second wording, give 1 + 1 + 2, and the line for vehicles without wheels makes 5. A
// further special case there needs its own addition here.
std::size_t element_cue_count()
{
    std::size_t n = 0;
    for (const pt::KindClause& clause : pt::kind_clauses)
        n += clause.other_modes.empty() ? 1 : 2;
    return n + 1; // the vehicle clause without wheels
}

// ---- Cover prompt --------------------------------------------------------

std::string cover_opening(bool back) { return s(ct::front_lead) + "{SHAPE}" + s(back ? ct::back_panel : ct::front_panel); }

// Lets the cover prompt's own function word a sample zone, so the quoted example follows any
// change in that wording.
std::string example_zone()
{
    return prompts::scene_phrases({coverdraw::LetteringZone{10, 90, 6, 24}}).zones;
}

// Lists the sentence about words for each kind of front and for the back, then explains the {ZONE}
// and {SCENE} gaps that those sentences leave open.
std::string cover_word_sentences()
{
    std::string out;
    out += "- Front, no typeset words and no drawn lettering: " + in_quotes(ct::artwork_only) + "\n";
    out += "- Front, typeset title only (one zone): " +
        in_quotes(s(ct::front_title_lead) + "{ZONE}" + s(ct::front_title_middle) + "{SCENE}" + s(ct::front_zone_end)) +
        "\n";
    out += "- Front, several typeset zones: " +
        in_quotes(s(ct::front_words_lead) + "{ZONES}" + s(ct::front_words_middle) + "{SCENE}" + s(ct::front_zone_end)) +
        "\n";
    out += "- Front, lettering drawn by the image model: " +
        in_quotes(s(ct::lettering_lead) + "{THE TITLE AND ANY SUBTITLE OR AUTHOR, IN QUOTES}" + s(ct::lettering_end)) +
        "\n";
    out += "- Back, always: " + in_quotes(ct::back_no_text) + ", followed, when words are typeset on the back, by " +
        in_quotes(s(ct::back_words_lead) + "{ZONES}" + s(ct::back_words_middle) + "{SCENE}" + s(ct::back_words_end)) +
        "\n";
    // The limits and the three phrases come from the prompt module, but the joining words and the
    // order of the tests are written out here, so they have to be kept in step with scene_phrases.
    // The tests read from the top down: the first limit that a zone's middle lies below decides.
    out += "\nA zone reads like " + in_quotes(example_zone()) +
        "; several zones are joined by \", and \". {SCENE} follows how far down each zone's middle lies: "
        "less than " +
        whole_number(prompts::high_zone_below) + "% of the height gives " + in_quotes(ct::scene_high) +
        ", less than " + whole_number(prompts::middle_zone_below) + "% gives " + in_quotes(ct::scene_middle) +
        ", lower gives " + in_quotes(ct::scene_low) + "; with several zones each phrase is named once.\n";
    return out;
}

// Gives the parts of a cover prompt in order, front and back together. Part 3 only points to the
// sentences "listed below", so a template that uses this value has to put cover.word_sentences
// after it.
std::string cover_parts()
{
    std::string out;
    out += "1. " + in_quotes(cover_opening(false)) + " followed by `cover.frontPrompt` (front), or " +
        in_quotes(cover_opening(true)) + " followed by `cover.backPrompt` (back).\n";
    out += "2. " + in_quotes(s(ct::style_lead) + "{cover.style}") +
        ", with the book's `style.prompt` in place of an empty `cover.style`\n";
    out += "3. The sentence about words, one of those listed below.\n";
    out += "4. " + in_quotes(s(ct::print_rules) + " {EDGE SAFETY}") + ", on the back followed by " +
        in_quotes(s(ct::barcode_lead) + "{W}" + s(ct::barcode_middle) + "{H}" + s(ct::barcode_end)) +
        " and, when interior pages are shown on the back, " +
        in_quotes(s(ct::samples_lead) + "{N in a row | C across and R down}" + s(ct::samples_middle) + "{RECTANGLE}" +
            s(ct::samples_end)) +
        "; then always " + in_quotes(ct::complete_figures) + "\n";
    // Explains the {EDGE SAFETY} gap of part 4 in its three cases. The bleed and trim forms differ
    // in their first two pieces and share the rest, and {KEEP}, which all three contain, is
    // explained last.
    out += "\n{EDGE SAFETY} is " + in_quotes(s(ct::comfortably_lead) + "{KEEP}" + s(ct::comfortably_end)) +
        " on a front-only cover or one kept inside the safe area. On a wrap that runs to the bleed it is " +
        in_quotes(s(ct::bleed_lead) + "{LEFT | RIGHT}" + s(ct::bleed_middle) + "{KEEP}" + s(ct::at_least) + "{W}" +
            s(ct::width_share) + "{H}" + s(ct::height_share)) +
        ", and on one that runs to the trim " +
        in_quotes(s(ct::trim_lead) + "{LEFT | RIGHT}" + s(ct::trim_middle) + "{KEEP}" + s(ct::at_least) + "{W}" +
            s(ct::width_share) + "{H}" + s(ct::height_share)) +
        ". {KEEP} is " + in_quotes(ct::keep_all) + " on a front with drawn lettering, otherwise " +
        in_quotes(ct::keep_subjects) + "; the spine edge is LEFT on the front and RIGHT on the back.\n";
    return out;
}

// The barcode corner for a trim, as the cover prompt states it.
std::string barcode_shares(double width_in, double height_in)
{
    // The share is worked out from the trim, held within the limits, and rounded only afterwards.
    // A barcode width of 2 on a trim of 8.5 would be 23.53, written as 24% when the limits allow
    // it. The trim's sides must not be zero.
    const double w = std::clamp(prompts::barcode_width_in / width_in * 100, prompts::barcode_min_width_share,
        prompts::barcode_max_width_share);
    const double h = std::clamp(prompts::barcode_height_in / height_in * 100, prompts::barcode_min_height_share,
        prompts::barcode_max_height_share);
    return whole_number(w) + "% of the width by " + whole_number(h) + "% of the height";
}

std::string number_text(double value)
{
    std::string out = format_f64(value);
    // A whole value is shown without its decimal part: "2.0" becomes "2", while "1.5" stays.
    if (out.ends_with(".0"))
        out.resize(out.size() - 2);
    return out;
}

// ---- Shapes --------------------------------------------------------------

std::string shape_table()
{
    // The label the reader sees and the width divided by the height. The two are written
    // separately, so a changed label needs its ratio changed too.
    struct Row {
        std::string_view trim;
        double ratio;
    };
    // Each division needs one operand with a decimal point: 5 / 8 in whole numbers would be 0, and
    // 16 / 9 would be 1. The rows with a bare ratio or a screen shape show phrases for areas that
    // are no listed trim.
    const Row rows[] = {{"5 x 8 in", 5.0 / 8}, {"6 x 9 in", 6.0 / 9}, {"7 x 10 in", 0.7}, {"8 x 10 in", 0.8},
        {"8.5 x 11 in", 8.5 / 11}, {"8.5 x 8.5 in", 1}, {"8.25 x 6 in", 8.25 / 6}, {"11 x 8.5 in", 11 / 8.5},
        {"a 0.9 ratio", 0.9}, {"a 1.1 ratio", 1.1}, {"a 16:9 area", 16.0 / 9}, {"a 9:16 area", 9.0 / 16}};
    std::string out = "| Art area (width x height) | Shape phrase |\n|---|---|\n";
    // The phrase is asked from the function in the prompt module, so the table shows what that
    // function gives for the ratio.
    for (const Row& row : rows)
        out += "| " + s(row.trim) + " | " + prompts::aspect_phrase(row.ratio).phrase + " |\n";
    return out;
}

// ---- What the app reads from a brief -------------------------------------

// The keywords as `code`, joined by ", ".
template <std::size_t N>
std::string keyword_list(const std::array<std::string_view, N>& words)
{
    std::string out;
    for (std::size_t i = 0; i < N; ++i)
        out += (i > 0 ? ", " : "") + code(words[i]);
    return out;
}

// ---- Plan contract -------------------------------------------------------

// A small plan that draws each warning the skill quotes: two designs, two
// keywords, a cover prompt that names a barcode and quotes the title.
constexpr std::string_view warning_fixture = R"({
  "title": "Garden Friends",
  "setup": {"trim": {"width": 8.5, "height": 11}, "blankPageBetween": false},
  "pages": [
    {"name": "Snail", "title": "", "prompt": "A snail on a leaf.", "elements": ["animal"], "hasText": false},
    {"name": "Bee", "title": "", "prompt": "A bee on a flower.", "elements": ["animal"], "hasText": false}
  ],
  "cover": {"style": "Bold outlines.", "frontPrompt": "A garden path with a barcode corner",
    "backPrompt": "The words \"Garden Friends\" over a hedge", "includeTitle": false, "includeSubtitle": false},
  "listing": {"description": "Garden animals to colour.", "keywords": ["garden coloring", "snail coloring"],
    "categories": []}
})";

// Messages of the plan importer as the skill quotes them. The first four are warnings drawn by one
// plan that parses; the last four are the texts of errors thrown for plans that do not. An empty
// error field means that its fixture was accepted, which plan_messages turns into a failure.
struct PlanMessages {
    std::string short_book;
    std::string keywords;
    std::string barcode;
    std::string quoted_title;
    std::string stops_early;
    std::string not_closed;
    std::string invalid_plan;
    std::string missing_width;
};

// Gets the importer's messages by giving it plans with known mistakes and keeping what it answers.
// Any fixture that stops drawing its message throws, which ends the build step before a text is
// written.
PlanMessages plan_messages()
{
    PlanMessages out;
    const bookplan::BookPlan plan = bookplan::parse_plan_reply(warning_fixture);
    const std::vector<std::string> warnings = bookplan::plan_warnings(plan, false);
    // Returns a copy of the first warning that contains the piece. Each piece must therefore fit
    // only the warning meant, or an earlier one would be quoted in its place without any error.
    auto pick = [&](std::string_view piece) {
        for (const std::string& warning : warnings) {
            if (warning.find(piece) != std::string::npos)
                return warning;
        }
        throw Error("the plan warning fixture no longer gives a warning with \"" + std::string(piece) + "\"");
    };
    out.short_book = pick("prints to");
    out.keywords = pick("keywords");
    out.barcode = pick("barcode");
    out.quoted_title = pick("quotes the title");

    // A plan cut off after its first page, with the list and the outer object still open. The line
    // breaks give the message a position beyond the first line to report.
    try {
        bookplan::parse_plan_reply("{\"title\": \"Garden Friends\",\n\"pages\": [\n{\"name\": \"Snail\"}");
    } catch (const Error& error) {
        out.stops_early = error.what();
    }
    // The same kind of cut, but with ordinary words before the plan and no page list. Its message
    // is kept apart, and the check below only asks that there is one.
    try {
        bookplan::parse_plan_reply("Here is the plan: {\"title\": \"Garden Friends\"");
    } catch (const Error& error) {
        out.not_closed = error.what();
    }
    // This text is complete JSON, so it gets past the syntax and fails on its content. "hasText"
    // holds a text where the fixtures above have true or false.
    try {
        bookplan::parse_plan_reply(R"({"title": "Garden Friends", "setup": {"trim": {"width": 8.5, "height": 11},
            "paper": "glossy"}, "pages": [{"name": "Snail", "prompt": "A snail.", "hasText": "no"}]})");
    } catch (const Error& error) {
        out.invalid_plan = error.what();
    }
    // The trim has a height but no width, the one mistake this fixture is there to show.
    try {
        bookplan::parse_plan_reply(
            R"({"title": "Garden Friends", "setup": {"trim": {"height": 11}}, "pages": [{"name": "S", "prompt": "A."}]})");
    } catch (const Error& error) {
        out.missing_width = error.what();
    }
    // A parse that succeeds skips its catch and leaves the field empty, so the emptiness test
    // finds a fixture that has begun to pass. Exceptions of other types are not caught above and
    // go straight to the caller.
    if (out.invalid_plan.empty() || out.missing_width.empty())
        throw Error("the invalid-plan fixtures no longer fail");
    // The first message must also carry the importer's note about a text that stops early, because
    // the skill quotes that note separately. Both messages are put into the error to show what
    // changed.
    if (out.stops_early.find(bookplan::json_stops_early_note) == std::string::npos || out.not_closed.empty())
        throw Error("the truncated-plan fixtures no longer give the stops-early messages: " + out.stops_early + " / " + out.not_closed);
    return out;
}

// Finds a node of the plan schema by its JSON pointer and lists its permitted texts, quoted and
// joined by "or". A template names the node as "{{schema:<pointer>}}", so the list follows the
// schema.
std::string schema_enum(std::string_view pointer)
{
    const Json& schema = bookplan::book_plan_schema();
    const Json* node = nullptr;
    // Both a malformed pointer and a path that is not there throw the JSON library's own
    // exceptions. They are turned into an Error that names the pointer, so the template's writer
    // can find it.
    try {
        node = &schema.at(Json::json_pointer(std::string(pointer)));
    } catch (const std::exception&) {
        throw Error("no node " + std::string(pointer) + " in the plan schema");
    }
    // The list may stand on the node itself or, when the node is a choice, inside one of its
    // "anyOf" options, as for a value that may also be null. The node's own list goes first, then
    // the first option that has one; later options are not merged in.
    const Json* entries = node->contains("enum") ? &(*node)["enum"] : nullptr;
    if (!entries && node->contains("anyOf")) {
        for (const Json& option : (*node)["anyOf"]) {
            if (option.contains("enum")) {
                entries = &option["enum"];
                break;
            }
        }
    }
    if (!entries || !entries->is_array())
        throw Error("the plan schema node " + std::string(pointer) + " has no enum");
    std::vector<std::string> items;
    // Only texts can be listed: an entry of another type, such as null, makes get throw.
    for (const Json& entry : *entries)
        items.push_back(entry.get<std::string>());
    return in_quotes_choice(items);
}

// ---- Cover fonts ---------------------------------------------------------

std::string cover_font_list()
{
    std::string out;
    for (const fontnames::TypographyPreset& preset : fontnames::typography_presets()) {
        std::vector<std::string> faces;
        for (const fontnames::CuratedFont& font : fontnames::curated_fonts()) {
            // Both remarks can follow the same family, capitals first.
            if (font.group == preset.key)
                faces.push_back(s(font.family) + (font.caps_only ? " (capitals only)" : "") +
                    (font.thin_at_thumb ? " (short titles, set large)" : ""));
        }
        out += "- **" + s(preset.label) + "**: ";
        for (std::size_t i = 0; i < faces.size(); ++i)
            out += (i > 0 ? ", " : "") + faces[i];
        out += ". Small lines: " + s(preset.text_family) + ".\n";
    }
    return out;
}

// One line for each curated font in table order, without the grouping of cover_font_list.
std::string cover_font_uses()
{
    std::string out;
    for (const fontnames::CuratedFont& font : fontnames::curated_fonts())
        out += "- " + s(font.family) + ": " + s(font.use_for) + "\n";
    return out;
}

// Counts the different families among the cover fonts and the presets' small-line fonts. The set
// drops repeats: covers in A and B with small lines in B and C give 3.
std::size_t cover_family_count()
{
    std::set<std::string_view> families;
    for (const fontnames::CuratedFont& font : fontnames::curated_fonts())
        families.insert(font.family);
    for (const fontnames::TypographyPreset& preset : fontnames::typography_presets())
        families.insert(preset.text_family);
    // The list the skill gives is the list the program carries.
    std::set<std::string_view> built_in;
    for (const fonts::BuiltinFont& font : fonts::builtin_fonts())
        built_in.insert(font.family);
    // The sets must match both ways, so a family named but not built in fails, and so does one
    // built in but never named.
    if (families != built_in)
        throw Error("the curated cover fonts and the built-in cover font manifest disagree");
    return families.size();
}

std::string avoided_faces()
{
    std::string out;
    const auto faces = bookplan::avoided_cover_faces();
    for (std::size_t i = 0; i < faces.size(); ++i)
        out += (i > 0 ? ", " : "") + s(faces[i]);
    return out;
}

// ---- Book archive --------------------------------------------------------

std::string manifest_keys()
{
    std::vector<std::string> keys;
    // Unpacks the record's field descriptions and collects their keys from left to right, so the
    // list keeps the declared order and a field added to the record appears by itself.
    std::apply([&](const auto&... field) { (keys.emplace_back(field.key), ...); }, RecordInfo<bookzip::Manifest>::fields);
    std::string out;
    for (std::size_t i = 0; i < keys.size(); ++i)
        out += (i > 0 ? ", " : "") + code(keys[i]);
    return out;
}

// An example manifest of a finished three-page archive, read back by the
// archive importer's own reader before it is quoted.
std::string example_manifest()
{
    // Builds the manifest as JSON, writes it out and reads that very text back, so the quoted
    // example is known to be accepted by read_manifest.
    Json manifest = Json::object();
    manifest["format"] = bookzip::archive_format;
    manifest["version"] = bookzip::archive_version;
    manifest["plan"] = "plan.json";
    manifest["author"] = "Ada Lane";
    manifest["complete"] = true;
    Json pages = Json::array();
    for (int n = 1; n <= 3; ++n) {
        // The two zeros are fixed text, giving "images/001.png" to "images/003.png"; a page number
        // of ten or more would come out one digit too long.
        const std::string file = "images/00" + std::to_string(n) + ".png";
        pages.push_back(Json{{"page", n}, {"file", file}});
    }
    manifest["pages"] = pages;
    manifest["conceptBoard"] = "concept-board.png";
    manifest["front"] = "cover/front.png";
    manifest["back"] = "cover/back.png";
    const std::string text = json_pretty(manifest);
    const bookzip::Manifest read = bookzip::read_manifest(text);
    // Reading without an error is not enough: the format, the number of pages and the complete
    // flag are compared too. The cover and concept board names are not compared here.
    if (read.format != bookzip::archive_format || read.pages.size() != 3 || !read.complete)
        throw Error("the example archive manifest does not read back");
    return text;
}

// ---- Category capture ----------------------------------------------------

const Json& catalog_json()
{
    // Parsed on the first call and kept until the program ends, so the returned reference stays
    // good and later calls cost nothing.
    static const Json parsed = parse_json_value(categories::category_catalog_text());
    return parsed;
}

// Collects the placements at any depth under a category path, in catalogue order. The pointers
// lead into the catalogue's own list and are not copies, so they are good only as long as that
// list is.
std::vector<const categories::Placement*> placements_below(std::string_view branch)
{
    // The separator at the end keeps whole names apart: "Books > Art" finds "Books > Art > Design"
    // but not "Books > Artists > Design", and the branch itself is left out.
    const std::string prefix = std::string(branch) + " > ";
    std::vector<const categories::Placement*> out;
    for (const categories::Placement& placement : categories::category_catalog().placements) {
        if (placement.path.starts_with(prefix))
            out.push_back(&placement);
    }
    // A misspelt path would otherwise leave a gap or a count of 0 in the finished text; here it
    // fails the build.
    if (out.empty())
        throw Error("the category catalogue has no placement below " + std::string(branch));
    return out;
}

// Writes one list line. A placement without a node id is still listed and says so, so the line has
// the same shape in both cases.
std::string placement_line(const categories::Placement& placement)
{
    return "- " + placement.path + " (node id " + (placement.node_id ? *placement.node_id : "not captured") + ")\n";
}

std::string coloring_examples()
{
    std::string out;
    std::size_t n = 0;
    for (const categories::Placement& placement : categories::category_catalog().placements) {
        // Matches the phrase anywhere in the path, with its capitals as written, so a placement
        // deeper under such a category counts too.
        if (placement.path.find("Coloring Books") == std::string::npos)
            continue;
        out += placement_line(placement);
        // Counts first and then compares, so the loop ends right after the fifth line is added;
        // the check below fails only when the catalogue runs out earlier.
        if (++n == 5)
            break;
    }
    if (n < 5)
        throw Error("the category catalogue has fewer than five colouring-book placements");
    return out;
}

// Counts the different names before the first " > ". "Crafts > Paper" and "Crafts > Wood" give
// one, and a path without a separator counts whole, because find then returns npos and substr
// takes everything.
std::size_t parent_count()
{
    std::set<std::string> roots;
    for (const categories::Placement& placement : categories::category_catalog().placements)
        roots.insert(placement.path.substr(0, placement.path.find(" > ")));
    return roots.size();
}

} // namespace

// Fills the table that expand looks names up in. The keys must match the templates letter for
// letter, since an unknown name is an error. The table is built whole on each call, including
// values no template uses, so every fixture and check behind it runs in each build.
SkillValues skill_values()
{
    SkillValues v;

    // Page prompt.
    v["page.parts"] = page_parts();
    v["page.opening"] = page_opening("{SHAPE}", "{MEDIUM}", "{KIND}");
    v["page.closing"] = s(pt::generate_lead) + "{SQUARE | PORTRAIT | LANDSCAPE}" + s(pt::generate_tail);
    v["page.medium_kind_table"] = medium_kind_table();
    v["page.art_mode_sentences"] = art_mode_sentences();
    v["page.boundary_sentences"] = boundary_sentences();
    v["page.element_cues"] = element_cues();
    v["page.element_cue_count"] = std::to_string(element_cue_count());
    v["page.style_lead"] = s(pt::style_lead);
    v["page.leave_out_lead"] = s(pt::leave_out_lead);
    v["page.title_rule"] = s(pt::title_rule);
    v["page.default_lettering"] = s(pt::default_lettering);
    v["page.description_placeholder"] = s(pt::description_placeholder);
    v["page.shape_table"] = shape_table();
    v["page.square_phrase"] = s(pt::square_phrase);

    // What the page analysis reads from a brief.
    v["analysis.edge_words"] = keyword_list(prompts::words::edge);
    v["analysis.puzzle_words"] = keyword_list(prompts::words::puzzle);
    // Two keyword lists are joined into one value, because the skill presents both as words for
    // diagram pages.
    v["analysis.diagram_words"] = keyword_list(prompts::words::diagram) + ", " + keyword_list(prompts::words::labelled);
    v["analysis.activity_words"] = keyword_list(prompts::words::activity);
    v["kdp.min_pages"] = std::to_string(kdp::min_pages);
    v["kdp.max_pages"] = std::to_string(kdp::max_pages);

    // Cover prompt.
    v["cover.parts"] = cover_parts();
    v["cover.front_opening"] = cover_opening(false);
    v["cover.back_opening"] = cover_opening(true);
    v["cover.word_sentences"] = cover_word_sentences();
    v["cover.artwork_only"] = s(ct::artwork_only);
    v["cover.scene_high"] = s(ct::scene_high);
    v["cover.scene_middle"] = s(ct::scene_middle);
    v["cover.scene_low"] = s(ct::scene_low);
    v["cover.high_zone_below"] = whole_number(prompts::high_zone_below);
    v["cover.middle_zone_below"] = whole_number(prompts::middle_zone_below);
    v["cover.barcode_width_in"] = number_text(prompts::barcode_width_in);
    v["cover.barcode_height_in"] = number_text(prompts::barcode_height_in);
    v["cover.barcode_width_range"] = whole_number(prompts::barcode_min_width_share) + " to " +
        whole_number(prompts::barcode_max_width_share);
    v["cover.barcode_height_range"] = whole_number(prompts::barcode_min_height_share) + " to " +
        whole_number(prompts::barcode_max_height_share);
    // The barcode shares for one common trim, worked out by the same limits that the ranges above
    // quote.
    v["cover.barcode_example"] = barcode_shares(8.5, 11);
    v["cover.barcode_sentence"] = s(ct::barcode_lead) + "{W}" + s(ct::barcode_middle) + "{H}" + s(ct::barcode_end);
    v["cover.print_rules"] = s(ct::print_rules);
    v["cover.complete_figures"] = s(ct::complete_figures);
    v["cover.back_no_text"] = s(ct::back_no_text);
    v["cover.example_zone"] = example_zone();

    // Plan contract and the importer's messages.
    const PlanMessages messages = plan_messages();
    v["plan.warning_short_book"] = messages.short_book;
    v["plan.warning_keywords"] = messages.keywords;
    v["plan.warning_barcode"] = messages.barcode;
    v["plan.warning_quoted_title"] = messages.quoted_title;
    v["plan.error_stops_early"] = messages.stops_early;
    v["plan.error_not_closed"] = messages.not_closed;
    v["plan.error_invalid_plan"] = messages.invalid_plan;
    v["plan.error_trim_without_width"] = messages.missing_width;
    v["plan.error_invalid_lead"] = s(bookplan::json_fault_lead) + "L" + s(bookplan::json_fault_column) + "C";
    // The white space around the note serves to join it to a message; quoted alone it is trimmed.
    // plan_messages searches for it untrimmed.
    v["plan.error_stops_early_note"] = s(trim_white_space(bookplan::json_stops_early_note));
    v["plan.min_printed_pages"] = std::to_string(bookplan::min_printed_pages);
    v["plan.keyword_count"] = std::to_string(bookplan::listing_keyword_slots);
    v["plan.keyword_max_chars"] = std::to_string(bookplan::keyword_max_chars);
    v["plan.max_description_chars"] = grouped(bookplan::max_description_chars);
    v["plan.max_categories"] = std::to_string(bookplan::max_listing_categories);
    v["plan.max_sample_cards"] = std::to_string(bookplan::max_sample_cards);
    v["plan.page_title_style"] = s(textout::page_title_style);
    v["plan.paper"] = in_quotes_choice(enum_names<model::Paper>());
    v["plan.art_mode"] = in_quotes_choice(enum_names<model::ArtMode>());
    v["plan.complexity"] = in_quotes_choice(enum_names<model::Complexity>());
    v["plan.elements"] = in_quotes_choice(enum_names<model::ElementKind>());

    // Cover fonts.
    v["fonts.cover_list"] = cover_font_list();
    v["fonts.cover_uses"] = cover_font_uses();
    v["fonts.display_count"] = std::to_string(fontnames::curated_fonts().size());
    v["fonts.look_count"] = std::to_string(fontnames::typography_presets().size());
    v["fonts.family_count"] = std::to_string(cover_family_count());
    v["fonts.default"] = s(fontnames::default_curated_font().family);
    v["fonts.avoided"] = avoided_faces();
    v["fonts.avoided_count"] = std::to_string(bookplan::avoided_cover_faces().size());

    // Book archive.
    v["zip.manifest_file"] = s(bookzip::manifest_file_name);
    v["zip.format"] = s(bookzip::archive_format);
    v["zip.version"] = std::to_string(bookzip::archive_version);
    v["zip.manifest_keys"] = manifest_keys();
    v["zip.example_manifest"] = example_manifest();
    v["zip.backup_manifest"] = s(bookzip::backup_manifest_text);
    v["zip.max_entries"] = grouped(bookzip::max_archive_entries);
    // Shifting by 20 divides by 1,048,576 and by 30 by 1,073,741,824. The rest is dropped, so a
    // limit that is not a whole number of units would be quoted too low.
    v["zip.max_entry_mb"] = std::to_string(bookzip::max_entry_bytes >> 20) + " MB";
    v["zip.max_total_gb"] = std::to_string(bookzip::max_archive_bytes >> 30) + " GB";
    // One is added before the shift so that a limit one byte short of a whole number of megabytes
    // is quoted as that number: 16,777,215 would give 15 without it and gives 16 with it.
    v["zip.max_json_mb"] = std::to_string((bookzip::max_json_bytes + 1) >> 20) + " MB";

    // Category capture.
    const Json& catalog = catalog_json();
    v["categories.captured_on"] = categories::category_catalog().captured_on;
    // These three are read from the catalogue's raw JSON. A missing key gives an empty text and
    // does not stop the build, unlike most checks behind this table.
    v["categories.marketplace"] = catalog.value("marketplace", std::string());
    v["categories.format"] = catalog.value("format", std::string());
    v["categories.source"] = catalog.value("source", std::string());
    v["categories.placement_count"] = grouped(categories::category_catalog().placements.size());
    v["categories.parent_count"] = std::to_string(parent_count());
    v["categories.coloring_examples"] = coloring_examples();
    return v;
}

// Serves the names that expand could not find in the table and has split at their first colon. The
// argument arrives as written in the template, blanks included, so it must match the schema
// pointer or the category path exactly.
std::string skill_value_with_argument(std::string_view name, std::string_view argument)
{
    if (name == "schema")
        return schema_enum(argument);
    if (name == "branch") {
        std::string out;
        for (const categories::Placement* placement : placements_below(argument))
            out += placement_line(*placement);
        return out;
    }
    // Uses the same search as "branch", so the number always agrees with the lines listed for that
    // path.
    if (name == "branch-count")
        return std::to_string(placements_below(argument).size());
    // The name and argument are put together again, so the message shows the placeholder as the
    // template has it.
    throw Error("unknown placeholder {{" + std::string(name) + ":" + std::string(argument) + "}}");
}

} // namespace folvyn::skills
