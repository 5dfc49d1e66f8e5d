#pragma once

// Free element words of plans and of the assistant ("dragon", "castles",
// "Teapot") mapped onto the eleven element kinds by a fixed word table.

#include "model/page_parts.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace folvyn::prompts {

// An ElementKind value (0 to 10), or no_subject_category.
using SubjectCategory = std::uint8_t;
inline constexpr SubjectCategory no_subject_category = 255;

// Trimmed, ASCII letters lower-cased and every trailing "s" removed, then
// looked up whole in the table.
SubjectCategory subject_category_of_word(std::string_view word);

// The kinds the words name, each once, in kind order; unknown words are skipped.
std::vector<model::ElementKind> subject_category_of_elements(std::span<const std::string> words);

} // namespace folvyn::prompts
