/*
 * Turns the book's records into JSON values and sets single members on objects that a caller is
 * building. Nearly all conversions go through one local template to to_json_value, so a record has
 * the same form alone or as a member; plain strings, booleans and 64-bit floats are built
 * directly. The codec at the end writes a cover text size in the object form that its reader
 * accepts.
 */
#include "model/value_writer.hpp"

#include "json/record_value_writer.hpp"
#include "model/fields.hpp"

namespace folvyn::model {

namespace {

template <class T>
Json to_value(const T& v)
{
    return to_json_value(v);
}

// Replaces the value if the key is already there, so the last call for a key wins. The key is
// copied into a string of its own.
void set_member(Json& object, std::string_view key, Json value) { object[std::string(key)] = std::move(value); }

} // namespace

Json project_to_value(const Project& project) { return to_value(project); }
Json page_to_value(const Page& page) { return to_value(page); }
Json export_options_to_value(const ExportOptions& options) { return to_value(options); }
Json cover_spec_to_value(const CoverSpec& cover) { return to_value(cover); }
Json mono_options_to_value(const MonoOptions& mono) { return to_value(mono); }
Json page_status_to_value(PageStatus status) { return to_value(status); }
Json text_style_to_value(const std::vector<TextStyle>& styles) { return to_value(styles); }
Json style_spec_to_value(const StyleSpec& style) { return to_value(style); }
Json border_spec_to_value(const BorderSpec& border) { return to_value(border); }
Json pdf_options_to_value(const PdfOptions& pdf) { return to_value(pdf); }
Json art_mode_to_value(ArtMode art_mode) { return to_value(art_mode); }
Json paper_to_value(Paper paper) { return to_value(paper); }
Json trim_to_value(const Trim& trim) { return to_value(trim); }
Json listing_to_value(const Listing& listing) { return to_value(listing); }
Json opt_string_to_value(const std::optional<std::string>& text) { return to_value(text); }
// Copies the characters, so the result does not depend on the view's memory after the call.
Json string_to_value(std::string_view text) { return Json(std::string(text)); }

void value_field_string(Json& object, std::string_view key, std::string_view value)
{
    set_member(object, key, string_to_value(value));
}

void value_field_opt_string(Json& object, std::string_view key, const std::optional<std::string>& value)
{
    set_member(object, key, to_value(value));
}

void value_field_bool(Json& object, std::string_view key, bool value) { set_member(object, key, Json(value)); }

void value_field_u32(Json& object, std::string_view key, std::uint32_t value)
{
    set_member(object, key, to_value(value));
}

void value_field_u64(Json& object, std::string_view key, std::uint64_t value)
{
    set_member(object, key, to_value(value));
}

void value_field_f64(Json& object, std::string_view key, double value)
{
    // Goes through json_float_value, as the point size below does, so that both treat a float that
    // is not finite alike.
    set_member(object, key, json_float_value(value));
}

void value_field_string_list(Json& object, std::string_view key, const std::vector<std::string>& value)
{
    set_member(object, key, to_value(value));
}

void value_field_art_mode(Json& object, ArtMode art_mode) { set_member(object, "artMode", to_value(art_mode)); }

} // namespace folvyn::model

namespace folvyn {

Json JsonCodec<model::TextSize>::to_value(const model::TextSize& size)
{
    // Both members must come from this adjusted copy, not from size. A point size of infinity
    // becomes the fitted size here, so the object gets only "mode"; taking the mode from size
    // would announce points without giving a usable number.
    const model::TextSize writable = model::write_rules::writable_size(size);
    Json object = Json::object();
    object["mode"] = std::string(to_text(writable.mode));
    // The reader requires "pt" for a point size and does not need it for a fitted one, so leaving
    // it out still reads back.
    if (writable.mode == model::TextSizeMode::pt)
        object["pt"] = json_float_value(writable.pt);
    return object;
}

} // namespace folvyn
