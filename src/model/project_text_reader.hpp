#pragma once

// The book document read straight from JSON text, in one forward pass and
// without an intermediate value tree: the document of a book archive and an
// assistant undo snapshot. Every record is accepted as an object (keys in any
// order, unknown keys skipped, a repeated known key refused) and as an array
// in declaration order; absent members take the record's default. Every
// error is a folvyn::JsonTextError whose text ends " at line L column C".
//
// The readers below take a JsonTextReader positioned before a value, read
// exactly that value and leave the reader just after it. They keep no state
// and may run on any thread, each over its own reader.

#include "json/json_scan.hpp"
#include "model/project.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace folvyn::model {

// The whole document; only white space may follow it. The text is borrowed
// for the call and left unchanged.
Project project_from_json_text(std::string_view text);

// The document value alone (the caller checks what follows).
Project read_project(JsonTextReader& reader);

// Records of the document, each in both forms.
Page read_page(JsonTextReader& reader);
std::vector<TextStyle> read_text_style(JsonTextReader& reader); // the "textStyles" list
CoverText read_cover_text(JsonTextReader& reader);

// A cover text's size: an object or array tagged by "mode". Errors about the
// size's body ("pt") are found after the whole value was read and leave
// unplaced; the enclosing cover text places them.
TextSize read_text_size(JsonTextReader& reader);

ArtMode read_art_mode(JsonTextReader& reader);

// Shared with the text readers of other files ("styles.json" and others):
// value after a key (":" then the value) and next element of an array (none
// at the end of the array; `first` is the array walk's state).
ArtMode read_art_mode_value(JsonTextReader& reader);
std::optional<ArtMode> read_opt_art_mode(JsonTextReader& reader, bool& first);
Page read_page_value(JsonTextReader& reader);

} // namespace folvyn::model
