/*
 * Reads page descriptions and style texts against fixed word lists to decide how a page is
 * treated. positive_phrases lower-cases a text, cuts it into clauses and drops negated words;
 * page_treatment, wants_full_bleed and leave_out_items take phrases of that form and test them
 * through phrases_mention, which relies on the spaces that phrase_of puts around each word.
 * Element kinds take another route: KindText reads the raw text, and negation plays no part. The
 * last two functions are separate helpers for text replacement and JSON merging.
 */
#include "prompts/analysis.hpp"

#include "base/unicode.hpp"
#include "prompts/analysis_words.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>

namespace folvyn::prompts {

namespace {

// Stops the build when an entry is added to or removed from an element-kind list and this total is
// not changed with it.
static_assert(words::person.size() + words::animal.size() + words::plant.size() + words::furniture.size() +
        words::object.size() + words::vehicle.size() + words::building.size() + words::fabric.size() +
        words::food.size() + words::scenery.size() + words::pattern_kind.size() ==
    349);

// The element-kind lists in ElementKind order.
constexpr std::array<std::span<const std::string_view>, 11> kind_lists = {words::person, words::animal, words::plant,
    words::furniture, words::object, words::vehicle, words::building, words::fabric, words::food, words::scenery,
    words::pattern_kind};

// The mask covers all number categories, so a character such as '½' belongs to a word as digits
// do. Hyphens and apostrophes end a word.
bool is_word_char(char32_t c)
{
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) ||
        (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_N_MASK) != 0;
}

template <std::size_t N>
bool is_one_of(std::string_view word, const std::array<std::string_view, N>& list)
{
    return std::find(list.begin(), list.end(), word) != list.end();
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

std::string ascii_lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = ascii_lower(c);
    return out;
}

bool ascii_iequal(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
        std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

// Removes the whole run of "s", so "rows" gives "row" but "dress" gives "dre". The result is a
// stem to match from the front, not always a word.
std::string strip_trailing_s(std::string word)
{
    while (!word.empty() && word.back() == 's')
        word.pop_back();
    return word;
}

// The spaces at both ends let a search for " cat " find the first and last word as it finds those
// between.
std::string phrase_of(const std::vector<std::string>& words)
{
    std::string phrase = " ";
    for (const std::string& w : words) {
        phrase += w;
        phrase += ' ';
    }
    return phrase;
}

bool is_clause_end(char32_t c) { return c == '.' || c == ';' || c == '!' || c == '?' || c == ':' || c == '\n'; }

// Adds the clause's phrases to out. "a cat with no hat but a bow" gives " a cat with " and " a bow
// ": "no" starts the negated stretch, "hat" is dropped and closes the first phrase, and "but" ends
// the stretch without being kept itself.
void phrases_of_clause(std::string_view clause, std::vector<std::string>& out)
{
    const std::vector<std::string> w = alnum_words(clause);
    std::vector<std::string> buffer;
    bool negated = false;
    for (std::size_t i = 0; i < w.size(); ++i) {
        if (i + 1 < w.size()) {
            const bool pair = std::any_of(words::negation_pairs.begin(), words::negation_pairs.end(),
                [&](const words::WordPair& p) { return p.first == w[i] && p.second == w[i + 1]; });
            if (pair) {
                negated = true;
                // Steps over the pair's second word, so that it is not taken for the first dropped
                // word.
                ++i;
                continue;
            }
        }
        if (is_one_of(w[i], words::negation)) {
            negated = true;
            continue;
        }
        if (!negated) {
            buffer.push_back(w[i]);
        } else if (is_one_of(w[i], words::reset)) {
            negated = false;
        } else if (!buffer.empty()) {
            // Closing the phrase here keeps words on either side of a dropped stretch from
            // matching as neighbours: "full no margin but page" does not mention "full page".
            out.push_back(phrase_of(buffer));
            buffer.clear();
        }
    }
    if (!buffer.empty())
        out.push_back(phrase_of(buffer));
}

bool mentions(std::span<const std::string> phrases, std::string_view keyword)
{
    const std::array one = {keyword};
    return phrases_mention(phrases, one);
}

// Trims Unicode white space, then list dashes and full stops, then a leading
// "no", "never" or "avoid".
std::string clean_avoid_item(std::string_view piece)
{
    std::string_view s = trim_white_space(piece);
    while (!s.empty() && s.front() == '-')
        s.remove_prefix(1);
    s = trim_white_space(s);
    while (!s.empty() && s.back() == '.')
        s.remove_suffix(1);
    s = trim_white_space(s);
    // Each prefix ends in a space, so "Northern lights" keeps its "No". Only one prefix is taken
    // off: "avoid no gaps" becomes "no gaps".
    for (std::string_view prefix : words::leave_out_prefixes) {
        if (s.size() >= prefix.size() && ascii_iequal(s.substr(0, prefix.size()), prefix)) {
            s = trim_white_space(s.substr(prefix.size()));
            break;
        }
    }
    return std::string(s);
}

// Whole words come from one list and word beginnings from the other, so "Lettering" and "numbers"
// count as well as "text".
bool is_about_lettering(std::string_view item)
{
    for (const std::string& w : alnum_words(to_lower_full(item))) {
        if (is_one_of(w, words::lettering_words))
            return true;
        for (std::string_view start : words::lettering_word_starts) {
            if (w.starts_with(start))
                return true;
        }
    }
    return false;
}

bool has_kind(std::span<const model::ElementKind> kinds, std::initializer_list<model::ElementKind> wanted)
{
    return std::any_of(kinds.begin(), kinds.end(),
        [&](model::ElementKind k) { return std::find(wanted.begin(), wanted.end(), k) != wanted.end(); });
}

// Whether the description already asks for every significant word of a
// layout item (so leaving it out would contradict the page).
bool description_asks_for(std::string_view item, std::span<const std::string> description_phrases)
{
    const std::vector<std::string> sig = significant_words(to_lower_full(item));
    // An item made only of filler words asks for nothing; without this test all_of would be true
    // for the empty list and the item would be dropped.
    if (sig.empty())
        return false;
    return std::all_of(sig.begin(), sig.end(), [&](const std::string& w) {
        // These three stand for one another: "rigid grid" counts as asked for when the description
        // speaks of rows. Other words match as stems, so "borders" is also met by "bordered".
        if (w == "row" || w == "column" || w == "grid")
            return phrases_mention(description_phrases, words::grid_family);
        return mentions(description_phrases, w + "*");
    });
}

} // namespace

std::vector<std::string> alnum_words(std::string_view text)
{
    std::vector<std::string> out;
    std::string word;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = pos;
        const char32_t c = next_code_point(text, pos);
        if (is_word_char(c)) {
            word.append(text.substr(start, pos - start));
        } else if (!word.empty()) {
            out.push_back(std::move(word));
            // A moved-from string has no specified value, so it is emptied before the next word is
            // gathered.
            word.clear();
        }
    }
    if (!word.empty())
        out.push_back(std::move(word));
    return out;
}

