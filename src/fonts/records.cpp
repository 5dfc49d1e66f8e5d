#include "fonts/fonts.hpp"

#include "base/json_object.hpp"

#include <set>

namespace folvyn::fonts {

void serialize_font_file(const FontFile& record, std::string& out)
{
    JsonObjectText object(out);
    object.text("family", record.family).number("weight", record.weight).text("file", record.file);
    if (record.error)
        object.text("error", *record.error);
    else
        object.null("error");
    object.close();
}

std::string font_file_list_json(std::span<const FontFile> records)
{
    std::string out;
    JsonArrayText array(out);
    for (const FontFile& record : records) {
        array.next();
        serialize_font_file(record, out);
    }
    array.close();
    return out;
}

std::optional<FontFile> font_file_from_text(std::string_view text)
{
    // Keys of the top-level object, to refuse one given twice (the parser
    // would keep the last silently).
    std::set<std::string> keys;
    bool duplicate = false;
    auto watch = [&](int depth, Json::parse_event_t event, Json& parsed) {
        if (depth == 1 && event == Json::parse_event_t::key && !keys.insert(parsed.get<std::string>()).second)
            duplicate = true;
        return true;
    };
    Json value = Json::parse(text, watch, false);
    if (duplicate || value.is_discarded() || !value.is_object())
        return std::nullopt;
    auto family = value.find("family");
    auto weight = value.find("weight");
    auto file = value.find("file");
    auto error = value.find("error");
    if (family == value.end() || !family->is_string() || file == value.end() || !file->is_string())
        return std::nullopt;
    if (weight == value.end() || !weight->is_number_unsigned() || weight->get<std::uint64_t>() > UINT32_MAX)
        return std::nullopt;
    FontFile record{family->get<std::string>(), weight->get<std::uint32_t>(), file->get<std::string>(), std::nullopt};
    if (error != value.end() && !error->is_null()) {
        if (!error->is_string())
            return std::nullopt;
        record.error = error->get<std::string>();
    }
    return record;
}

std::string web_font_entries_json(std::span<const WebFontEntry> entries)
{
    std::string out;
    JsonArrayText array(out);
    for (const WebFontEntry& entry : entries) {
        array.next();
        JsonObjectText object(out);
        object.text("family", entry.family).text("category", entry.category).key("weights");
        JsonArrayText weights(out);
        for (const std::string& weight : entry.weights)
            weights.text(weight);
        weights.close();
        object.close();
    }
    array.close();
    return out;
}

} // namespace folvyn::fonts
