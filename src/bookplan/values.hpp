#pragma once

// Small lenient readers that the plan conversion, the plan warnings and the
// settings repair share: complexity words, colours, texts and numbers inside
// JSON objects, and the listing's text steps. None fails, keeps state or
// changes its input (the two sequence steps advance their position only).

#include "json/json_text.hpp"
#include "model/page_parts.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace folvyn::bookplan {

// "low", "easy", "bold", "simple", "minimal": simple; "medium", "normal",
// "moderate", "balanced": medium; "rich", "high", "dense", "complex",
// "detailed", "intricate": rich; compared after trimming and lower-casing
// A to Z. Any other word: none.
std::optional<model::Complexity> parse_complexity(std::string_view word);

// The colour as "#" and its 3 or 6 hex digits as written (case kept), after
// trimming and removing every leading "#"; none for anything else.
std::optional<std::string> normalize_hex_color(std::string_view text);

// The colour under the key of a JSON object (a string that
// normalize_hex_color accepts), or none.
std::optional<std::string> json_hex_color_field(const Json& value, std::string_view key);

// The trimmed string under the key, or none when the key is absent, holds no
// string, or its trimmed text begins with "<" (a placeholder a model left).
// A blank string gives the empty text.
std::optional<std::string> json_text_field(const Json& object, std::string_view key);

// A finite number under the key: a JSON number, or a string such as " 80 % ",
// "12°" or "1e3" (trailing "%" and "°" dropped). None otherwise.
std::optional<double> json_number_field(const Json& object, std::string_view key);

// The whole text as a decimal number (optional sign, digits with an optional
// point and fraction, optional exponent), or none.
std::optional<double> parse_decimal_number(std::string_view text);

// The trimmed text when it is not blank, else the fallback as given.
std::string trimmed_or(std::string_view text, std::string_view fallback);

// From position `pos` on: the next text that is not blank, trimmed; none at
// the end. `pos` moves past every text looked at.
std::optional<std::string> first_nonblank(std::span<const std::string> texts, std::size_t& pos);

// As first_nonblank, each text trimmed and cut to its first 50 characters.
std::optional<std::string> next_keyword(std::span<const std::string> texts, std::size_t& pos);

// The characters of a keyword KDP keeps.
inline constexpr std::size_t keyword_max_chars = 50;

// The first `count` characters (code points) of a text.
std::string first_chars(std::string_view text, std::size_t count);

} // namespace folvyn::bookplan
