// A cover text's size, tagged by its member "mode". The tag may follow the
// other members, so they are read whole into a small buffer of JSON values
// and only looked at once the whole size has been read.
#include "model/project_text_reader.hpp"

#include "json/json_messages.hpp"
#include "json/json_text.hpp"

#include <string>
#include <utility>
#include <vector>

namespace folvyn::model {

namespace {

constexpr std::string_view size_expectation = "internally tagged enum TextSize";

TextSizeMode read_size_tag(JsonTextReader& reader)
{
    // The name is only a view, so it is turned into the enum before anything more is read. An
    // unknown name fails here, at the tag itself, with the known names in the message.
    const std::string_view name = reader.read_string_view("variant identifier");
    const std::optional<TextSizeMode> mode = from_text<TextSizeMode>(name);
    if (!mode)
        reader.fail_here(unknown_variant_message(name, variant_names<TextSizeMode>()));
    return *mode;
}

// One whole value, every syntax rule and the nesting allowance applied.
// Recursion is bounded by the allowance (at most 127 levels).
Json read_buffered_value(JsonTextReader& reader)
{
    const int c = reader.peek_skipping_white_space();
    switch (c) {
    // A negative peek means the text has ended. This case has no break and relies on
    // fail_after_next not returning.
    case -1:
        reader.fail_after_next("EOF while parsing a value");
    case 'n':
        reader.read_null();
        return Json(nullptr);
    case 't':
    case 'f':
        return Json(reader.read_bool());
    case '"':
        // The view is copied into a string the Json value owns, as the buffered value is used long
        // after the reader has moved on.
        return Json(std::string(reader.read_string_view()));
    case '[': {
        reader.enter();
        Json array = Json::array();
        bool first = true;
        while (reader.next_element(first))
            array.push_back(read_buffered_value(reader));
        reader.end_array();
        return array;
    }
    case '{': {
        reader.enter();
        Json object = Json::object();
        bool first = true;
        while (std::optional<std::string_view> key = reader.next_key(first)) {
            // The name is copied before the value is read, since the key is a view obtained from
            // the reader and the recursive call moves that reader.
            std::string name(*key);
            reader.expect_colon();
            // A repeated key inside a buffered object is not refused: {"a":1,"a":2} keeps 2. Only
            // mode and pt at the top level of a size are checked for repeats.
            object[name] = read_buffered_value(reader);
        }
        reader.end_object();
        return object;
    }
    default:
        break;
    }
    if (c == '-' || (c >= '0' && c <= '9')) {
        const JsonNumber number = reader.read_number("");
        // Integers keep their integer form, so 12 is stored unsigned, -3 signed and 1.5 as a
        // double. The floating case breaks out to the return below the switch.
        switch (number.kind) {
        case JsonNumber::Kind::unsigned_integer:
            return Json(number.unsigned_value);
        case JsonNumber::Kind::negative_integer:
            return Json(number.negative_value);
        case JsonNumber::Kind::floating:
            break;
        }
        return Json(number.float_value);
    }
    reader.fail_after_next("expected value");
}

double points_from(const Json& value)
{
    // Integers pass too, so 12 becomes 12.0. Strings, null and containers are refused with an
    // unplaced error.
    if (!value.is_number())
        throw JsonTextError(invalid_type_message(describe_json(value), "f64"));
    return value.get<double>();
}

// What the tag and the set-aside members make of the size. Errors here are
// unplaced: they belong to the whole size value.
TextSize build_object_size(TextSizeMode mode, const std::vector<std::pair<bool, Json>>& members)
{
    // With fit the buffered members are not looked at, so a pt of any type beside it is accepted
    // and dropped.
    if (mode == TextSizeMode::fit)
        return TextSize::fit();
    std::optional<double> points;
    // Unknown keys carry false and are skipped. The first pt is converted before a second is
    // noticed, so a wrongly typed first one is reported ahead of the repeat.
    for (const auto& [is_pt, value] : members) {
        if (!is_pt)
            continue;
        if (points)
            throw JsonTextError(duplicate_field_message("pt"));
        points = points_from(value);
    }
    if (!points)
        throw JsonTextError(missing_field_message("pt"));
    return TextSize::points(*points);
}

TextSize build_array_size(TextSizeMode mode, const std::vector<std::pair<bool, Json>>& elements)
{
    // The tag has already been taken off, so the counts here and below leave it out: an array of
    // fit and 3 has one element and is refused.
    if (mode == TextSizeMode::fit) {
        if (!elements.empty())
            throw JsonTextError(invalid_length_message(elements.size(), "0 elements in sequence"));
        return TextSize::fit();
    }
    if (elements.empty())
        throw JsonTextError(invalid_length_message(0, "struct variant TextSize::Pt with 1 element"));
    // The first element's type is checked before the length, so a string followed by a surplus
    // element reports the type.
    const double points = points_from(elements.front().second);
    if (elements.size() > 1)
        throw JsonTextError(invalid_length_message(elements.size(), "1 element in sequence"));
    return TextSize::points(points);
}

} // namespace

TextSize read_text_size(JsonTextReader& reader)
{
    const int c = reader.peek_skipping_white_space();
    if (c < 0)
        reader.fail_after_next("EOF while parsing a value");
    const JsonTextReader::Container form = reader.begin_record(size_expectation);
    std::optional<TextSizeMode> mode;
    // In the array form the flag stays false, because there position decides and build_array_size
    // looks only at the values.
    std::vector<std::pair<bool, Json>> rest; // (keyed "pt", value), in text order
    try {
        bool first = true;
        if (form == JsonTextReader::Container::object) {
            while (std::optional<std::string_view> key = reader.next_key(first)) {
                if (*key == "mode") {
                    // A second mode is refused before its value is read, whatever that value is.
                    if (mode)
                        throw JsonTextError(duplicate_field_message("mode"));
                    reader.expect_colon();
                    mode = read_size_tag(reader);
                    continue;
                }
                // Compared before the reader moves on, as key is a view obtained from it.
                const bool is_pt = *key == "pt";
                reader.expect_colon();
                rest.emplace_back(is_pt, read_buffered_value(reader));
            }
            reader.end_object();
        } else {
            // An empty array leaves mode unset and falls to the missing-mode failure below.
            if (reader.next_element(first)) {
                mode = read_size_tag(reader);
                while (reader.next_element(first))
                    rest.emplace_back(false, read_buffered_value(reader));
            }
            reader.end_array();
        }
    } catch (const JsonTextError& error) {
        // An error that already has its line and column goes on unchanged. An unplaced one, such
        // as the repeated mode, is handed to close_and_place with the container's form, and the
        // error it returns is thrown instead.
        if (error.placed())
            throw;
        throw reader.close_and_place(form, error);
    }
    // Checked only after the closing bracket, since mode may be the last member.
    if (!mode)
        reader.fail_here(missing_field_message("mode"));
    // Called outside the try block on purpose of placement: errors from the two builders stay
    // unplaced for the enclosing cover text to place.
    return form == JsonTextReader::Container::object ? build_object_size(*mode, rest) : build_array_size(*mode, rest);
}

} // namespace folvyn::model
