/*
 * Collects advice about a finished plan as sentences for the user, and neither changes nor rejects
 * the plan. plan_warnings copies the warnings the plan already carries, then passes that one
 * vector through six review steps, each of which appends to it; the call order is therefore the
 * order the user reads. The steps share no other state and do not read each other's findings.
 * Prompts and styles are searched for fixed phrases in lower-cased text, while fonts and element
 * words are looked up in the program's own lists.
 */
#include "bookplan/warnings.hpp"

#include "base/unicode.hpp"
#include "bookplan/convert.hpp"
#include "bookplan/values.hpp"
#include "fontnames/fontnames.hpp"
#include "prompts/subjects.hpp"

#include <algorithm>
#include <array>
#include <set>

namespace folvyn::bookplan {

namespace {

// Caps the names in one message; further unknown words are left out of it without a note.
constexpr std::size_t listed_element_names = 6;

// The phrases in these tables must be lower case, because they are searched for in lower-cased
// text. They match inside longer words too, so "placeholder" also finds "placeholders".
constexpr std::array<std::string_view, 3> barcode_words{"barcode", "bar code", "isbn"};
constexpr std::array<std::string_view, 6> placeholder_words{
    "blank box", "empty box", "white rectangle", "banner for the title", "space for the title", "placeholder"};
constexpr std::array<std::string_view, 9> colour_words{"colourful", "colorful", "pastel", "vibrant colours",
    "vibrant colors", "bright colours", "bright colors", "watercolour", "watercolor"};

bool ascii_equal_ignoring_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (fold(a[i]) != fold(b[i]))
            return false;
    }
    return true;
}

// The order of the table decides, not the place in the text: with "watercolor and pastel" the
// result is "pastel", which stands earlier in colour_words. The view returned points into the
// table, not into the text.
template <std::size_t N>
std::optional<std::string_view> first_word_in(std::string_view text, const std::array<std::string_view, N>& words)
{
    for (std::string_view word : words) {
        if (text.find(word) != std::string_view::npos)
            return word;
    }
    return std::nullopt;
}

void review_text_styles(const BookPlan& plan, std::vector<std::string>& warnings)
{
    for (std::size_t i = 0; i < plan.text_styles.size(); ++i) {
        const std::string& id = plan.text_styles[i].id;
        // Looks at earlier styles only, so the first holder of an id is not reported: for the ids
        // "a", "b", "a" the warning names textStyles[2] alone.
        const bool repeated = std::any_of(plan.text_styles.begin(), plan.text_styles.begin() + static_cast<long>(i),
            [&](const model::TextStyle& earlier) { return earlier.id == id; });
        if (is_blank(id) || repeated)
            warnings.push_back(
                "textStyles[" + std::to_string(i) + "].id: empty or duplicate style id; the app ignores this style.");
    }
    for (std::size_t p = 0; p < plan.pages.size(); ++p) {
        const PlannedPage& page = plan.pages[p];
        for (std::size_t t = 0; t < page.texts.size(); ++t) {
            const std::string& style = page.texts[t].style;
            // Ids are compared exactly, so a text that asks for "Title" does not find a style
            // called "title".
            const bool known = std::any_of(plan.text_styles.begin(), plan.text_styles.end(),
                [&](const model::TextStyle& text_style) { return text_style.id == style; });
            if (!known)
                warnings.push_back("pages[" + std::to_string(p) + "].texts[" + std::to_string(t) +
                    "].style: unknown text style \"" + style + "\"; this text will not print.");
        }
        // An empty complexity means none was given and draws no warning.
        if (!page.complexity.empty() && !parse_complexity(page.complexity))
            warnings.push_back("pages[" + std::to_string(p) + "].complexity: unknown value \"" + page.complexity +
                "\"; use simple, medium or rich.");
    }
}

