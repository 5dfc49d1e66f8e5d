#include "covercmd/picture_facts.hpp"

#include "artwork/artwork.hpp"
#include "base/files.hpp"
#include "base/unicode.hpp"
#include "cover/cards.hpp"
#include "cover/geometry.hpp"
#include "coverdraw/drawing.hpp"
#include "coverdraw/raster.hpp"
#include "lettering/layers.hpp"
#include "stamp/stamp.hpp"
#include "imgops/decode.hpp"
#include "imgops/thumbnail.hpp"
#include "prompts/page_prompt.hpp"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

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

// When a file was last written and how long it is; none when it cannot be read.
std::optional<std::pair<std::filesystem::file_time_type, std::uintmax_t>> file_stamp(const std::filesystem::path& path)
{
    std::error_code error;
    const auto time = std::filesystem::last_write_time(path, error);
    if (error)
        return std::nullopt;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error)
        return std::nullopt;
    return std::pair{time, size};
}

// The ink boxes of a page the book has not measured yet, measured here so
// that no reply trusts the whole picture; kept while the art and its trace
// keep their times and sizes. None when the art cannot be read.
std::optional<model::PageMetrics> measured_metrics(
    const model::Project& project, const std::filesystem::path& book_folder, const model::Page& page)
{
    using Stamp = std::optional<std::pair<std::filesystem::file_time_type, std::uintmax_t>>;
    struct Seen {
        Stamp art;
        Stamp trace;
        std::string background;
        model::PageMetrics metrics;
    };
    static std::mutex lock;
    static std::map<std::filesystem::path, Seen> seen;
    const std::filesystem::path art = join_plain_name(book_folder / "art", page.file);
    const Stamp art_stamp = file_stamp(art);
    if (!art_stamp)
        return std::nullopt;
    const Stamp trace_stamp = file_stamp(artwork::mono_art_path(book_folder, page.id));
    {
        const std::lock_guard guard(lock);
        const auto found = seen.find(art);
        if (found != seen.end() && found->second.art == art_stamp && found->second.trace == trace_stamp &&
            found->second.background == project.pdf.background)
            return found->second.metrics;
    }
    try {
        model::PageMetrics metrics = artwork::measure_page_metrics(project.pdf.background, book_folder, page);
        const std::lock_guard guard(lock);
        seen.insert_or_assign(art, Seen{art_stamp, trace_stamp, project.pdf.background, metrics});
        return metrics;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool needs_measuring(const model::Page& page)
{
    return page.kind == model::PageKind::artwork && !trim_white_space(page.file).empty() && !page.metrics;
}

// Measures the pages without metrics on several threads: a book of a few
// hundred imported pages is read in seconds.
std::map<std::string, model::PageMetrics> measure_missing(const model::Project& project,
    const std::filesystem::path& book_folder, const std::optional<std::set<std::string>>& only)
{
    std::vector<const model::Page*> pages;
    for (const model::Page& page : project.pages) {
        if (needs_measuring(page) && (!only || only->contains(page.id)))
            pages.push_back(&page);
    }
    std::vector<std::optional<model::PageMetrics>> results(pages.size());
    std::atomic<std::size_t> next = 0;
    const auto work = [&] {
        for (std::size_t i; (i = next++) < pages.size();)
            results[i] = measured_metrics(project, book_folder, *pages[i]);
    };
    const std::size_t threads = std::min<std::size_t>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u), pages.size());
    std::vector<std::jthread> workers;
    for (std::size_t t = 1; t < threads; ++t)
        workers.emplace_back(work);
    work();
    workers.clear();
    std::map<std::string, model::PageMetrics> out;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (results[i])
            out.emplace(pages[i]->id, *results[i]);
    }
    return out;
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
    const std::map<std::string, model::PageMetrics> measured = measure_missing(project, book_folder, only);
    for (const model::Page& listed : project.pages) {
        if (only && !only->contains(listed.id))
            continue;
        model::Page with_metrics;
        const model::Page* page = &listed;
        if (const auto found = measured.find(listed.id); found != measured.end()) {
            with_metrics = listed;
            with_metrics.metrics = found->second;
            page = &with_metrics;
        }
        const auto title = title_blocks.find(page->id);
        if (auto placed = page_picture(project, *page, book_folder, title == title_blocks.end() ? 0 : title->second))
            facts.pages.insert_or_assign(page->id, *placed);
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

namespace {

// The art that hides a layer's letters: dark art when their colour, and
// their outline's or shadow's where set, are all dark; light art when all
// are light. An edge that contrasts with the letters shows them on any art.
std::optional<kdp::ArtTone> hiding_tone(const lettering::TypesetLayer& layer)
{
    const auto dark = [](const std::string& colour) {
        return lettering::luma_of(cover::parse_packed_color(colour)) < 0.5;
    };
    const bool letters_dark = dark(layer.color);
    const bool edged = layer.effect == model::TextEffect::outline || layer.effect == model::TextEffect::shadow;
    if (edged && dark(layer.effect_color) != letters_dark)
        return std::nullopt;
    return letters_dark ? kdp::ArtTone::dark : kdp::ArtTone::light;
}

// The lettering checked for contrast: the words a shopper must read,
// without a shape of their own behind them, in letters some art can hide.
bool checked_for_contrast(const lettering::TypesetLayer& layer)
{
    const model::TextRole role = layer.role;
    return (role == model::TextRole::title || role == model::TextRole::subtitle || role == model::TextRole::author) &&
        !layer.lines.empty() && !(layer.shape && layer.shape->kind != model::TextShape::none) &&
        hiding_tone(layer).has_value();
}

bool hides(kdp::ArtTone tone, double art_luma)
{
    return tone == kdp::ArtTone::dark ? art_luma < kdp::dark_art_luma : art_luma > kdp::light_art_luma;
}

double luma(const std::uint8_t* p) { return 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2]; }

struct CoverArtFacts {
    std::optional<double> barcode_art;
    std::vector<kdp::HiddenLettering> hidden_lettering;
};

std::optional<double> barcode_share(const model::Project& project, const imgops::RgbImage& art)
{
    const model::CoverSpec& cover = project.cover;
    const std::optional<cover::PixelRect> zone = cover::barcode_box_px(project);
    if (!zone || cover.back_mode != model::CoverBackground::image || !cover.back)
        return std::nullopt;
    // Art is whatever differs from the paper the picture was flattened on.
    const imgops::Color paper = imgops::parse_hex_color(cover.background);
    std::size_t inked = 0, total = 0;
    for (std::int64_t y = std::max<std::int64_t>(zone->top, 0); y < std::min<std::int64_t>(zone->bottom(), art.height); ++y) {
        for (std::int64_t x = std::max<std::int64_t>(zone->left, 0); x < std::min<std::int64_t>(zone->right(), art.width); ++x) {
            const std::uint8_t* p = art.pixels.data() + (std::size_t(y) * art.width + std::size_t(x)) * 3;
            ++total;
            if (std::abs(p[0] - paper.r) > colour_spread || std::abs(p[1] - paper.g) > colour_spread ||
                std::abs(p[2] - paper.b) > colour_spread)
                ++inked;
        }
    }
    return total == 0 ? std::nullopt : std::optional(double(inked) / double(total));
}

// Each checked layer alone in white on black gives its glyph pixels. The
// typesetting lends its fonts: its layers are set aside meanwhile and put
// back however the painting ends.
std::vector<kdp::HiddenLettering> hidden_lettering(lettering::TypesetLettering& typeset, const imgops::RgbImage& art)
{
    std::vector<kdp::HiddenLettering> out;
    std::vector<lettering::TypesetLayer> layers = std::move(typeset.layers);
    struct Restore {
        lettering::TypesetLettering& typeset;
        std::vector<lettering::TypesetLayer>& layers;
        ~Restore() { typeset.layers = std::move(layers); }
    } restore{typeset, layers};
    imgops::RgbImage canvas;
    constexpr std::int64_t reach = 8; // anti-aliased edges just past the bounds
    for (const lettering::TypesetLayer& layer : layers) {
        if (!checked_for_contrast(layer))
            continue;
        const kdp::ArtTone tone = *hiding_tone(layer);
        if (canvas.pixels.empty())
            canvas = imgops::solid_rgb_image(art.width, art.height, imgops::Color{0, 0, 0});
        lettering::TypesetLayer white = layer;
        white.color = "#ffffff";
        white.opacity = 1;
        white.effect = model::TextEffect::none;
        white.shape.reset();
        typeset.layers = {white};
        coverdraw::paint_lettering(canvas, typeset);
        const std::int64_t x0 = std::max<std::int64_t>(layer.bounds.left - reach, 0);
        const std::int64_t y0 = std::max<std::int64_t>(layer.bounds.top - reach, 0);
        const std::int64_t x1 = std::min<std::int64_t>(layer.bounds.right() + reach, art.width);
        const std::int64_t y1 = std::min<std::int64_t>(layer.bounds.bottom() + reach, art.height);
        std::size_t glyph = 0, hidden = 0;
        for (std::int64_t y = y0; y < y1; ++y) {
            for (std::int64_t x = x0; x < x1; ++x) {
                const std::size_t at = (std::size_t(y) * art.width + std::size_t(x)) * 3;
                std::uint8_t* mask = canvas.pixels.data() + at;
                if (mask[0] >= 128) {
                    ++glyph;
                    if (hides(tone, luma(art.pixels.data() + at)))
                        ++hidden;
                }
                mask[0] = mask[1] = mask[2] = 0;
            }
        }
        if (glyph != 0)
            out.push_back({layer.role, layer.slot, tone, double(hidden) / double(glyph)});
    }
    return out;
}

CoverArtFacts measure_cover_art(const model::Project& project, const std::filesystem::path& book_folder,
    std::optional<lettering::TypesetLettering>& lettering)
{
    model::Project unlettered = project;
    unlettered.cover.include_title = false;
    const imgops::RgbImage art = coverdraw::render_cover(unlettered, book_folder).image;
    CoverArtFacts out;
    out.barcode_art = barcode_share(project, art);
    if (lettering)
        out.hidden_lettering = hidden_lettering(*lettering, art);
    return out;
}

} // namespace

