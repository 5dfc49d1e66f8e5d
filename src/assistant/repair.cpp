/*
 * Brings a book's settings back within their limits and puts into words how two JSON forms of a
 * book differ. sanitize_book_settings changes the project in place; the Repairs helper and the
 * functions it is passed to append to one list, so notes come out in the order of the checks. The
 * trim size is repaired before the cover because some cover limits are taken from it.
 * document_change_notes works separately: it walks two JSON values side by side and adds a line
 * for a differing leaf or array length, up to max_change_notes, leaving both values untouched.
 */
#include "assistant/repair.hpp"

#include "assistant/edits.hpp"
#include "base/isolate.hpp"
#include "base/unicode.hpp"
#include "bookplan/cover_texts.hpp"
#include "fontnames/fontnames.hpp"

#include <charconv>
#include <cmath>
#include <optional>
#include <set>
#include <string_view>

namespace folvyn::assistant {

namespace {

constexpr std::size_t max_sample_pages = 6;
constexpr std::size_t max_keywords = 7;
// The notes for this limit and the two below spell the number out in their text, so a new value
// has to be changed there too.
constexpr std::size_t max_keyword_chars = 50;
constexpr std::size_t max_categories = 3;
constexpr std::size_t max_description_chars = 4000;
constexpr std::size_t max_shown_value = 70;

// Shortest digits, never an exponent, a whole number without a point.
std::string number_text(double value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    // Fixed notation can need over 300 characters: 1e308 has 309 digits, and the smallest values
    // run to more than 320 places after the point.
    char buffer[400];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (error != std::errc())
        return std::to_string(value);
    return std::string(buffer, end);
}

// Keeps a reference to the caller's list, which must outlive this object. Notes pushed to that
// list directly fall in order between those made here.
class Repairs {
public:
    explicit Repairs(std::vector<std::string>& notes)
        : m_notes(notes)
    {
    }

    void range(std::string_view key, double& value, double lo, double hi)
    {
        // NaN fails both comparisons and so reaches the repair. Finite values go to the nearer
        // bound, while NaN and both infinities become lo: with limits 0.2 and 4, 9 becomes 4 and
        // infinity becomes 0.2.
        if (value >= lo && value <= hi)
            return;
        const double repaired = std::isfinite(value) ? (value < lo ? lo : hi) : lo;
        m_notes.push_back(std::string(key) + " was " + number_text(value) + ", clamped to " + number_text(repaired));
        value = repaired;
    }

    void range(std::string_view key, std::optional<double>& value, double lo, double hi)
    {
        // An empty optional stays empty and gives no note.
        if (value)
            range(key, *value, lo, hi);
    }

    void colour(std::string_view key, std::string& value, std::string_view reset)
    {
        // An accepted colour is kept exactly as written, with its white space or short form;
        // nothing is normalised here.
        if (valid_colour(value))
            return;
        m_notes.push_back(std::string(key) + " was not a #rrggbb colour (" + value + "), reset to " + std::string(reset));
        value = std::string(reset);
    }

    void note(std::string text) { m_notes.push_back(std::move(text)); }

