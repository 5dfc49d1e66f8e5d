/*
 * Reads a book's pages to show, copy and measure them. The previews and the clipboard copy load
 * the book without the edit lock, pick the page, build its picture in memory and hand it over,
 * saving nothing. Measuring is split in two: ensure_page_metrics does the slow pass over its own
 * loaded copy without the lock, and keep_page_metrics merges the figures under the lock into the
 * book as it then stands.
 */
#include "pageart/pageart.hpp"

#include "artwork/artwork.hpp"
#include "base/error.hpp"
#include "base/ids.hpp"
#include "base/unicode.hpp"
#include "clipimage/clipimage.hpp"
#include "imgops/decode.hpp"
#include "model/refusal.hpp"
#include "platform/book_paths.hpp"
#include "store/books.hpp"
#include "store/page_pictures.hpp"
#include "textout/page_raster.hpp"

#include <algorithm>

namespace folvyn::pageart {

namespace {

constexpr imgops::Color paper_white{};

// The reference points into the book passed in, so a caller keeps that book alive while it uses
// the page.
const model::Page& page_to_read(const model::Project& book, std::string_view page_id)
{
    const model::Page* page = model::find_page(book, page_id);
    if (!page)
        throw Error("page not found");
    return *page;
}

} // namespace

// A size of 10 becomes 64 and 5000 becomes 2400; sizes in between pass unchanged.
std::uint32_t clamp_preview_size(std::uint32_t size) { return std::clamp(size, preview_min_side, preview_max_side); }

std::string png_data_url(std::span<const std::uint8_t> png) { return "data:image/png;base64," + base64_encode(png); }

std::string page_preview(
    const std::filesystem::path& projects, std::string_view id, std::string_view page_id, std::uint32_t size, bool raw)
{
    const model::Project book = store::load_book(projects, id);
    const std::filesystem::path folder = platform::project_dir(projects, id);
    const model::Page& page = page_to_read(book, page_id);
    const std::uint32_t side = clamp_preview_size(size);
    const imgops::RgbImage picture = raw ? imgops::load_image_scaled(art_file(folder, page.file), paper_white, side)
                                         : textout::render_page_raster(book, folder, page, true, side, false);
    return png_data_url(mono::encode_png_preview(picture, side));
}

std::pair<std::string, mono::MonoSummary> mono_preview(
    const std::filesystem::path& projects, std::string_view id, std::string_view page_id, std::uint32_t size)
{
    const model::Project book = store::load_book(projects, id);
    const std::filesystem::path folder = platform::project_dir(projects, id);
    const model::Page& page = page_to_read(book, page_id);
    const imgops::Color paper = imgops::parse_hex_color(book.pdf.background);
    const std::filesystem::path file = art_file(folder, page.file);
    // The dimensions are read first, so that check_trace_size can refuse a picture that is too
    // large before it is loaded for tracing.
    const imgops::ImageSize full = imgops::read_image_dimensions(file);
    mono::check_trace_size(full.width, full.height);
    // The requested size is not used here but only when the preview is encoded, so the figures do
    // not depend on it. The same paper colour serves the loading and the tracing.
    const mono::MonoResult traced =
        mono::make_mono_art(imgops::load_image_scaled(file, paper), mono::effective_mono_options(book, page), paper);
    return {png_data_url(mono::encode_png_preview(traced.picture, clamp_preview_size(size))), traced.summary};
}

model::Project ensure_page_metrics(const std::filesystem::path& projects, std::mutex& edit_lock, std::string_view id,
    bool force, const MetricsProgress& progress)
{
    const model::Project loaded = store::load_book(projects, id);
    const std::filesystem::path folder = platform::project_dir(projects, id);
    // Pointers into loaded, which is const and lives until the function ends, so they stay valid
    // through the pass.
    std::vector<const model::Page*> selected;
    for (const model::Page& page : loaded.pages) {
        if (force || !page.metrics)
            selected.push_back(&page);
    }
    if (selected.empty())
        return loaded;
    const auto total = static_cast<std::uint32_t>(selected.size());
    // Measured without the lock: a long pass never holds up other edits.
    MeasuredPages measured;
    // Progress is reported before each page is measured: three pages give 0, 1 and 2 of 3 with
    // their names, then 3 of 3 after the loop.
    for (std::uint32_t done = 0; done < total; ++done) {
        const model::Page& page = *selected[done];
        if (progress)
            progress(done, total, page.name);
        try {
            measured.insert_or_assign(page.id, artwork::measure_page_metrics(loaded.pdf.background, folder, page));
        } catch (const std::exception&) {
            // Not reported: the page keeps the metrics it had.
        }
    }
    if (progress)
        progress(total, total, "done");
    return keep_page_metrics(projects, edit_lock, id, loaded, measured);
}

model::Project keep_page_metrics(const std::filesystem::path& projects, std::mutex& edit_lock, std::string_view id,
    const model::Project& measured_from, const MeasuredPages& measured)
{
    // Also reached when every measurement failed: the caller still gets the book as stored now,
    // without a save.
    if (measured.empty())
        return store::load_book(projects, id);
    // The keys are views of the ids inside measured_from, which outlives the map because the
    // change runs before this function returns.
    std::map<std::string_view, const model::Page*> sources;
    for (const model::Page& page : measured_from.pages)
        sources.emplace(page.id, &page);
    return edit_book_locked(
        projects, edit_lock, id, [&](model::Project& book, const std::filesystem::path&, FileChanges&) {
            for (model::Page& page : book.pages) {
                const auto metrics = measured.find(page.id);
                const auto source = sources.find(page.id);
                // A page added after the load has no source, and one whose measuring failed has no
                // new metrics; both are left alone.
                if (metrics == measured.end() || source == sources.end())
                    continue;
                // A page whose art or trace changed meanwhile was measured by that change.
                const model::Page& was = *source->second;
                // Comparing the metrics also catches a page that another edit measured meanwhile.
                // With force the old metrics are still equal on both sides, so the new figures
                // replace them.
                if (page.file == was.file && page.mono_processed == was.mono_processed && page.metrics == was.metrics)
                    page.metrics = metrics->second;
            }
        });
}

void copy_page_image(const std::filesystem::path& projects, std::string_view id, std::string_view page_id,
    bool original, shell_core::Clipboard& clipboard)
{
    const model::Project book = store::load_book(projects, id);
    const std::filesystem::path folder = platform::project_dir(projects, id);
    const model::Page& page = page_to_read(book, page_id);
    // A picture that is away (a sync client that has not brought it yet, a
    // file moved by hand) is refused by the page's name, with no path: the
    // page as printed would show without it.
    const bool drawn = !trim_white_space(page.file).empty();
    // Applies only to a page that names art. An undrawn page passes: asked for as original it gets
    // its own message below, and as printed it is rendered like the others.
    if (drawn &&
        !(original ? store::folder_holds(folder / "art", page.file)
                   : textout::page_artwork_present(book.art_mode, folder, page)))
        throw Error(model::refusal_text(model::Refusal::copy_picture_missing, {{"page", page.name}}));
    clipimage::RgbaImage rgba;
    if (original) {
        if (!drawn)
            throw Error("This page has no original artwork");
        rgba = clipimage::to_rgba8(clipimage::decode_image_file(art_file(folder, page.file)));
    } else {
        const imgops::RgbImage raster = textout::render_page_raster(book, folder, page, false, 0, false);
        rgba.width = raster.width;
        rgba.height = raster.height;
        rgba.pixels.resize(std::size_t(raster.width) * raster.height * 4);
        for (std::size_t i = 0, n = std::size_t(raster.width) * raster.height; i < n; ++i) {
            // Three bytes in, four out: pixel 2 goes from bytes 6 to 8 into bytes 8 to 10, and
            // byte 11 becomes 255, fully opaque.
            std::copy_n(raster.pixels.begin() + i * 3, 3, rgba.pixels.begin() + i * 4);
            rgba.pixels[i * 4 + 3] = 255;
        }
    }
    clipimage::copy_image_to_clipboard(clipboard, rgba);
}

} // namespace folvyn::pageart