std::vector<std::string> positive_phrases(std::string_view text)
{
    const std::string lower = to_lower_full(text);
    std::string prepared;
    prepared.reserve(lower.size());
    std::size_t pos = 0;
    while (pos < lower.size()) {
        const std::size_t start = pos;
        const char32_t c = next_code_point(lower, pos);
        // Apostrophes go before words are cut, so "don't" becomes "dont", which the negation list
        // holds; left in, it would split into "don" and "t". "&" becomes a word of its own.
        if (c == '&')
            prepared += " and ";
        else if (c != U'\'' && c != U'\u2019')
            prepared.append(lower, start, pos - start);
    }
    std::vector<std::string> out;
    std::size_t clause_start = 0;
    pos = 0;
    while (pos < prepared.size()) {
        const std::size_t at = pos;
        if (is_clause_end(next_code_point(prepared, pos))) {
            phrases_of_clause(std::string_view(prepared).substr(clause_start, at - clause_start), out);
            clause_start = pos;
        }
    }
    // The last clause may have no end mark, so what is left after the loop is read here. An empty
    // rest adds nothing.
    phrases_of_clause(std::string_view(prepared).substr(clause_start), out);
    return out;
}

// Keywords must be in lower case, as the phrases are. "maze*" becomes " maze", open at the end,
// and so finds "mazes"; "leg" becomes " leg " and " legs ", and so does not find "legend". Plurals
// formed in another way need their own entry, as "hooves" has. Empty phrases or keywords give
// false.
bool phrases_mention(std::span<const std::string> phrases, std::span<const std::string_view> keywords)
{
    for (std::string_view keyword : keywords) {
        std::string kw(keyword);
        std::replace(kw.begin(), kw.end(), '-', ' ');
        std::vector<std::string> needles;
        if (kw.ends_with('*')) {
            kw.pop_back();
            needles = {" " + kw};
        } else {
            needles = {" " + kw + " ", " " + kw + "s "};
        }
        for (const std::string& phrase : phrases) {
            for (const std::string& needle : needles) {
                if (phrase.find(needle) != std::string::npos)
                    return true;
            }
        }
    }
    return false;
}

