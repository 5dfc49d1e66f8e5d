#include "covercmd/picture_facts.hpp"

#include "base/files.hpp"
#include "base/unicode.hpp"
#include "cover/geometry.hpp"
#include "imgops/decode.hpp"
#include "imgops/thumbnail.hpp"
#include "prompts/page_prompt.hpp"

#include <algorithm>
#include <map>
#include <mutex>
#include <system_error>

namespace folvyn::covercmd {

namespace {

// A thumbnail counts as colour when more than one pixel in a hundred has
// channels this far apart: scanner tints and anti-aliasing fringes stay below.
constexpr int colour_spread = 24;
constexpr std::size_t colour_share = 100;

bool carries_colour(const imgops::RgbImage& image)
{
    std::size_t coloured = 0;
    const std::size_t count = image.pixels.size() / 3;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = image.pixels.data() + i * 3;
        const auto [low, high] = std::minmax({p[0], p[1], p[2]});
        if (high - low > colour_spread)
            ++coloured;
    }
    return coloured * colour_share > count;
}

// The report is asked for after every save, so a picture's verdict is kept
// while its file keeps its time and size: a book of many pages is decoded
// once, not on every edit.
bool art_carries_colour(const std::filesystem::path& path)
{
    struct Seen {
        std::filesystem::file_time_type time;
        std::uintmax_t size = 0;
        bool colour = false;
    };
    static std::mutex lock;
    static std::map<std::filesystem::path, Seen> seen;
    std::error_code error;
    const auto time = std::filesystem::last_write_time(path, error);
    const std::uintmax_t size = error ? 0 : std::filesystem::file_size(path, error);
    if (!error) {
        const std::lock_guard guard(lock);
        const auto found = seen.find(path);
        if (found != seen.end() && found->second.time == time && found->second.size == size)
            return found->second.colour;
    }
    const bool colour = carries_colour(imgops::load_thumbnail_cached(path, imgops::Color{255, 255, 255}));
    if (!error) {
        const std::lock_guard guard(lock);
        seen.insert_or_assign(path, Seen{time, size, colour});
    }
    return colour;
}

std::optional<kdp::PlacedPicture> page_picture(const model::Project& project, const model::Page& page,
    const std::filesystem::path& book_folder, double title_block_in)
{
    if (page.kind != model::PageKind::artwork || trim_white_space(page.file).empty())
        return std::nullopt;
    kdp::PlacedPicture placed = prompts::page_art_box(project, page, title_block_in);
    try {
        const std::filesystem::path path = join_plain_name(book_folder / "art", page.file);
        if (page.metrics && page.metrics->width > 0 && page.metrics->height > 0) {
            placed.width_px = page.metrics->width;
            placed.height_px = page.metrics->height;
            placed.ink = kdp::page_art_ink(project, page);
        } else {
            const imgops::ImageSize size = imgops::read_image_dimensions(path);
            placed.width_px = size.width;
            placed.height_px = size.height;
        }
        // Reading colour costs a decode, so only where the ink would lose it.
        if (kdp::colour_turns_grey(project, page))
            placed.colour = art_carries_colour(path);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return placed;
}

std::optional<kdp::PlacedPicture> cover_picture(
    const model::Project& project, const std::filesystem::path& book_folder, const std::string& file, bool back)
{
    const cover::PixelRect box = cover::cover_panel_rect(project, back);
    kdp::PlacedPicture placed;
    placed.box_width_in = double(box.width) / cover::pixels_per_inch;
    placed.box_height_in = double(box.height) / cover::pixels_per_inch;
    placed.fit = project.cover.fill_panels ? kdp::ArtFit::stretch : kdp::ArtFit::contain;
    try {
        const imgops::ImageSize size = imgops::read_image_dimensions(join_plain_name(book_folder / "cover", file));
        placed.width_px = size.width;
        placed.height_px = size.height;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return placed;
}

} // namespace

kdp::PictureFacts read_picture_facts(const model::Project& project, const std::filesystem::path& book_folder,
    const std::map<std::string, double>& title_blocks, const std::optional<std::set<std::string>>& only)
{
    kdp::PictureFacts facts;
    for (const model::Page& page : project.pages) {
        if (only && !only->contains(page.id))
            continue;
        const auto title = title_blocks.find(page.id);
        if (auto placed = page_picture(project, page, book_folder, title == title_blocks.end() ? 0 : title->second))
            facts.pages.insert_or_assign(page.id, *placed);
    }
    if (only)
        return facts;
    const model::CoverSpec& cover = project.cover;
    if (cover.front)
        facts.front = cover_picture(project, book_folder, *cover.front, false);
    if (cover.layout == model::CoverLayout::full_wrap && cover.back_mode == model::CoverBackground::image && cover.back)
        facts.back = cover_picture(project, book_folder, *cover.back, true);
    return facts;
}

} // namespace folvyn::covercmd