    // Accepts three or six hex digits after trimming, with or without leading '#' signs: "fff" and
    // " #e4e4e7 " pass, "#ffff" and "red" do not. Empty text fails, so a caller that gives blank a
    // meaning must test for it first, as repair_cover does for lettering.color.
    static bool valid_colour(std::string_view text)
    {
        std::string_view digits = trim_white_space(text);
        while (!digits.empty() && digits.front() == '#')
            digits.remove_prefix(1);
        if (digits.size() != 3 && digits.size() != 6)
            return false;
        for (char c : digits) {
            if (hex_digit_value(c) < 0)
                return false;
        }
        return true;
    }

private:
    std::vector<std::string>& m_notes;
};

// `notes` must be the list that `repairs` writes to; it is passed as well because the cover text
// check returns finished notes.
void repair_cover(model::Project& book, Repairs& repairs, std::vector<std::string>& notes)
{
    model::CoverSpec& cover = book.cover;
    repairs.colour("cover.background", cover.background, "#ffffff");
    repairs.range("cover.safeIn", cover.safe_in, 0, 1);
    // A null colour is left alone. One that is present but unreadable, empty text included, is
    // only emptied here; the loop after the cover texts turns the empty string into null.
    for (auto [key, value] : {std::pair{"cover.backColor", &cover.back_color}, {"cover.spineColor", &cover.spine_color}}) {
        if (*value && !Repairs::valid_colour(**value)) {
            repairs.note(std::string(key) + " was not a #rrggbb colour, cleared to null");
            **value = "";
        }
    }
    model::CoverLettering& lettering = cover.lettering;
    // A blank font stays as it is. Any other name is replaced by the family of the built-in font
    // chosen for it, and a note is added only when the choice brings one.
    if (!trim_white_space(lettering.font).empty()) {
        fontnames::CuratedChoice choice = fontnames::builtin_font_for_name(lettering.font);
        lettering.font = std::string(choice.font->family);
        if (choice.note)
            repairs.note("cover.lettering.font: " + *choice.note);
    }
    // Blank means automatic and is therefore not reported.
    if (!trim_white_space(lettering.color).empty() && !Repairs::valid_colour(lettering.color)) {
        repairs.note("cover.lettering.color was not a #rrggbb colour (" + lettering.color + "), cleared to automatic");
        lettering.color.clear();
    }
    if (lettering.effect_color && !Repairs::valid_colour(*lettering.effect_color)) {
        repairs.note("cover.lettering.effectColor was not a #rrggbb colour, cleared to null");
        lettering.effect_color.reset();
    }
    repairs.range("cover.lettering.scale", lettering.scale, 0.6, 1.4);
    for (std::string& text : bookplan::sanitize_cover_texts(cover.texts, "cover.texts"))
        notes.push_back(std::move(text));
    for (std::optional<std::string>* value : {&cover.back_color, &cover.spine_color}) {
        if (*value && value->value().empty())
            value->reset();
    }

    model::SampleGrid& samples = cover.samples;
    std::vector<std::string> kept;
    std::set<std::string, std::less<>> seen;
    // References are stored as page ids, whatever form they came in. Repeats are found after that
    // step, so "2" and the id of page 2 give one entry, and the second is dropped without a note.
    // A reference that cannot be resolved costs only itself, not the whole list.
    for (const std::string& reference : samples.pages) {
        try {
            const std::string& page_id = book.pages[resolve_page_ref(book.pages, reference)].id;
            if (seen.insert(page_id).second)
                kept.push_back(page_id);
        } catch (const std::exception& error) {
            repairs.note(std::string("cover.samples.pages: ") + error.what() + "; dropped");
        }
    }
    // Cutting comes after repeats and unknown references are gone, so they use up no place. With 8
    // pages left, the first 6 stay and the note reports the last 2.
    if (kept.size() > max_sample_pages) {
        repairs.note("the back shows at most " + std::to_string(max_sample_pages) + " sample pages; the last " +
            std::to_string(kept.size() - max_sample_pages) + " were dropped");
        kept.resize(max_sample_pages);
    }
    samples.pages = std::move(kept);
    if (samples.rows < 1 || samples.rows > 2) {
        repairs.note("cover.samples.rows was " + std::to_string(samples.rows) + ", clamped to 1-2");
        samples.rows = samples.rows < 1 ? 1 : 2;
    }
    repairs.range("cover.samples.gapIn", samples.gap_in, 0, 2);
    repairs.range("cover.samples.radiusIn", samples.radius_in, 0, 1);
    // Needs the repaired trim size: its minimum of 1 keeps this upper limit above the lower one of
    // 0.3.
    repairs.range("cover.samples.cardWidthIn", samples.card_width_in, 0.3, book.trim.width);
    repairs.range("cover.samples.xIn", samples.x_in, 0, book.trim.width);
    repairs.range("cover.samples.yIn", samples.y_in, 0, book.trim.height);
}

// 0 becomes 1, and 101 to 255 become 100.
void repair_quality(Repairs& repairs, std::string_view key, std::uint8_t& quality)
{
    if (quality >= 1 && quality <= 100)
        return;
    repairs.note(std::string(key) + " clamped to 1-100");
    quality = quality < 1 ? 1 : 100;
}

void repair_listing(model::Listing& listing, Repairs& repairs)
{
    // Blank keywords go without a note and before the count, so nine entries with two blank ones
    // still fit the seven slots.
    std::vector<std::string> keywords;
    for (const std::string& keyword : listing.keywords) {
        std::string_view trimmed = trim_white_space(keyword);
        if (!trimmed.empty())
            keywords.emplace_back(trimmed);
    }
    if (keywords.size() > max_keywords) {
        repairs.note("KDP has " + std::to_string(max_keywords) + " keyword slots; the last " +
            std::to_string(keywords.size() - max_keywords) + " were dropped");
        keywords.resize(max_keywords);
    }
    for (std::string& keyword : keywords) {
        // Length is counted in code points, not bytes. The note quotes the whole keyword, so it
        // has to be built before the cut.
        if (code_point_count(keyword) > max_keyword_chars) {
            repairs.note("keyword \"" + keyword + "\" was over 50 characters and was cut");
            keyword = first_characters(keyword, max_keyword_chars);
        }
    }
    listing.keywords = std::move(keywords);
    if (listing.categories.size() > max_categories) {
        repairs.note("KDP allows 3 categories; the rest were dropped");
        listing.categories.resize(max_categories);
    }
    if (code_point_count(listing.description) > max_description_chars) {
        repairs.note("the description was over 4000 characters and was cut");
        listing.description = first_characters(listing.description, max_description_chars);
    }
}

// The shown form of one leaf of a change note.
std::string shown_value(const Json& value, NoteTexts form)
{
    if (value.is_null())
        return "null";
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        // Empty text is returned bare, in either form, so a cleared value leaves nothing after the
        // arrow.
        if (text.empty())
            return text;
        if (code_point_count(text) <= max_shown_value)
            return quoted_text(text, form);
        return quoted_text(first_characters(text, max_shown_value) + "…", form);
    }
    return cut_utf8(json_compact(value), max_shown_value, "…");
}

// Decides what counts as a change. An integer and a float always differ, so 1 against 1.0 is a
// change, while signed and unsigned integers of equal value match. Numbers are handled before the
// type check because those two integer kinds have different types. Key order in objects does not
// matter; order in arrays does.
bool same_value(const Json& a, const Json& b)
{
    if (a.is_number() && b.is_number()) {
        if (a.is_number_float() != b.is_number_float())
            return false;
        if (a.is_number_float())
            return a.get<double>() == b.get<double>();
        if (a.is_number_unsigned() && b.is_number_unsigned())
            return a.get<std::uint64_t>() == b.get<std::uint64_t>();
        if (a.is_number_unsigned() || b.is_number_unsigned()) {
            const Json& u = a.is_number_unsigned() ? a : b;
            const Json& s = a.is_number_unsigned() ? b : a;
            // The sign is tested before the cast, since -1 would otherwise become the largest
            // 64-bit value and could match it.
            return s.get<std::int64_t>() >= 0 && static_cast<std::uint64_t>(s.get<std::int64_t>()) == u.get<std::uint64_t>();
        }
        return a.get<std::int64_t>() == b.get<std::int64_t>();
    }
    if (a.type() != b.type())
        return false;
    if (a.is_array()) {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!same_value(a[i], b[i]))
                return false;
        }
        return true;
    }
    if (a.is_object()) {
        if (a.size() != b.size())
            return false;
        // The sizes are already equal, so finding each key of `a` in `b` proves that the key sets
        // are the same.
        for (auto it = a.begin(); it != a.end(); ++it) {
            auto other = b.find(it.key());
            if (other == b.end() || !same_value(*it, *other))
                return false;
        }
        return true;
    }
    return a == b;
}