std::vector<std::string> significant_words(std::string_view text)
{
    std::vector<std::string> out;
    // The filler list is in lower case, so callers lower-case the text first. Words are compared
    // with it before their "s" is removed.
    for (std::string& w : alnum_words(text)) {
        if (!is_one_of(w, words::filler))
            out.push_back(strip_trailing_s(std::move(w)));
    }
    return out;
}

namespace {

// The text as element_kinds_in_text reads it: runs of ASCII letters and
// spaces, lower-cased, joined by single spaces, and its tokens.
class KindText {
public:
    // "Ice-cream" joins to "ice cream", which the phrase entry matches. "ice, cream" keeps its own
    // space beside the joining one, and the two spaces prevent that match. Runs of spaces yield no
    // empty tokens, because the loop below skips them.
    explicit KindText(std::string_view text)
    {
        bool in_run = false;
        for (char c : text) {
            if (is_ascii_letter(c) || c == ' ') {
                if (!in_run && !m_joined.empty())
                    m_joined += ' ';
                m_joined += ascii_lower(c);
                in_run = true;
            } else {
                in_run = false;
            }
        }
        std::size_t pos = 0;
        while (pos < m_joined.size()) {
            // The min turns "no further space" into the end of the text, so the last token is
            // taken too.
            const std::size_t end = std::min(m_joined.find(' ', pos), m_joined.size());
            if (end > pos)
                m_tokens.push_back(std::string_view(m_joined).substr(pos, end - pos));
            pos = end + 1;
        }
    }
    // The tokens are views into m_joined, so a copy would hold views into the other object's text.
    KindText(const KindText&) = delete;
    KindText& operator=(const KindText&) = delete;

    // An entry with a space as a phrase, else a token equal to it or to it
    // followed by "s".
    bool matches(std::string_view entry) const
    {
        // Phrases are found anywhere in the joined text, so "fire engine" also matches inside
        // "fire engines".
        if (entry.find(' ') != std::string_view::npos)
            return m_joined.find(entry) != std::string::npos;
        return std::any_of(m_tokens.begin(), m_tokens.end(), [&](std::string_view t) {
            return t == entry || (t.size() == entry.size() + 1 && t.starts_with(entry) && t.back() == 's');
        });
    }

private:
    std::string m_joined;
    std::vector<std::string_view> m_tokens;
};

} // namespace

// Negation is not looked at here, so "no cats" still gives the animal kind. The list index is cast
// straight to the enum, so kind_lists and ElementKind must stay in step.
std::vector<model::ElementKind> element_kinds_in_text(std::string_view text)
{
    const KindText read(text);
    auto matches = [&](std::string_view entry) { return read.matches(entry); };
    std::vector<model::ElementKind> kinds;
    for (std::size_t k = 0; k < kind_lists.size(); ++k) {
        if (std::any_of(kind_lists[k].begin(), kind_lists[k].end(), matches))
            kinds.push_back(static_cast<model::ElementKind>(k));
    }
    return kinds;
}

bool names_only_wheelless_vehicles(std::string_view text)
{
    const KindText read(text);
    // Tells a text that names no vehicle, which gives false, from one where each vehicle named is
    // in the wheelless list. "boat and car" gives false as soon as "car" matches.
    bool named = false;
    for (std::string_view entry : words::vehicle) {
        if (!read.matches(entry))
            continue;
        if (std::find(words::wheelless_vehicle.begin(), words::wheelless_vehicle.end(), entry) ==
            words::wheelless_vehicle.end())
            return false;
        named = true;
    }
    return named;
}