void read_cover_art_facts(const model::Project& project, const std::filesystem::path& book_folder,
    std::optional<lettering::TypesetLettering>& lettering, kdp::PictureFacts& facts)
{
    const model::CoverSpec& cover = project.cover;
    if (!cover.front)
        return;
    const bool barcode = cover.layout == model::CoverLayout::full_wrap &&
        cover.back_mode == model::CoverBackground::image && cover.back;
    const bool contrast =
        lettering && std::any_of(lettering->layers.begin(), lettering->layers.end(), checked_for_contrast);
    if (!barcode && !contrast)
        return;
    // The cover's inputs, its pictures' times and sizes and the lettering's place and colours.
    std::string key = book_folder.string() + "\n" + stamp::cover_stamp(project);
    for (const std::optional<std::string>& file : {cover.front, cover.back}) {
        if (!file)
            continue;
        if (const auto seen = file_stamp(join_plain_name(book_folder / "cover", *file)))
            key += "\n" + std::to_string(seen->first.time_since_epoch().count()) + " " + std::to_string(seen->second);
    }
    if (contrast) {
        for (const lettering::TypesetLayer& layer : lettering->layers)
            key += "\n" + layer.id + " " + layer.color + " " + std::string(to_text(layer.effect)) + " " +
                layer.effect_color + " " + std::to_string(layer.bounds.left) + " " +
                std::to_string(layer.bounds.top) + " " + std::to_string(layer.bounds.width) + " " +
                std::to_string(layer.bounds.height);
    }
    std::optional<lettering::TypesetLettering> no_lettering;
    static std::mutex lock;
    static std::map<std::filesystem::path, std::pair<std::string, CoverArtFacts>> seen;
    CoverArtFacts found;
    bool cached = false;
    {
        const std::lock_guard guard(lock);
        if (const auto it = seen.find(book_folder); it != seen.end() && it->second.first == key) {
            found = it->second.second;
            cached = true;
        }
    }
    if (!cached) {
        try {
            found = measure_cover_art(project, book_folder, contrast ? lettering : no_lettering);
        } catch (const std::exception&) {
            return; // the cover export reports what keeps it from drawing
        }
        const std::lock_guard guard(lock);
        seen.insert_or_assign(book_folder, std::pair{key, found});
    }
    facts.barcode_art = found.barcode_art;
    facts.hidden_lettering = found.hidden_lettering;
}

} // namespace folvyn::covercmd
