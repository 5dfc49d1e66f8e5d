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

#include "base/json_scan.hpp"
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
Listing read_listing(JsonTextReader& reader);
Settings read_publishing_settings(JsonTextReader& reader);
Trim read_trim(JsonTextReader& reader);
StyleSpec read_style_spec(JsonTextReader& reader);
BorderSpec read_border_spec(JsonTextReader& reader);
PdfOptions read_pdf_options(JsonTextReader& reader);
BlankReplacement read_blank_replacement(JsonTextReader& reader);
MonoOptions read_mono_options(JsonTextReader& reader);
Page read_page(JsonTextReader& reader);
std::vector<Page> read_pages(JsonTextReader& reader);
std::vector<TrashedPage> read_trashed_page(JsonTextReader& reader); // the "trash" list
std::vector<TextStyle> read_text_style(JsonTextReader& reader);    // the "textStyles" list
CoverSpec read_cover_spec(JsonTextReader& reader);
CoverText read_cover_text(JsonTextReader& reader);
ExportOptions read_export_options(JsonTextReader& reader);
std::optional<ExportRecord> read_export_record(JsonTextReader& reader); // null gives none

// A cover text's size: an object or array tagged by "mode". Errors about the
// size's body ("pt") are found after the whole value was read and leave
// unplaced; the enclosing cover text places them.
TextSize read_text_size(JsonTextReader& reader);

Paper read_paper(JsonTextReader& reader);
ArtMode read_art_mode(JsonTextReader& reader);

// Shared with the text readers of other files ("styles.json" and others):
// value after a key (":" then the value) and next element of an array (none
// at the end of the array; `first` is the array walk's state).
ArtMode read_art_mode_value(JsonTextReader& reader);
std::optional<ArtMode> read_opt_art_mode(JsonTextReader& reader, bool& first);
Page read_page_value(JsonTextReader& reader);

} // namespace folvyn::model