// The order of the tests is the priority: a maze with labels is a puzzle, and pattern_only decides
// only when nothing earlier matched. Everyday words such as "box" and "count" are tested only with
// lettering, so "a cat in a box" without it gives none.
PageTreatment page_treatment(std::span<const std::string> p, bool has_lettering, bool pattern_only)
{
    if (phrases_mention(p, words::puzzle))
        return PageTreatment::puzzle;
    if (phrases_mention(p, words::diagram))
        return PageTreatment::diagram;
    if (has_lettering) {
        if (phrases_mention(p, words::labelled))
            return PageTreatment::diagram;
        if (phrases_mention(p, words::activity))
            return PageTreatment::activity;
    }
    if (pattern_only || phrases_mention(p, words::pattern))
        return PageTreatment::pattern;
    return PageTreatment::none;
}

bool wants_full_bleed(std::span<const std::string> p, PageTreatment treatment, std::string_view style_text)
{
    if (phrases_mention(p, words::edge))
        return true;
    // The style's wish counts only for pattern pages. It goes through the negation scan first, so
    // "no full bleed" in the style does not ask for it.
    return treatment == PageTreatment::pattern && phrases_mention(positive_phrases(style_text), words::edge);
}

std::vector<std::string> leave_out_items(std::string_view avoid, std::span<const std::string> description_phrases,
    std::span<const model::ElementKind> kinds, bool text_flag)
{
    // Pieces end at ",", ";", a line feed or a bullet.
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    std::size_t pos = 0;
    while (pos < avoid.size()) {
        const std::size_t at = pos;
        const char32_t c = next_code_point(avoid, pos);
        if (c == ',' || c == ';' || c == '\n' || c == U'\u2022') {
            pieces.push_back(avoid.substr(start, at - start));
            start = pos;
        }
    }
    // The last piece has no separator after it. Empty pieces, as from an empty text or ", ,", are
    // dropped once cleaned.
    pieces.push_back(avoid.substr(start));

    std::vector<std::string> kept;
    for (std::string_view piece : pieces) {
        std::string item = clean_avoid_item(piece);
        if (item.empty())
            continue;
        if (text_flag && is_about_lettering(item))
            continue;
        // The tests read a copy, so the item that is returned keeps its brackets.
        std::string bare = item;
        std::replace(bare.begin(), bare.end(), '(', ' ');
        std::replace(bare.begin(), bare.end(), ')', ' ');
        // This relies on clean_avoid_item having taken off a leading "no": with it still there,
        // the scan would drop the words that the tests look for.
        const std::vector<std::string> phrases = positive_phrases(bare);
        const bool anatomy = phrases_mention(phrases, words::anatomy);
        // An item that names both a body part and a strap is judged by the body part alone.
        const bool strap = !anatomy && phrases_mention(phrases, words::straps);
        // A layout item with a defect word stays, even on a page that asks for that layout:
        // "broken borders" is kept when the description wants a border.
        const bool layout = phrases_mention(phrases, words::layout) && !phrases_mention(phrases, words::defect);
        using K = model::ElementKind;
        // "extra fingers" is left out of a page that has neither a person nor an animal.
        if (anatomy && !has_kind(kinds, {K::person, K::animal}))
            continue;
        if (strap && !has_kind(kinds, {K::furniture, K::object, K::vehicle, K::fabric}))
            continue;
        if (layout && description_asks_for(item, description_phrases))
            continue;
        // Repeats are found without regard to ASCII case, and the first spelling stays.
        if (std::any_of(kept.begin(), kept.end(), [&](const std::string& k) { return ascii_iequal(k, item); }))
            continue;
        kept.push_back(std::move(item));
    }
    return kept;
}

// Works byte by byte, so in UTF-8 text c has to be an ASCII character. The replacement is not
// scanned again and may itself contain c.
std::string replace_char_with_text(std::string_view text, char c, std::string_view replacement)
{
    std::string out;
    out.reserve(text.size());
    for (char x : text) {
        if (x == c)
            out += replacement;
        else
            out += x;
    }
    return out;
}

// Patching {"a": {"x": 1}, "b": 2} with {"a": {"y": 3}, "b": null} gives {"a": {"x": 1, "y": 3},
// "b": null}. This differs from the JSON Merge Patch standard, where a null removes the key. An
// empty object leaves an object target as it is, but replaces a target of another type.
void merge_json_patch(Json& target, const Json& patch)
{
    if (!target.is_object() || !patch.is_object()) {
        target = patch;
        return;
    }
    for (const auto& [key, value] : patch.items()) {
        auto found = target.find(key);
        if (found == target.end())
            target[key] = value;
        else
            merge_json_patch(*found, value);
    }
}

} // namespace folvyn::prompts
