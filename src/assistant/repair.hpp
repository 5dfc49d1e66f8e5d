#pragma once

// The settings repair that ends every assistant edit, and the field-by-field
// change notes of a book's JSON form. Plain data in, notes out; neither fails.

#include "json/json_text.hpp"
#include "model/project.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace folvyn::assistant {

inline constexpr std::size_t max_change_notes = 40;

// Brings every book setting that is out of range, malformed or pointless
// back into shape, one note per repair in check order.
std::vector<std::string> sanitize_book_settings(model::Project& book);

// "path: before → after" for each changed leaf of two JSON forms of a book
// (a list whose length changed: "path: N → M items"), at most 40; updatedAt,
// metrics, monoTracedWith, monoColourScreened and verified are never reported.
std::vector<std::string> document_change_notes(const Json& before, const Json& after);

} // namespace folvyn::assistant
