#include "model/project_text_reader.hpp"

#include "base/json_messages.hpp"
#include "model/fields.hpp"
#include "model/write_rules.hpp"

#include <string>
#include <type_traits>
#include <utility>

namespace folvyn::model {

namespace {

template <class T>
void read_into(JsonTextReader& reader, T& out);

template <DocumentRecord R, std::size_t I>
void read_member(JsonTextReader& reader, R& record)
{
    constexpr auto field = std::get<I>(RecordInfo<R>::fields);
    if constexpr (std::is_same_v<R, TrashedPage> && I == 1) {
        // The page's former position is a size: its messages say "usize".
        record.*(field.member) = reader.read_u64("usize");
    } else {
        read_into(reader, record.*(field.member));
    }
}

template <DocumentRecord R, std::size_t... I>
void read_member_at(JsonTextReader& reader, R& record, std::size_t index, std::index_sequence<I...>)
{
    (void)((index == I ? (read_member<R, I>(reader, record), true) : false) || ...);
}

template <DocumentRecord R>
void check_complete(JsonTextReader& reader, const JsonTextReader::RecordRead& read)
{
    if (read.array_form) {
        if (read.elements < field_count<R>)
            reader.fail_here(invalid_length_message(read.elements, record_length_expectation<R>()));
        return;
    }
    constexpr auto keys = field_keys<R>();
    for (std::size_t i = 0; i < required_keys<R>; ++i) {
        if (!read.has(i))
            reader.fail_here(missing_field_message(keys[i]));
    }
}

// Reads one record into `record`, which holds the record's default (or, for
// the records without one, a value every member of which gets overwritten).
template <DocumentRecord R>
void read_record_into(JsonTextReader& reader, R& record)
{
    static constexpr auto keys = field_keys<R>();
    static const std::string expected = record_expectation<R>();
    const JsonTextReader::RecordRead read = reader.read_record(expected, keys, [&](std::size_t index) {
        read_member_at(reader, record, index, std::make_index_sequence<field_count<R>> {});
    });
    if constexpr (!has_record_default<R>)
        check_complete<R>(reader, read);
}

template <class T>
void read_into(JsonTextReader& reader, T& out)
{
    if constexpr (std::is_same_v<T, std::string>) {
        out = reader.read_string_view();
    } else if constexpr (std::is_same_v<T, bool>) {
        out = reader.read_bool();
    } else if constexpr (std::is_same_v<T, double>) {
        out = reader.read_f64();
    } else if constexpr (std::is_same_v<T, float>) {
        out = reader.read_f32();
    } else if constexpr (std::is_same_v<T, std::uint8_t>) {
        out = reader.read_u8();
    } else if constexpr (std::is_same_v<T, std::uint32_t>) {
        out = reader.read_u32();
    } else if constexpr (std::is_same_v<T, std::uint64_t>) {
        out = reader.read_u64();
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
        out = reader.read_i32();
    } else if constexpr (std::is_same_v<T, TextSize>) {
        out = read_text_size(reader);
    } else if constexpr (write_rules::is_optional<T>) {
        if (reader.read_null()) {
            out.reset();
        } else {
            out.emplace();
            read_into(reader, *out);
        }
    } else if constexpr (write_rules::is_vector<T>) {
        out.clear();
        reader.read_list([&] { read_into(reader, out.emplace_back()); });
    } else if constexpr (DocumentEnum<T>) {
        out = static_cast<T>(reader.read_unit_variant(variant_names<T>()));
    } else {
        static_assert(DocumentRecord<T>, "no text reader for this member type");
        // A nested record given in the text starts from its own default, not
        // from what the enclosing default holds (the blank replacement's page
        // is read as a page of its own).
        T value {};
        read_record_into(reader, value);
        out = std::move(value);
    }
}

template <class T>
T read_value(JsonTextReader& reader)
{
    T value {};
    read_into(reader, value);
    return value;
}

} // namespace

Project project_from_json_text(std::string_view text)
{
    return read_json_text(text, [](JsonTextReader& reader) { return read_project(reader); });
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
