#include "mono/mono.hpp"

#include "base/error.hpp"
#include "base/files.hpp"
#include "json/json_text.hpp"
#include "artwork/artwork.hpp"
#include "artwork/ink.hpp"
#include "imgops/decode.hpp"
#include "imgops/encode.hpp"
#include "imgops/resize.hpp"
#include "imgops/spare_pixels.hpp"

#include <cmath>
#include <optional>
#include <type_traits>
#include <variant>

namespace folvyn::mono {

namespace {

std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n\f\v");
    return text.substr(first, last - first + 1);
}

std::string quoted_page(const model::Page& page) { return "page \"" + page.name + "\""; }

std::uint32_t rounded_side(double value) { return std::max<std::uint32_t>(std::uint32_t(std::round(value)), 1); }

} // namespace

model::MonoOptions effective_mono_options(const model::Project& project, const model::Page& page)
{
    return page.mono ? *page.mono : project.mono;
}

PageTrace make_mono_for_page(
    const model::Project& project, const std::filesystem::path& book_folder, const model::Page& page)
{
    if (trimmed(page.file).empty())
        throw Error(quoted_page(page) + " has no artwork to trace yet");
    const imgops::Color paper = imgops::parse_hex_color(project.pdf.background);
    const model::MonoOptions options = effective_mono_options(project, page);
    TracePicture art;
    PageTrace out;
    // Read before the trace paints over the picture; grey art has no colour to lose.
    std::optional<InkColour> ink;
    try {
        const std::filesystem::path file = join_plain_name(book_folder / "art", page.file);
        // Refused from the header, before the pixels are decoded.
        const imgops::ImageSize size = imgops::read_image_dimensions(file);
        check_trace_size(size.width, size.height);
        art = imgops::load_image_grey_or_rgb(file, paper);
        std::visit(
            [&](const auto& picture) {
                out.metrics.width = picture.width;
                out.metrics.height = picture.height;
                out.metrics.ink = artwork::shrunk_ink_box(picture, paper, artwork::metrics_longest_side);
                if constexpr (std::is_same_v<std::decay_t<decltype(picture)>, imgops::RgbImage>) {
                    out.metrics.has_color = artwork::carries_colour(picture, paper, artwork::metrics_longest_side);
                    ink = sample_ink_colour(picture, options.threshold);
                } else {
                    out.metrics.has_color = false;
                }
            },
            art);
    } catch (...) {
        rethrow_with_context(quoted_page(page));
    }
    MonoTrace result;
    try {
        result = make_mono_trace(std::move(art), options, paper);
    } catch (...) {
        rethrow_with_context(quoted_page(page));
    }
    out.summary = result.summary;
    out.colour_screened =
        (ink && screens_colour(*ink, result.summary, options)) || keeps_little_drawing(result.drawing);
    if (const std::optional<double> kept = kept_share(result.drawing))
        out.metrics.mono_kept = float(*kept);
    // A trace with a tint or dot colour that it never painted is grey too.
    if (auto* rgb = std::get_if<imgops::RgbImage>(&result.picture)) {
        if (std::optional<imgops::GreyImage> grey = imgops::take_grey(*rgb))
            result.picture = std::move(*grey);
    }
    // Only the pixels of a trace are ever read, never its file's bytes, so
    // it skips the adaptive encoder's filter search and zlib. A trace on
    // white paper with grey tints is grey throughout: a third of the bytes.
    std::vector<std::uint8_t> png = std::visit(
        [&](auto& picture) {
            out.metrics.mono_ink = artwork::shrunk_ink_box(picture, paper, artwork::metrics_longest_side);
            return imgops::encode_png_in_place(picture);
        },
        result.picture);
    // The thread's next decode fills this memory instead of fresh pages.
    std::visit([](auto& picture) { imgops::give_back_pixels(std::move(picture.pixels)); }, result.picture);
    const std::filesystem::path target = artwork::mono_art_path(book_folder, page.id);
    std::filesystem::create_directories(target.parent_path());
    write_file_atomic(target, png);
    return out;
}

std::vector<std::uint8_t> encode_png_preview(const imgops::RgbImage& picture, std::uint32_t longest_side)
{
    const std::uint32_t longer = std::max(picture.width, picture.height);
    if (longest_side >= longer)
        return imgops::encode_png(picture);
    const double scale = double(longest_side) / double(longer);
    const std::uint32_t w = rounded_side(picture.width * scale);
    const std::uint32_t h = rounded_side(scale * picture.height);
    return imgops::encode_png(imgops::resize_rgb(picture, w, h, imgops::ResizeFilter::triangle));
}

} // namespace folvyn::mono
