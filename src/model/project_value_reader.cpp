/*
 * Gives the record types named, non-template readers over a JSON value that is already parsed.
 * Each function picks the type to read and forwards to the shared record_value templates, so the
 * reading rules live there and in the field tables, not here. The functions keep no state and need
 * no order of calls. Several of them are passed by name to the command argument readers, which
 * turn an Error thrown here into their refusal.
 */
#include "model/project_value_reader.hpp"

#include "json/record_value_reader.hpp"
#include "model/fields.hpp"

namespace folvyn::model {

using record_value::read_value;

// Borrows the value as const and leaves it intact, so the caller can go on using it;
// deserialize_project takes its own value instead.
Project deserialize_project_ref(const Json& value) { return read_value<Project>(value); }

Project deserialize_project(Json value)
{
    // Texts are moved out of the value; what is left of it is released when
    // this returns, on success and failure alike.
    return read_value<Project>(value);
}

ArtMode deserialize_art_mode_value(const Json& value) { return read_value<ArtMode>(value); }
Paper deserialize_paper_value(const Json& value) { return read_value<Paper>(value); }

// For a caller that has already split the enum's name from its content. The content pointer is
// handed on as it stands, so enum_from_name decides what null or extra content means.
ArtMode art_mode_from_text(std::string_view name, const Json* content)
{
    return record_value::enum_from_name<ArtMode>(name, content);
}

Paper paper_from_text(std::string_view name, const Json* content)
{
    return record_value::enum_from_name<Paper>(name, content);
}

Trim deserialize_trim_value(const Json& value) { return read_value<Trim>(value); }

ExportOptions deserialize_export_options_ref(const Json& value) { return read_value<ExportOptions>(value); }

// The optional is part of the type being read, so having no record is an ordinary result, separate
// from a thrown error.
std::optional<ExportRecord> deserialize_export_record_ref(const Json& value)
{
    return read_value<std::optional<ExportRecord>>(value);
}

InteriorEncoding deserialize_interior_encoding_ref(const Json& value) { return read_value<InteriorEncoding>(value); }

// Serves both the required and the optional cover argument. The optional one filters out null
// before calling, while the required one passes null in.
CoverSpec cover_spec_from_value(const Json& value) { return read_value<CoverSpec>(value); }
SampleGrid deserialize_sample_grid_ref(const Json& value) { return read_value<SampleGrid>(value); }

std::vector<CoverVersion> deserialize_cover_versions_ref(const Json& value)
{
    return read_value<std::vector<CoverVersion>>(value);
}

std::optional<CoverExtent> deserialize_cover_extent_ref(const Json& value)
{
    return read_value<std::optional<CoverExtent>>(value);
}

CoverBackground deserialize_cover_background_ref(const Json& value) { return read_value<CoverBackground>(value); }
// Passed as the reader in cover_side_argument. The helper there deduces its return type from this
// function, so a change of type here carries through to it.
CoverSide deserialize_cover_side_ref(const Json& value) { return read_value<CoverSide>(value); }

// Reads a whole list, in contrast to deserialize_cover_text_ref below, which reads a single layer.
std::vector<CoverText> cover_texts_from_value(const Json& value) { return read_value<std::vector<CoverText>>(value); }
CoverText deserialize_cover_text_ref(const Json& value) { return read_value<CoverText>(value); }
TextSize deserialize_text_size_ref(const Json& value) { return read_value<TextSize>(value); }
TextSlot cover_slot_from_value(const Json& value) { return read_value<TextSlot>(value); }
TextRole cover_text_role_from_value(const Json& value) { return read_value<TextRole>(value); }
TextShape deserialize_text_shape_ref(const Json& value) { return read_value<TextShape>(value); }
// Reads the whole list of styles, though the name is singular.
std::vector<TextStyle> text_style_from_value(const Json& value) { return read_value<std::vector<TextStyle>>(value); }

// Returns a list as well: the project's trash is a vector of these entries, each holding a full
// page.
std::vector<TrashedPage> deserialize_trashed_page_ref(const Json& value)
{
    return read_value<std::vector<TrashedPage>>(value);
}

Page deserialize_page_ref(const Json& value) { return read_value<Page>(value); }
// Returns plain options, as the book's own mono field holds. A page's mono is optional, and that
// unset state cannot be expressed through this function.
MonoOptions deserialize_mono_options_ref(const Json& value) { return read_value<MonoOptions>(value); }

// Yields the full history of a page, not one version.
std::vector<PageVersion> deserialize_page_version_ref(const Json& value)
{
    return read_value<std::vector<PageVersion>>(value);
}

std::vector<PageText> deserialize_page_text_ref(const Json& value) { return read_value<std::vector<PageText>>(value); }

std::optional<PageMetrics> deserialize_page_metrics_ref(const Json& value)
{
    return read_value<std::optional<PageMetrics>>(value);
}

InkBox deserialize_ink_box_ref(const Json& value) { return read_value<InkBox>(value); }

std::vector<ElementKind> deserialize_element_kind_ref(const Json& value)
{
    return read_value<std::vector<ElementKind>>(value);
}

// An unset complexity is the page's default, so the result keeps that state apart from the three
// levels.
std::optional<Complexity> deserialize_complexity_ref(const Json& value)
{
    return read_value<std::optional<Complexity>>(value);
}

// The texts differ from the enumerator names: needs_refinement is written with a hyphen, as
// needs-refinement, in enum_texts.
PageStatus deserialize_page_status_ref(const Json& value) { return read_value<PageStatus>(value); }
PageKind deserialize_page_kind(const Json& value) { return read_value<PageKind>(value); }

StyleSpec deserialize_style_spec_ref(const Json& value) { return read_value<StyleSpec>(value); }
BorderSpec deserialize_border_spec_ref(const Json& value) { return read_value<BorderSpec>(value); }
PdfOptions deserialize_pdf_options_ref(const Json& value) { return read_value<PdfOptions>(value); }
// Reads on its own the part of PdfOptions that holds the replacement page.
BlankReplacement deserialize_blank_replacement_ref(const Json& value) { return read_value<BlankReplacement>(value); }
Settings deserialize_publishing_settings_ref(const Json& value) { return read_value<Settings>(value); }
Listing deserialize_listing_ref(const Json& value) { return read_value<Listing>(value); }

} // namespace folvyn::model
