#pragma once

// Fonts of the book's text styles. Where a font file comes from is behind
// one seam, the font lookup: the program starts with the built-in Lato
// faces and the font engine replaces the lookup at start-up; the drawing
// code never changes.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace folvyn::textout {

// The bytes of one TrueType or OpenType file; `owner` keeps them alive
// (empty for bytes that live as long as the program).
struct FontData {
    std::span<const std::uint8_t> bytes;
    std::shared_ptr<const void> owner;
};

// Finds the font file for a family and weight. The source flag is off for
// text styles (fonts that may be downloaded) and on for the fonts the
// program carries or the book's library holds. Throws Error with the
// lookup's own sentence; may block, so it is never called with a lock held.
using FontLookup = std::function<FontData(
    const std::filesystem::path& book_folder, std::string_view family, std::uint32_t weight, bool source_flag)>;

// Replaces the lookup for the whole process (call before any drawing, e.g.
// in the setup hook); an empty function restores the built-in one.
void set_font_lookup(FontLookup lookup);

// The built-in lookup: "Lato" at weights below 600 is Lato Regular, at 600
// and above Lato Bold; any other family fails with
// `"FAMILY" (WEIGHT) is not a usable font: no font file for this family`.
FontData builtin_font_lookup(
    const std::filesystem::path& book_folder, std::string_view family, std::uint32_t weight, bool source_flag);

// The horizontal header's line metrics, in font units.
struct LineMetrics {
    float ascent = 0;
    float descent = 0;
    float line_gap = 0;
    float new_line_size = 0; // ascent - descent + line gap
};

// A parsed font file, shared read-only between threads.
struct Font {
    FontData data;
    std::uint32_t units_per_em = 0;
    std::optional<LineMetrics> line_metrics;
};

// Looks the font up and parses it (collection index 0). Fails with the
// lookup's error or `"FAMILY" (WEIGHT) is not a usable font: REASON`.
std::shared_ptr<const Font> load_font(
    const std::filesystem::path& book_folder, std::string_view family, std::uint32_t weight, bool source_flag);

// The shipped face that stands in for one that cannot be had: Lato Regular
// below weight 600, Lato Bold from 600. Never fails.
struct FallbackFont {
    std::shared_ptr<const Font> font;
    std::string_view name; // "Lato Regular" or "Lato Bold"
};
FallbackFont fallback_font(std::uint32_t weight);

} // namespace folvyn::textout
