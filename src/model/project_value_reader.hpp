#pragma once

// Readers of the book document and of its records from a JSON value: the
// "project" argument of save_project, the "document" argument of
// restore_document, the record arguments of the cover, page and font
// commands, and the stored document once parsed.
//
// Every reader takes a value that stays the caller's, never changes it, and
// returns a new record that owns copies of all it holds, or throws
// folvyn::Error with one message of the shared JSON message forms and no
// position ("invalid type: null, expected struct Project"). The first error
// ends the read; no partial record is returned.
//
// Both forms of a record are accepted: an object read by key (keys matched
// byte for byte, keys that name no field skipped unread, absent keys taking
// the record's default) and an array read by position in declaration order
// (missing trailing elements taking the default, too many refused with
// "invalid length N, expected fewer elements in array"). Trim, TrashedPage,
// PageMetrics and InkBox have no default and refuse absent keys and short
// arrays. Members are met in ascending key order, so of two bad members the
// one whose key sorts first is reported. Enumerations are a string naming
// the variant, or an object with that name as its only key and null as its
// value. Pure functions: no state, no locks, any thread.

#include "json/json_text.hpp"
#include "model/project.hpp"

#include <optional>
#include <string_view>
#include <vector>

namespace folvyn::model {

// The whole document.
Project deserialize_project_ref(const Json& value);
// The same from a value the caller gives up (a stored document once parsed).
Project deserialize_project(Json value);

// Book setup.
ArtMode deserialize_art_mode_value(const Json& value);
Paper deserialize_paper_value(const Json& value);
// A variant name with the member value of its object form (nullptr when the
// name came as a string).
ArtMode art_mode_from_text(std::string_view name, const Json* content);
Paper paper_from_text(std::string_view name, const Json* content);
Trim deserialize_trim_value(const Json& value);

// Export records; null gives none for the record of a finished export.
ExportOptions deserialize_export_options_ref(const Json& value);
std::optional<ExportRecord> deserialize_export_record_ref(const Json& value);
InteriorEncoding deserialize_interior_encoding_ref(const Json& value);

// The cover and what it holds.
CoverSpec cover_spec_from_value(const Json& value);
SampleGrid deserialize_sample_grid_ref(const Json& value);
std::vector<CoverVersion> deserialize_cover_versions_ref(const Json& value);
std::optional<CoverExtent> deserialize_cover_extent_ref(const Json& value);
CoverBackground deserialize_cover_background_ref(const Json& value);
CoverSide deserialize_cover_side_ref(const Json& value);

// Cover text layers and text styles.
std::vector<CoverText> cover_texts_from_value(const Json& value);
CoverText deserialize_cover_text_ref(const Json& value);
TextSize deserialize_text_size_ref(const Json& value);
TextSlot cover_slot_from_value(const Json& value);
TextRole cover_text_role_from_value(const Json& value);
TextShape deserialize_text_shape_ref(const Json& value);
std::vector<TextStyle> text_style_from_value(const Json& value);

// Pages and what they hold; null gives none for the optional ones.
std::vector<TrashedPage> deserialize_trashed_page_ref(const Json& value);
Page deserialize_page_ref(const Json& value);
MonoOptions deserialize_mono_options_ref(const Json& value);
std::vector<PageVersion> deserialize_page_version_ref(const Json& value);
std::vector<PageText> deserialize_page_text_ref(const Json& value);
std::optional<PageMetrics> deserialize_page_metrics_ref(const Json& value);
InkBox deserialize_ink_box_ref(const Json& value);
std::vector<ElementKind> deserialize_element_kind_ref(const Json& value);
std::optional<Complexity> deserialize_complexity_ref(const Json& value);
PageStatus deserialize_page_status_ref(const Json& value);
PageKind deserialize_page_kind(const Json& value);

// Book settings.
StyleSpec deserialize_style_spec_ref(const Json& value);
BorderSpec deserialize_border_spec_ref(const Json& value);
PdfOptions deserialize_pdf_options_ref(const Json& value);
BlankReplacement deserialize_blank_replacement_ref(const Json& value);
Settings deserialize_publishing_settings_ref(const Json& value);
Listing deserialize_listing_ref(const Json& value);

} // namespace folvyn::model