// Only the part after the last dot is compared, so "cover.metrics" is skipped just like "metrics".
// The test runs before the walk goes deeper, which hides everything below such a key as well.
bool skipped_key(std::string_view path)
{
    const std::size_t dot = path.rfind('.');
    const std::string_view last = dot == std::string_view::npos ? path : path.substr(dot + 1);
    return last == "updatedAt" || last == "metrics" || last == "monoTracedWith" || last == "monoColourScreened" ||
        last == "verified";
}

// Recurses with a growing path and stops at equal values, so only differing branches are followed.
// The limit is tested on entry to each call, which ends the additions once the list is full.
void diff_document_json(
    const Json& before, const Json& after, const std::string& path, NoteTexts form, std::vector<std::string>& notes)
{
    if (notes.size() >= max_change_notes || same_value(before, after) || skipped_key(path))
        return;
    if (before.is_array() && after.is_array()) {
        // Arrays of different length give only the counts, such as "pages: 4 → 5 items". Equal
        // lengths are compared place by place, so swapping two items shows up as changes in both.
        if (before.size() != after.size()) {
            notes.push_back(path + ": " + std::to_string(before.size()) + " → " + std::to_string(after.size()) + " items");
            return;
        }
        for (std::size_t i = 0; i < before.size(); ++i) {
            // Places count from 1 and the label uses the new name: index 1 named Cat gives
            // "pages[2] Cat", and a field in it "pages[2] Cat.prompt".
            std::string child = path + "[" + std::to_string(i + 1) + "]";
            const Json& item = after[i];
            if (item.is_object()) {
                auto name = item.find("name");
                if (name != item.end() && name->is_string())
                    child += " " + quoted_text(name->get_ref<const std::string&>(), form);
            }
            diff_document_json(before[i], item, child, form, notes);
        }
        return;
    }
    if (before.is_object() && after.is_object()) {
        // A key missing on one side is compared as null, so a missing key against an explicit null
        // gives no note. The first loop covers changed and removed keys, the second only added
        // ones, so no key is visited twice.
        static const Json null_value;
        auto child_path = [&](const std::string& key) { return path.empty() ? key : path + "." + key; };
        for (auto it = before.begin(); it != before.end(); ++it) {
            auto other = after.find(it.key());
            diff_document_json(*it, other == after.end() ? null_value : *other, child_path(it.key()), form, notes);
        }
        for (auto it = after.begin(); it != after.end(); ++it) {
            if (!before.contains(it.key()))
                diff_document_json(null_value, *it, child_path(it.key()), form, notes);
        }
        return;
    }
    // Also reached when the two sides are of different kinds, for instance null replaced by an
    // object, which is then shown as shortened compact JSON.
    notes.push_back(path + ": " + shown_value(before, form) + " → " + shown_value(after, form));
}

} // namespace

