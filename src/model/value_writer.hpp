#pragma once

// The book document and its records as JSON values. The members are those
// the text writers write (same keys, same members left out, same texts);
// objects keep them sorted by key, and the 32-bit floats of InkBox are held
// as their exact 64-bit widening. Conversion cannot fail.

#include "json/json_text.hpp"
#include "model/project.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folvyn::model {

Json project_to_value(const Project& project);
Json page_to_value(const Page& page);
Json export_options_to_value(const ExportOptions& options);
Json cover_spec_to_value(const CoverSpec& cover);
Json mono_options_to_value(const MonoOptions& mono);
Json page_status_to_value(PageStatus status);
// The list of text styles, as an array of objects.
Json text_style_to_value(const std::vector<TextStyle>& styles);
Json style_spec_to_value(const StyleSpec& style);
Json border_spec_to_value(const BorderSpec& border);
Json pdf_options_to_value(const PdfOptions& pdf);
Json art_mode_to_value(ArtMode art_mode);
Json paper_to_value(Paper paper);
Json trim_to_value(const Trim& trim);
Json listing_to_value(const Listing& listing);
Json opt_string_to_value(const std::optional<std::string>& text);
Json string_to_value(std::string_view text);

// Members of objects that other modules build, converted as the document's
// members are (a float that is not finite becomes null). Each sets `key` of
// `object`, which must be an object (or null, which becomes one).
void value_field_string(Json& object, std::string_view key, std::string_view value);
void value_field_opt_string(Json& object, std::string_view key, const std::optional<std::string>& value);
void value_field_bool(Json& object, std::string_view key, bool value);
void value_field_u32(Json& object, std::string_view key, std::uint32_t value);
void value_field_u64(Json& object, std::string_view key, std::uint64_t value);
void value_field_f64(Json& object, std::string_view key, double value);
void value_field_string_list(Json& object, std::string_view key, const std::vector<std::string>& value);
// Sets "artMode" to the art mode's text.
void value_field_art_mode(Json& object, ArtMode art_mode);

} // namespace folvyn::model
