#pragma once

// The default look of a new cover text layer for each role and slot, and the
// repair of a list of layers (ids, fonts, colours, number ranges, stacking)
// with notes for the user. Used by the plan conversion and by anything else
// that makes or repairs cover text layers.

#include "model/cover_text.hpp"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace folvyn::bookplan {

// At most this many text layers on a cover.
inline constexpr std::size_t max_cover_text_layers = 12;

// "title", "subtitle", "author", "tagline", "badge", and "text" for custom.
std::string_view cover_text_role_name(model::TextRole role);

// A new layer for the role and slot: a free id (the role name, "back-" or
// "spine-" before it off the front, "-2", "-3" after it while taken), the
// next order, and the role's and slot's box, anchor, size and look. A
// subtitle on the front or back stacks under the first visible, unstacked
// title of its slot when there is one.
model::CoverText default_cover_text(
    model::TextRole role, model::TextSlot slot, std::span<const model::CoverText> existing);

// Repairs the layers in place: keeps the first 12, makes ids unique, maps
// fonts onto the curated list (custom fonts kept), clears colours that are
// not "#rgb"/"#rrggbb", brings numbers into range and drops stacking on
// missing or own ids. Returns the notes, each beginning with `path`.
std::vector<std::string> sanitize_cover_texts(std::vector<model::CoverText>& layers, std::string_view path);

} // namespace folvyn::bookplan
