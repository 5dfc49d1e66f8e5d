#pragma once

// The JSON schemas the model reads for the book settings and the cover words.
// They describe; they enforce nothing: values are checked when the merged
// document is read back and corrected. Ranges and defaults are told in the
// descriptions only, never as "minimum", "maximum" or "default".

#include "json/json_text.hpp"

namespace folvyn::assistant_tools {

// The "settings" argument of update_settings: the fifteen settable keys.
Json book_settings_schema();

// The cover's "lettering" object.
Json cover_lettering_schema();

// The cover's "texts" list: at most 12 layers.
Json cover_text_layers_schema();

} // namespace folvyn::assistant_tools
