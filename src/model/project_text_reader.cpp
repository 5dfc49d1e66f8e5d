/*
 * Gives the templated JSON text readers plain, typed entry points. Apart from the whole-document
 * call, they move the caller's JsonTextReader past what they read, so calls on one reader must
 * follow the order of the text.
 */
#include "model/project_text_reader.hpp"

#include "json/record_text_reader.hpp"
#include "model/fields.hpp"

namespace folvyn::model {

namespace {

template <class T>
T read_value(JsonTextReader& reader)
{
    return read_json<T>(reader);
}

} // namespace

Project project_from_json_text(std::string_view text) { return from_json_text<Project>(text); }

Project read_project(JsonTextReader& reader) { return read_value<Project>(reader); }
Page read_page(JsonTextReader& reader) { return read_value<Page>(reader); }
std::vector<TextStyle> read_text_style(JsonTextReader& reader) { return read_value<std::vector<TextStyle>>(reader); }
CoverText read_cover_text(JsonTextReader& reader) { return read_value<CoverText>(reader); }

ArtMode read_art_mode(JsonTextReader& reader) { return read_value<ArtMode>(reader); }

ArtMode read_art_mode_value(JsonTextReader& reader)
{
    reader.expect_colon();
    return read_art_mode(reader);
}

std::optional<ArtMode> read_opt_art_mode(JsonTextReader& reader, bool& first)
{
    // The caller keeps first across calls on one array; an empty result means the end, not a bad
    // value.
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

// Sends the TextSize codec to the handwritten read_text_size, because the tag may come after the
// members it governs.
model::TextSize JsonCodec<model::TextSize>::read_text(JsonTextReader& reader) { return model::read_text_size(reader); }

} // namespace folvyn
