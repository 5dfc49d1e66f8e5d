// The tagged reading of a saved research file. It is stricter in one way and
// looser in another than the plain reading of a search report: every array
// and object of the file counts against the nesting allowance, also inside
// members it skips; an array longer than its record fails with
// "invalid length N, expected M elements in sequence"; and a sort or scope
// written as a one-member object may hold null or an empty object.

#include "json/json_messages.hpp"
#include "json/json_scan.hpp"
#include "json/record.hpp"
#include "json/record_rules.hpp"
#include "research/fields.hpp"
#include "research/records.hpp"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>

namespace folvyn::research {

namespace {

template <class T>
void read_tagged_value(JsonTextReader& reader, T& out);

template <DescribedRecord R, std::size_t... I>
void read_field_at(JsonTextReader& reader, R& record, std::size_t index, std::index_sequence<I...>)
{
    (void)((index == I ? (read_tagged_value(reader, record.*(std::get<I>(RecordInfo<R>::fields).member)), true)
                       : false)
        || ...);
}

template <DescribedRecord R>
void read_field(JsonTextReader& reader, R& record, std::size_t index)
{
    read_field_at(reader, record, index, std::make_index_sequence<field_count<R>>{});
}

std::string length_expectation(std::size_t fields) { return std::to_string(fields) + " elements in sequence"; }

// The elements of an array form from the reader's position on, the first
// `already` of them read before: field by field, then the surplus counted so
// that the message names the array's whole length.
template <DescribedRecord R>
void read_elements(JsonTextReader& reader, R& record, bool& first, std::size_t already)
{
    std::size_t count = already;
    while (reader.next_element(first)) {
        if (count - already < field_count<R>)
            read_field(reader, record, count - already);
        else
            reader.skip_value_within_allowance();
        ++count;
    }
    if (count - already > field_count<R>)
        throw JsonTextError(invalid_length_message(count, length_expectation(already + field_count<R>)));
}

template <DescribedRecord R>
void read_members(JsonTextReader& reader, R& record, bool& first)
{
    static constexpr auto keys = field_keys<R>();
    std::uint64_t seen = 0;
    while (const std::optional<std::string_view> key = reader.next_key(first)) {
        const std::size_t index = find_key(keys, *key);
        reader.expect_colon();
        if (index == keys.size()) {
            reader.skip_value_within_allowance();
            continue;
        }
        if ((seen >> index) & 1)
            throw JsonTextError(duplicate_field_message(keys[index]));
        seen |= std::uint64_t{1} << index;
        read_field(reader, record, index);
    }
}

template <DescribedRecord R>
void read_tagged_record(JsonTextReader& reader, R& record)
{
    static const std::string expected = record_expectation<R>();
    record = record_default<R>();
    const JsonTextReader::Container form = reader.begin_record(expected);
    try {
        bool first = true;
        if (form == JsonTextReader::Container::object) {
            read_members(reader, record, first);
            reader.end_object();
        } else {
            read_elements(reader, record, first, 0);
            reader.end_array();
        }
    } catch (const JsonTextError& error) {
        if (error.placed())
            throw;
        throw reader.close_and_place(form, error);
    }
}

// A sort or scope: its text, or an object whose one member is keyed by the
// text and holds null or an empty object.
template <TextEnum E>
E read_tagged_variant(JsonTextReader& reader)
{
    if (reader.peek_skipping_white_space() != '{')
        return static_cast<E>(reader.read_unit_variant(variant_names<E>()));
    const std::string single = invalid_value_message(describe_map(), "map with a single key");
    reader.begin_record("unit");
    bool first = true;
    const std::optional<std::string_view> key = reader.next_key(first);
    if (!key)
        reader.fail_here(single);
    const std::optional<E> value = from_text<E>(*key);
    if (!value)
        reader.fail_here(unknown_variant_message(*key, variant_names<E>()));
    reader.expect_colon();
    if (!reader.read_null()) {
        if (reader.peek_skipping_white_space() != '{')
            reader.fail_wrong_type("unit");
        reader.begin_record("unit");
        bool inner_first = true;
        if (reader.next_key(inner_first))
            reader.fail_here(invalid_type_message(describe_map(), "unit"));
        reader.end_object();
    }
    if (reader.next_key(first))
        reader.fail_here(single);
    reader.end_object();
    return *value;
}

template <class T>
void read_tagged_value(JsonTextReader& reader, T& out)
{
    if constexpr (std::is_same_v<T, std::string>) {
        out = reader.read_string_view();
    } else if constexpr (std::is_same_v<T, bool>) {
        out = reader.read_bool();
    } else if constexpr (std::is_same_v<T, double>) {
        out = reader.read_f64();
    } else if constexpr (std::integral<T>) {
        out = static_cast<T>(reader.read_unsigned_within(std::numeric_limits<T>::max(), integer_kind<T>()));
    } else if constexpr (record_rules::is_vector<T>) {
        out.clear();
        reader.read_list([&] { read_tagged_value(reader, out.emplace_back()); });
    } else if constexpr (TextEnum<T>) {
        out = read_tagged_variant<T>(reader);
    } else {
        static_assert(DescribedRecord<T>, "not a member type of a research record");
        read_tagged_record(reader, out);
    }
}

enum class Kind { search, ideas };

// The value of "kind" at the reader's position: exactly "search" or "ideas".
Kind read_kind(JsonTextReader& reader)
{
    const std::string_view name = reader.read_string_view("variant identifier");
    if (name == JsonCodec<Research>::search_kind)
        return Kind::search;
    if (name == JsonCodec<Research>::ideas_kind)
        return Kind::ideas;
    throw JsonTextError(
        unknown_variant_message(name, {JsonCodec<Research>::search_kind, JsonCodec<Research>::ideas_kind}));
}

template <DescribedRecord R>
R read_body_members(std::string_view text)
{
    return read_json_text(text, [](JsonTextReader& reader) {
        R record = record_default<R>();
        reader.begin_record("struct Research");
        bool first = true;
        read_members(reader, record, first);
        reader.end_object();
        return record;
    });
}

template <DescribedRecord R>
R read_body_elements(JsonTextReader& reader, bool& first)
{
    R record = record_default<R>();
    read_elements(reader, record, first, 1);
    reader.end_array();
    reader.expect_end();
    return record;
}

// The kind first in an array, the body's members after it in order.
Research read_tagged_array(JsonTextReader& reader)
{
    bool first = true;
    if (!reader.next_element(first))
        throw JsonTextError(invalid_length_message(0, "struct Research"));
    if (read_kind(reader) == Kind::search)
        return read_body_elements<SearchReport>(reader, first);
    return read_body_elements<IdeaRun>(reader, first);
}

// The tag anywhere among an object's members: the first pass finds it (and
// checks the nesting of every member), the second reads the body by key with
// the tag skipped as a member no body has.
Research read_tagged_object(JsonTextReader& reader, std::string_view text)
{
    bool first = true;
    std::optional<Kind> kind;
    while (const std::optional<std::string_view> key = reader.next_key(first)) {
        const bool is_tag = *key == "kind";
        reader.expect_colon();
        if (!is_tag) {
            reader.skip_value_within_allowance();
            continue;
        }
        if (kind)
            throw JsonTextError(duplicate_field_message("kind"));
        kind = read_kind(reader);
    }
    reader.end_object();
    reader.expect_end();
    if (!kind)
        throw JsonTextError(missing_field_message("kind"));
    if (*kind == Kind::search)
        return read_body_members<SearchReport>(text);
    return read_body_members<IdeaRun>(text);
}

} // namespace

Research read_tagged_research(std::string_view text)
{
    return read_json_text(text, [&](JsonTextReader& reader) {
        reader.peek_skipping_white_space();
        if (reader.begin_record("struct Research") == JsonTextReader::Container::array)
            return read_tagged_array(reader);
        return read_tagged_object(reader, text);
    });
}

} // namespace folvyn::research
