#include "model/project_text_reader.hpp"

#include "base/record_text_reader.hpp"
#include "model/fields.hpp"

namespace folvyn::model {

namespace {

template <class T>
T read_value(JsonTextReader& reader)
{
    return read_json<T>(reader);
}

} // namespace

Project project_from_json_text(std::string_view text)
{
    return from_json_text<Project>(text);
}

Project read_project(JsonTextReader& reader) { return read_value<Project>(reader); }
Listing read_listing(JsonTextReader& reader) { return read_value<Listing>(reader); }
Settings read_publishing_settings(JsonTextReader& reader) { return read_value<Settings>(reader); }
Trim read_trim(JsonTextReader& reader) { return read_value<Trim>(reader); }
StyleSpec read_style_spec(JsonTextReader& reader) { return read_value<StyleSpec>(reader); }
BorderSpec read_border_spec(JsonTextReader& reader) { return read_value<BorderSpec>(reader); }
PdfOptions read_pdf_options(JsonTextReader& reader) { return read_value<PdfOptions>(reader); }
BlankReplacement read_blank_replacement(JsonTextReader& reader) { return read_value<BlankReplacement>(reader); }
MonoOptions read_mono_options(JsonTextReader& reader) { return read_value<MonoOptions>(reader); }
Page read_page(JsonTextReader& reader) { return read_value<Page>(reader); }
std::vector<Page> read_pages(JsonTextReader& reader) { return read_value<std::vector<Page>>(reader); }
std::vector<TrashedPage> read_trashed_page(JsonTextReader& reader) { return read_value<std::vector<TrashedPage>>(reader); }
std::vector<TextStyle> read_text_style(JsonTextReader& reader) { return read_value<std::vector<TextStyle>>(reader); }
CoverSpec read_cover_spec(JsonTextReader& reader) { return read_value<CoverSpec>(reader); }
CoverText read_cover_text(JsonTextReader& reader) { return read_value<CoverText>(reader); }
ExportOptions read_export_options(JsonTextReader& reader) { return read_value<ExportOptions>(reader); }

std::optional<ExportRecord> read_export_record(JsonTextReader& reader)
{
    return read_value<std::optional<ExportRecord>>(reader);
}

Paper read_paper(JsonTextReader& reader) { return read_value<Paper>(reader); }
ArtMode read_art_mode(JsonTextReader& reader) { return read_value<ArtMode>(reader); }

ArtMode read_art_mode_value(JsonTextReader& reader)
{
    reader.expect_colon();
    return read_art_mode(reader);
}

std::optional<ArtMode> read_opt_art_mode(JsonTextReader& reader, bool& first)
{
    if (!reader.next_element(first))
        return std::nullopt;
    return read_art_mode(reader);
}

Page read_page_value(JsonTextReader& reader)
{
    reader.expect_colon();
    return read_page(reader);
}

} // namespace folvyn::model

namespace folvyn {

model::TextSize JsonCodec<model::TextSize>::read_text(JsonTextReader& reader)
{
    return model::read_text_size(reader);
}

} // namespace folvyn
