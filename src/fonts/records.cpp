/*
 * Converts font records to compact JSON text and reads a single font file record back, leaving the
 * format itself to the shared JSON helpers.
 */
#include "fonts/fonts.hpp"

#include "json/json_object.hpp"
#include "json/record_text_reader.hpp"
#include "json/record_text_writer.hpp"

namespace folvyn::fonts {

void serialize_font_file(const FontFile& record, std::string& out) { write_json_compact(out, record); }

std::string font_file_list_json(std::span<const FontFile> records)
{
    std::string out;
    // The array and the records write to the same string, so next must precede each record and
    // close must come before `out` is returned.
    JsonArrayText array(out);
    for (const FontFile& record : records) {
        array.next();
        write_json_compact(out, record);
    }
    array.close();
    return out;
}

std::optional<FontFile> font_file_from_text(std::string_view text)
{
    try {
        return from_json_text<FontFile>(text);
    } catch (const Error&) { // not a valid record
        return std::nullopt;
    }
}

std::string web_font_entries_json(const std::vector<WebFontEntry>& entries) { return to_json_compact(entries); }

} // namespace folvyn::fonts