void review_samples(const BookPlan& plan, std::vector<std::string>& warnings)
{
    if (!plan.cover.samples)
        return;
    const PlannedSamples& samples = *plan.cover.samples;
    const std::size_t designs = plan.pages.size();
    // Holds the valid positions met so far. With five designs, the list 2, 2, 9 reports the second
    // 2 as a duplicate and 9 as not existing; 9 never enters the set, so a second 9 would again be
    // reported as not existing.
    std::set<std::uint32_t> seen;
    for (std::size_t i = 0; i < samples.pages.size(); ++i) {
        const std::uint32_t n = samples.pages[i];
        const std::string place = "cover.samples.pages[" + std::to_string(i) + "]: ";
        if (n == 0 || n > designs)
            warnings.push_back(place + "page " + std::to_string(n) + " does not exist; page positions run from 1 to " +
                std::to_string(designs) + ". The app ignores it.");
        else if (!seen.insert(n).second)
            warnings.push_back(place + "duplicate page " + std::to_string(n) + "; the app shows it once.");
    }
    // Counts the entries as listed, duplicates and positions that do not exist included. The 6 is
    // written out in the message, so it has to change together with max_sample_cards.
    if (samples.pages.size() > max_sample_cards)
        warnings.push_back("cover.samples.pages: at most 6 samples can be shown.");
    if (samples.rows && *samples.rows != 1 && *samples.rows != 2)
        warnings.push_back("cover.samples.rows: use 1 or 2; the app clamps this value.");
}

void review_print_and_listing(const BookPlan& plan, bool blank_page_between, std::vector<std::string>& warnings)
{
    const std::size_t designs = plan.pages.size();
    // The plan's own setting wins over the caller's flag. With blanks between, 12 designs print to
    // 24 pages and pass, while 11 print to 22 and are warned about.
    const bool doubled = plan.setup.blank_page_between.value_or(blank_page_between);
    const std::size_t printed = doubled ? designs * 2 : designs;
    if (printed < min_printed_pages)
        warnings.push_back("This plan prints to " + std::to_string(printed) + " pages (" + std::to_string(designs) +
            " designed" + (doubled ? ", each followed by a blank" : "") +
            ") — KDP paperbacks need at least 24. Ask the chat for more designs before drawing; the "
            "app can pad with blanks at export, but a padded short book is not what a buyer paid for.");

    const model::Listing& listing = plan.listing;
    // A listing with neither a description nor keywords counts as not written yet, so its
    // categories are not checked either.
    if (is_blank(listing.description) && listing.keywords.empty())
        return;
    // Too few keywords are reported as well as too many, since the slots are a fixed number.
    if (listing.keywords.size() != listing_keyword_slots)
        warnings.push_back(
            "The listing has " + std::to_string(listing.keywords.size()) + " keywords; KDP gives exactly 7 slots.");
    for (const std::string& keyword : listing.keywords) {
        // Counted in code points, not bytes, so accented letters do not use up the limit faster.
        // Only the first keyword over the limit is named; the loop then ends.
        if (code_point_count(keyword) > keyword_max_chars) {
            warnings.push_back("Keyword \"" + keyword + "\" is over 50 characters and will be cut by KDP.");
            break;
        }
    }
    if (listing.categories.size() > max_listing_categories)
        warnings.push_back(
            "The listing names " + std::to_string(listing.categories.size()) + " categories; KDP allows 3.");
}

void review_cover_prompts(const BookPlan& plan, std::vector<std::string>& warnings)
{
    const std::string_view title = trim_white_space(plan.title);
    // Pairs each prompt with the words that name it in a message. The pointers refer to the plan's
    // own strings, which outlive the loop.
    const std::pair<std::string_view, const std::string*> prompts[] = {
        {"front cover prompt", &plan.cover.front_prompt},
        {"back cover prompt", &plan.cover.back_prompt},
    };
    for (const auto& [name, prompt] : prompts) {
        const std::string lowered = to_lower_full(*prompt);
        if (first_word_in(lowered, barcode_words))
            warnings.push_back("The " + std::string(name) +
                " mentions a barcode — a model told about one paints one; describe scenery there "
                "instead.");
        // Searches the prompt as written, not the lowered copy, so only the title in its exact
        // case between straight double quotes counts. Without the check for an empty title, a bare
        // pair of quotes would match.
        if (!title.empty() && prompt->find("\"" + std::string(title) + "\"") != std::string::npos)
            warnings.push_back("The " + std::string(name) +
                " quotes the title — the app sets the title itself, so it would be drawn twice.");
        if (first_word_in(lowered, placeholder_words))
            warnings.push_back("The " + std::string(name) +
                " asks for a blank area or placeholder — ask for calm scenery where the words go "
                "instead.");
    }
}

