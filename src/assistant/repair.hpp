#pragma once

// The settings repair that ends every assistant edit, and the field-by-field
// change notes of a book's JSON form. Plain data in, notes out; neither fails.

#include "json/json_text.hpp"
#include "model/project.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace folvyn::assistant {

inline constexpr std::size_t max_change_notes = 40;

// Brings every book setting that is out of range, malformed or pointless
// back into shape, one note per repair in check order.
std::vector<std::string> sanitize_book_settings(model::Project& book);

// How a note gives the texts and names it quotes. The model reads them as
// stored, so that a name it copies from a note into its next call is the
// page's own; the window shows each in a run of its own direction (between
// FSI and PDI), marks no stored name may hold.
enum class NoteTexts { as_stored, isolated };

// A text as a note of the given form quotes it.
std::string quoted_text(std::string_view text, NoteTexts form);

// "path: before → after" for each changed leaf of two JSON forms of a book
// (a list whose length changed: "path: N → M items"), at most 40; updatedAt,
// metrics, monoTracedWith, monoColourScreened and verified are never reported.
// A list item is named by its "name"; the names and changed texts are quoted
// in the given form.
std::vector<std::string> document_change_notes(const Json& before, const Json& after, NoteTexts form);

} // namespace folvyn::assistant
