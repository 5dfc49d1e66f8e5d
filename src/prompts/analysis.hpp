#pragma once

// Small fixed heuristics that read a page description and the book's style
// in words (English, fixed lists in analysis_words.hpp): phrases with their
// negated stretches removed, keyword tests, element kinds guessed from a
// text, the page treatment, the full-bleed flag and the avoid list filtered
// to what still applies to a page. Pure functions of text; nothing fails.
// Texts must be valid UTF-8.

#include "json/json_text.hpp"
#include "model/page_parts.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace folvyn::prompts {

enum class PageTreatment : std::uint8_t { none, activity, puzzle, diagram, pattern };

// Maximal runs of Unicode alphabetic or numeric characters, in order.
std::vector<std::string> alnum_words(std::string_view text);

// The text lower-cased and cut into clauses; in each clause the words that
// follow a negation (up to a reset word or the clause's end) are dropped and
// what stands between negations becomes one phrase, " w1 w2 ... ".
std::vector<std::string> positive_phrases(std::string_view text);

// Whether any keyword occurs as a whole word (or its plural in "s") in any
// phrase; "stem*" matches any word that begins with the stem. Hyphens in a
// keyword read as spaces.
bool phrases_mention(std::span<const std::string> phrases, std::span<const std::string_view> keywords);

// The words of the text that are not filler words, each without its trailing "s"s.
std::vector<std::string> significant_words(std::string_view text);

// The element kinds that the text's words name, in kind order, each once.
std::vector<model::ElementKind> element_kinds_in_text(std::string_view text);

// True when the text names vehicles (read as element_kinds_in_text reads
// it) and none of them goes on wheels: boats, aircraft, sleds and the like.
bool names_only_wheelless_vehicles(std::string_view text);

PageTreatment page_treatment(std::span<const std::string> description_phrases, bool has_lettering, bool pattern_only);

bool wants_full_bleed(
    std::span<const std::string> description_phrases, PageTreatment treatment, std::string_view style_text);

// The items of the style's avoid text that still apply to a page, cleaned
// of list marks and of a leading "no", "never" or "avoid", in the case the
// user wrote them. The text flag is on when the page carries lettering or
// typeset text bands.
std::vector<std::string> leave_out_items(std::string_view avoid, std::span<const std::string> description_phrases,
    std::span<const model::ElementKind> kinds, bool text_flag);

std::string replace_char_with_text(std::string_view text, char c, std::string_view replacement);

// Objects merge key by key, recursively; anything else replaces the target
// by a copy of the patch (a null sets null). Nothing is removed.
void merge_json_patch(Json& target, const Json& patch);

} // namespace folvyn::prompts