std::vector<std::string> sanitize_book_settings(model::Project& book)
{
    std::vector<std::string> notes;
    Repairs repairs(notes);
    repairs.range("trim.width", book.trim.width, 1, 24);
    repairs.range("trim.height", book.trim.height, 1, 24);
    if (book.ink_darkness < 5 || book.ink_darkness > 100) {
        const std::uint8_t repaired = book.ink_darkness < 5 ? 5 : 100;
        repairs.note("inkDarkness was " + std::to_string(book.ink_darkness) + ", clamped to " + std::to_string(repaired));
        book.ink_darkness = repaired;
    }
    // An empty optional does not equal 0, so null passes without a note.
    if (book.page_count_override == 0u) {
        repairs.note("pageCountOverride 0 is meaningless, cleared to null");
        book.page_count_override.reset();
    }
    repairs.colour("pdf.background", book.pdf.background, "#ffffff");
    repairs.range("pdf.marginIn", book.pdf.margin_in, 0, 3);
    repairs.range("border.thicknessPt", book.border.thickness_pt, 0, 72);
    repairs.range("border.radiusPt", book.border.radius_pt, 0, 400);
    repairs.range("border.insetIn", book.border.inset_in, 0, 3);
    repairs.range("border.paddingIn", book.border.padding_in, 0, 3);
    repairs.range("border.zoom", book.border.zoom, 0.2, 4);
    repairs.colour("border.color", book.border.color, "#000000");
    repairs.range("mono.strokePx", book.mono.stroke_px, 0.5, 60);
    repairs.range("mono.thinFactor", book.mono.thin_factor, 0.5, 20);
    repairs.range("mono.minAreaFrac", book.mono.min_area_frac, 0, 0.1);
    repairs.colour("mono.fill", book.mono.fill, "#e4e4e7");
    repair_cover(book, repairs, notes);
    repairs.range("export.maxDpi", book.export_options.max_dpi, 72, 1200);
    repair_quality(repairs, "export.jpegQuality", book.export_options.jpeg_quality);
    repair_quality(repairs, "export.coverJpegQuality", book.export_options.cover_jpeg_quality);
    repair_listing(book.listing, repairs);
    return notes;
}

// Adds no quotation marks: the text comes back unchanged unless the isolated form is asked for.
std::string quoted_text(std::string_view text, NoteTexts form)
{
    return form == NoteTexts::isolated ? isolated_text(text) : std::string(text);
}

std::vector<std::string> document_change_notes(const Json& before, const Json& after, NoteTexts form)
{
    std::vector<std::string> notes;
    // Starting from an empty path gives top-level keys no leading dot. Documents that differ only
    // under skipped keys yield an empty list.
    diff_document_json(before, after, "", form, notes);
    return notes;
}

} // namespace folvyn::assistant
