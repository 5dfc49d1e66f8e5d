/*
 * Gives each page that is not artwork an image file named after a hash of what determines its
 * look, so unchanged pages reuse the file they have. regenerate_copyright_pages checks the page
 * size, fills the placeholders in the page texts, and then hands each made page to
 * regenerate_page. That builds the key, hashes it into a name, renders only if the name is free,
 * and points the page record at the file. Anything new that affects the drawing has to enter the
 * key, or stale images are kept.
 */
#include "frontmatter/copyright.hpp"

#include "base/files.hpp"
#include "base/ids.hpp"
#include "artwork/artwork.hpp"
#include "base/path_type.hpp"
#include "imgops/encode.hpp"
#include "page_numbers/geometry.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace folvyn::frontmatter {

namespace {

// Part of every key, so changing it gives all made pages new names and renders them afresh; a
// change in how pages are drawn needs that.
constexpr std::string_view key_prefix = "native/v3-safe-center;";
constexpr std::size_t name_digest_digits = 24;

enum class NumberForm {
    record, // always a fractional part; exponent form below 1e-4 or from 1e16
    display, // no forced fraction, never an exponent
};

// The shortest decimal that reads back to the same double, written in one of
// the two forms the image key uses ("8.5", "11.0", "1e-5" / "0.375", "1", "0").
std::string key_number(double value, NumberForm form)
{
    // These have no digits or exponent to take apart, so they must leave before the parsing below.
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    char buffer[64];
    // Without a precision to_chars gives the shortest digits that round-trip. Scientific form
    // always has an exponent, so digits and scale can be split and laid out anew: 8.5 becomes
    // "8.5e+00", digits "85" and exponent 0.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string_view sci(buffer, std::size_t(result.ptr - buffer));
    const bool negative = sci.front() == '-';
    const std::size_t e_at = sci.find('e');
    std::string digits;
    for (char c : sci.substr(negative ? 1 : 0, e_at - (negative ? 1 : 0)))
        if (c != '.')
            digits += c;
    int exponent = 0;
    // from_chars does not accept a leading plus sign, so it is stepped over; a minus is left for
    // it to read.
    std::from_chars(sci.data() + e_at + 1 + (sci[e_at + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exponent);
    std::string out = negative ? "-" : "";
    const double magnitude = std::abs(value);
    if (form == NumberForm::record && magnitude != 0 && (magnitude < 1e-4 || magnitude >= 1e16)) {
        out += digits.substr(0, 1);
        if (digits.size() > 1)
            out += "." + digits.substr(1);
        return out + "e" + std::to_string(exponent);
    }
    if (value == 0)
        digits = "0", exponent = 0;
    if (exponent >= 0) {
        // Number of digits before the point. 11 has digits "11" and exponent 1, giving "11.0" or
        // "11"; 120 has digits "12" and exponent 2, so one zero is appended.
        const std::size_t whole = std::size_t(exponent) + 1;
        if (digits.size() <= whole) {
            out += digits + std::string(whole - digits.size(), '0');
            if (form == NumberForm::record)
                out += ".0";
        } else {
            out += digits.substr(0, whole) + "." + digits.substr(whole);
        }
    } else {
        // The exponent counts the first digit's place after the point: 0.375 has exponent -1 and
        // needs no extra zero, 0.05 has -2 and needs one.
        out += "0." + std::string(std::size_t(-exponent - 1), '0') + digits;
    }
    return out;
}

// These words go into the image key, so changing one renames the images of that kind.
std::string_view kind_name(model::PageKind kind)
{
    switch (kind) {
    case model::PageKind::artwork:
        return "Artwork";
    case model::PageKind::blank:
        return "Blank";
    case model::PageKind::copyright:
        return "Copyright";
    }
    return "Artwork";
}

void regenerate_page(model::Project& project, model::Page& page, const std::filesystem::path& art_folder)
{
    const std::string digest = hex_lower(sha256(copyright_image_key(project, page)));
    const std::string name = "native-" + digest.substr(0, name_digest_digits) + ".png";
    const std::filesystem::path path = art_folder / name;
    // An existing name means the same key was rendered before, so the file is reused as it is.
    if (name_free(path)) {
        std::filesystem::create_directories(art_folder);
        const std::vector<std::uint8_t> png = imgops::encode_png(render_copyright_page(project, page));
        // Through a temporary sibling: a half-written file under its final
        // name would never be rendered again, because its name already exists.
        write_file_atomic(path, png);
    }
    const page_numbers::PagePixelSize size =
        page_numbers::page_pixel_size(project.trim.width, project.trim.height, false, 0);
    // The record is set even when the file was already there, because the page may have pointed at
    // another image until now.
    page.file = name;
    page.metrics = model::PageMetrics{size.width, size.height, model::InkBox{0, 0, 1, 1}, std::nullopt};
    page.border_enabled = false;
    page.mono_processed = false;
}

} // namespace

std::string copyright_image_key(const model::Project& project, const model::Page& page)
{
    std::string key(key_prefix);
    key += kind_name(page.kind);
    key += ";Trim { width: " + key_number(project.trim.width, NumberForm::record) +
        ", height: " + key_number(project.trim.height, NumberForm::record) + " };";
    key += key_number(page_content_rect_by_id(project, page.id).x, NumberForm::display) + ";";
    key += key_number(page_numbers::gutter_margin_in(project), NumberForm::display) + ";";
    key += fill_copyright_template(project, page.copyright_text);
    return key;
}

void check_made_page_size(const model::Project& project)
{
    const bool any = std::any_of(project.pages.begin(), project.pages.end(),
        [](const model::Page& page) { return page.kind != model::PageKind::artwork; });
    if (!any)
        return;
    const double width = project.trim.width;
    const double height = project.trim.height;
    // Tested before the pixel size is computed, so that conversion is not given a zero, negative,
    // infinite or NaN trim.
    if (!(std::isfinite(width) && width > 0 && std::isfinite(height) && height > 0)) {
        throw BadTrim("The trim " + key_number(width, NumberForm::display) + " × " +
            key_number(height, NumberForm::display) +
            " in is not a page size: its width and height must be numbers above 0");
    }
    const page_numbers::PagePixelSize size =
        page_numbers::page_pixel_size(project.trim.width, project.trim.height, false, 0);
    // The result is not used; the call is made for its check of a three-channel raster against the
    // document limit.
    imgops::checked_raster_bytes(size.width, size.height, 3, imgops::max_document_raster_bytes);
}

void regenerate_copyright_pages(model::Project& project, const std::filesystem::path& book_folder)
{
    // Runs before the loop, so a bad trim is reported while the project is still untouched. A
    // failure inside the loop leaves the earlier pages already updated.
    check_made_page_size(project);
    const std::filesystem::path art_folder = book_folder / "art";
    for (model::Page& page : project.pages) {
        // Artwork pages have their text filled too, and the filled text replaces the template in
        // the project.
        page.copyright_text = fill_copyright_template(project, page.copyright_text);
        if (page.kind == model::PageKind::artwork)
            continue;
        regenerate_page(project, page, art_folder);
    }
}

} // namespace folvyn::frontmatter
