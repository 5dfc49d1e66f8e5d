#pragma once

// The cover lettering typesetter: the cover's text layers sized, broken,
// placed and coloured on the 300 dpi cover raster, with every compromise
// reported as a sentence. Fonts that cannot be loaded are replaced by the
// built-in Lato Bold, and the run never fails for layout reasons.

#include "lettering/records.hpp"
#include "model/project.hpp"

#include <filesystem>
#include <string_view>

namespace folvyn::lettering {

inline constexpr std::string_view not_typeset_message = "the cover's lettering is not typeset by the app";

// The key the built-in fallback face stands under in a font table.
FontKey fallback_font_key();

// Throws Error(not_typeset_message) when the title is off or the lettering
// is drawn by the artwork. `remember_failures` is handed to load_font.
TypesetLettering typeset_cover_lettering(
    const model::Project& project, const std::filesystem::path& book_folder, bool remember_failures);

} // namespace folvyn::lettering
