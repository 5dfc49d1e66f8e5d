#include "covercmd/picture_facts.hpp"

#include "artwork/artwork.hpp"
#include "base/error.hpp"
#include "base/files.hpp"
#include "base/parallel.hpp"
#include "base/unicode.hpp"
#include "cover/cards.hpp"
#include "cover/geometry.hpp"
#include "coverdraw/drawing.hpp"
#include "coverdraw/raster.hpp"
#include "lettering/layers.hpp"
#include "stamp/stamp.hpp"
#include "imgops/decode.hpp"
#include "imgops/thumbnail.hpp"
#include "pageart/pageart.hpp"
#include "platform/book_paths.hpp"
#include "prompts/page_prompt.hpp"
#include "textout/page_raster.hpp"

#include <algorithm>
#include <iostream>
#include <map>
#include <mutex>
#include <system_error>

namespace folvyn::covercmd {

namespace {

// Art under the barcode is what differs from the paper by more than this in
// a channel: scanner tints and anti-aliasing fringes stay below.
constexpr int colour_spread = 24;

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

// A drawn page is measured when it has no metrics, or when a black-ink
// interior would turn its colour grey and its metrics never said whether
// it has any.
bool needs_measuring(const model::Project& project, const model::Page& page)
{
    if (page.kind != model::PageKind::artwork || trim_white_space(page.file).empty())
        return false;
    return !page.metrics || (!page.metrics->has_color && kdp::colour_turns_grey(project, page));
}

std::optional<kdp::PlacedPicture> page_picture(
    const model::Project& project, const model::Page& page, double title_block_in)
{
    if (page.kind != model::PageKind::artwork || trim_white_space(page.file).empty())
        return std::nullopt;
    // A page that could not be measured has art that cannot be read.
    if (!page.metrics || page.metrics->width == 0 || page.metrics->height == 0)
        return std::nullopt;
    kdp::PlacedPicture placed = prompts::page_art_box(project, page, title_block_in);
    placed.width_px = page.metrics->width;
    placed.height_px = page.metrics->height;
    placed.ink = kdp::page_art_ink(project, page);
    placed.colour = page.metrics->has_color.value_or(false);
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

// Measures on several threads: a book of a few hundred imported pages is
// read in seconds. Pages that cannot be read are left out.
pageart::MeasuredPages measure_pages(
    const model::Project& project, const std::filesystem::path& book_folder, const std::optional<std::set<std::string>>& only)
{
    std::vector<const model::Page*> pages;
    for (const model::Page& page : project.pages) {
        if (needs_measuring(project, page) && (!only || only->contains(page.id)))
            pages.push_back(&page);
    }
    std::vector<std::optional<model::PageMetrics>> results(pages.size());
    for_each_index_in_parallel(
        pages.size(), [&](std::size_t i) { results[i] = pageart::measure_or_none(project, book_folder, *pages[i]); });
    pageart::MeasuredPages out;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (results[i])
            out.emplace(pages[i]->id, *results[i]);
    }
    return out;
}

} // namespace

void measure_and_keep_pages(const std::filesystem::path& projects, std::mutex& edit_lock, std::string_view id,
    model::Project& project, const std::optional<std::set<std::string>>& only)
{
    const pageart::MeasuredPages measured =
        measure_pages(project, platform::project_dir(projects, id), only);
    if (measured.empty())
        return;
    try {
        pageart::keep_page_metrics(projects, edit_lock, id, project, measured);
    } catch (const std::exception& e) {
        // Measured again next time; the report in hand still has them.
        std::cerr << "Page metrics not saved: " << error_chain_text(e) << std::endl;
    }
    for (model::Page& page : project.pages) {
        if (const auto found = measured.find(page.id); found != measured.end())
            page.metrics = found->second;
    }
}

kdp::PictureFacts read_picture_facts(const model::Project& project, const std::filesystem::path& book_folder,
    const std::map<std::string, double>& title_blocks, const std::optional<std::set<std::string>>& only)
{
    kdp::PictureFacts facts;
    for (const model::Page& page : project.pages) {
        if (only && !only->contains(page.id))
            continue;
        // What the interior export refuses: a drawn page with nothing in the
        // book's folder to print. Its stored measurements are of a file that
        // is not there now.
        if (page.kind == model::PageKind::artwork && !trim_white_space(page.file).empty() &&
            !textout::page_artwork_present(project.art_mode, book_folder, page)) {
            facts.away.insert(page.id);
            continue;
        }
        const auto title = title_blocks.find(page.id);
        if (auto placed = page_picture(project, page, title == title_blocks.end() ? 0 : title->second))
            facts.pages.insert_or_assign(page.id, *placed);
    }
    if (only)
        return facts;
    const model::CoverSpec& cover = project.cover;
    facts.cover_away = coverdraw::cover_sides_away(project, book_folder);
    const auto there = [&](model::CoverSide side) { return std::ranges::find(facts.cover_away, side) == facts.cover_away.end(); };
    if (cover.front && there(model::CoverSide::front))
        facts.front = cover_picture(project, book_folder, *cover.front, false);
    if (cover.layout == model::CoverLayout::full_wrap && cover.back_mode == model::CoverBackground::image &&
        cover.back && there(model::CoverSide::back))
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