void review_cover_fonts(const BookPlan& plan, std::vector<std::string>& warnings)
{
    // The texts inside the cover take precedence; the plan's separate cover_texts are used only
    // when the cover has none. The review does not merge the two.
    const std::optional<Json>& texts = plan.cover.texts ? plan.cover.texts : plan.cover_texts;
    if (!texts || !texts->is_array())
        return;
    for (const Json& element : *texts) {
        if (!element.is_object())
            continue;
        auto font = element.find("font");
        if (font == element.end() || !font->is_string())
            continue;
        const std::string face(trim_white_space(font->get_ref<const std::string&>()));
        if (face.empty())
            continue;
        // The overused faces are tested first and end the turn, so one element gives at most one
        // font warning even when its face is missing from the curated list too.
        const bool avoided = std::any_of(fontnames::overused_fonts().begin(), fontnames::overused_fonts().end(),
            [&](std::string_view avoided_face) { return ascii_equal_ignoring_case(avoided_face, face); });
        if (avoided) {
            warnings.push_back("Cover font \"" + face + "\" is one of the faces every KDP cover already uses.");
            continue;
        }
        // Both sides go through font_name_key, so the given name and the curated family are
        // compared in the same form.
        const std::string key = fontnames::font_name_key(face);
        const auto curated = fontnames::curated_fonts();
        const bool listed = std::any_of(curated.begin(), curated.end(),
            [&](const fontnames::CuratedFont& entry) { return fontnames::font_name_key(entry.family) == key; });
        if (!listed && !fontnames::preset_text_font(face))
            warnings.push_back(
                "Cover font \"" + face + "\" is not on the app's list; the app will set that layer in a fallback.");
    }
}

void review_style_and_elements(const BookPlan& plan, std::vector<std::string>& warnings)
{
    if (plan.setup.art_mode != model::ArtMode::color) {
        // The lowered style is a temporary, but the word found is a view into colour_words and
        // stays valid after it is gone. One word is quoted even when the style holds several.
        if (auto word = first_word_in(to_lower_full(plan.style), colour_words))
            warnings.push_back("The interior style says \"" + std::string(*word) +
                "\" but the book is not a colour book — that leaks colour into every page.");
    }
    std::vector<std::string> unknown;
    for (const PlannedPage& page : plan.pages) {
        for (const std::string& element : page.elements) {
            if (is_blank(element) || prompts::subject_category_of_word(element) != prompts::no_subject_category)
                continue;
            // A linear search in a vector, rather than a set, keeps the words in the order the
            // pages use them. Spellings are compared exactly, so "Zorb" and "zorb" would be listed
            // as two.
            if (std::find(unknown.begin(), unknown.end(), element) == unknown.end())
                unknown.push_back(element);
        }
    }
    if (unknown.empty())
        return;
    std::string names;
    for (std::size_t i = 0; i < unknown.size() && i < listed_element_names; ++i) {
        if (i > 0)
            names += ", ";
        names += unknown[i];
    }
    warnings.push_back(
        "The app does not recognise these page elements, so it adds no drawing guidance for them: " + names + ".");
}

} // namespace

std::span<const std::string_view> avoided_cover_faces() { return fontnames::overused_fonts(); }

std::vector<std::string> plan_warnings(const BookPlan& plan, bool blank_page_between)
{
    std::vector<std::string> warnings = plan.warnings;
    review_text_styles(plan, warnings);
    review_samples(plan, warnings);
    review_print_and_listing(plan, blank_page_between, warnings);
    review_cover_prompts(plan, warnings);
    review_cover_fonts(plan, warnings);
    review_style_and_elements(plan, warnings);
    return warnings;
}

} // namespace folvyn::bookplan
