/*
 * Writes the book's pages as a PDF in which a page is one cropped image or bare page colour. The
 * source project is first adjusted into an ExportedProject, checked, and turned into a SlotPlan
 * that says for each slot whether to compose, reuse or leave it blank. The threads of a
 * ComposePool run compose_and_encode on the planned tasks while the calling thread takes the
 * results in slot order and gives them to PageSink. The pool's mutex guards its results and
 * counters; the project, plan, frame and style are read without a lock and must stay unchanged
 * until the pool is gone.
 */
#include "exports/interior.hpp"

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/path_type.hpp"
#include "base/unicode.hpp"
#include "bookzip/paths.hpp"
#include "frontmatter/copyright.hpp"
#include "imgops/image.hpp"
#include "imgops/resize.hpp"
#include "imgops/spare_pixels.hpp"
#include "model/refusal.hpp"
#include "page_numbers/geometry.hpp"
#include "pdfout/page_image.hpp"
#include "platform/book_paths.hpp"
#include "stamp/stamp.hpp"
#include "store/books.hpp"
#include "store/page_pictures.hpp"
#include "textout/page_raster.hpp"
#include "textout/textout.hpp"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <thread>
#include <variant>

namespace folvyn::exports {

namespace fs = std::filesystem;
using page_numbers::PageSide;
using page_numbers::to_pixels;

namespace {

constexpr double print_dpi = page_numbers::print_dpi;

// A file name of white space alone counts as no artwork. The same test lists the pages for the
// message and erases them from the copy, so the two cannot disagree.
bool is_undrawn(const model::Page& page)
{
    return page.kind == model::PageKind::artwork && trim_white_space(page.file).empty();
}

std::string joined_names(const std::vector<const model::Page*>& pages)
{
    std::string out;
    for (const model::Page* page : pages) {
        if (!out.empty())
            out += ", ";
        out += page->name;
    }
    return out;
}

// The colour encode_page treats as bare page. In a grey interior the picture is turned grey before
// it is compared, so the fill must be grey too, or the bare margins would count as ink. Pure red
// (255, 0, 0) gives 0.2126 x 255 = 54.2, hence (54, 54, 54).
imgops::Color fill_colour(const model::Project& project)
{
    const imgops::Color c = imgops::parse_hex_color(project.pdf.background);
    if (!project.pdf.grayscale_interior)
        return c;
    const float luma = (0.7152f * float(c.g) + 0.2126f * float(c.r)) + 0.0722f * float(c.b);
    const auto grey = static_cast<std::uint8_t>(std::clamp(std::round(luma), 0.0f, 255.0f));
    return {grey, grey, grey};
}

// The page picture (grey, one sample a pixel, when the art has no colour
// and nothing is drawn around it) and where it goes on the page.
struct Composition {
    // Left empty while `grey` is set, so a reader of the composition has to test `grey` first.
    imgops::RgbImage picture;
    std::optional<imgops::GreyImage> grey;
    pdfout::Placement placement;
    textout::Warnings warnings;
};

// The trim size in points for the PDF and in pixels for drawing. Rasters are drawn at print_dpi
// and only afterwards brought under dpi_cap. The background here is the project's own colour, even
// in a grey interior; the grey form is PageStyle::fill.
struct PageFrame {
    double width_pt = 0;
    double height_pt = 0;
    std::uint32_t width_px = 1;
    std::uint32_t height_px = 1;
    imgops::Color background;
    double dpi_cap = 300;
};

// Keeps a tiny measure from rounding to a raster side of zero pixels.
std::uint32_t pixels_at_least_one(double value) { return std::max<std::uint32_t>(to_pixels(value), 1); }

using pdfout::Placement;

// A w x h picture fitted whole and centred in the live area, in points.
Placement placed_whole(std::uint32_t w, std::uint32_t h, const page_numbers::ContentRect& c)
{
    // The tighter side sets the scale. A 300 x 600 picture in a 6 x 9 inch area gives min(432 /
    // 300, 648 / 600) = 1.08, so it is placed 324 x 648 points with 54 points spare on the left
    // and on the right.
    const double s = std::min(c.width * 72 / w, c.height * 72 / h);
    const double pw = w * s, ph = h * s;
    return {(c.width * 72 - pw) / 2 + c.x * 72, (c.height * 72 - ph) / 2 + c.y * 72, pw, ph};
}

// Tries the ways to draw a page in a fixed order: the bare picture, then a title, then a frame,
// then text blocks, so a page with both a title and a frame takes the title's path. A bare picture
// is placed by its own size in the live area; the other paths draw a raster of the whole trim,
// which is why their placement is the full page.
Composition compose_artwork(const model::Project& project, const fs::path& book_folder, const model::Page& page,
    PageSide side, const PageFrame& f)
{
    Composition out;
    const pdfout::Placement whole{0, 0, f.width_pt, f.height_pt};
    const std::optional<textout::TitleLayout> title = textout::layout_page_title(project, page, book_folder);
    const model::BorderSpec frame = page_numbers::effective_border(project, page);
    const page_numbers::ContentRect c = page_numbers::page_content_rect(project, side);
    if (!title && !frame.enabled && page.texts.empty()) {
        // Placed alone on the page: art without colour stays grey from the
        // file to the compressor, a third of the bytes at every step.
        auto loaded = textout::load_page_artwork_grey_or_rgb(
            project.art_mode, project.ink_darkness, book_folder, page, f.background);
        if (auto* grey = std::get_if<imgops::GreyImage>(&loaded)) {
            imgops::GreyImage art = std::move(*grey);
            // Trimming comes before the fit, so the ink box and not the file's bare edges fills
            // the live area.
            if (project.pdf.trim_whitespace)
                art = textout::trim_to_ink(std::move(art), f.background);
            // Worked out before the cap, because the art is moved away in the next statement and
            // may come back with fewer pixels. The size on the page stays the same either way;
            // only the density changes. Dividing the width in points by 72 gives the inches the
            // cap needs.
            const Placement placed = placed_whole(art.width, art.height, c);
            out.grey = pdfout::cap_image_dpi(std::move(art), placed.width / 72, f.dpi_cap);
            out.placement = placed;
            return out;
        }
        imgops::RgbImage art = std::move(std::get<imgops::RgbImage>(loaded));
        if (project.pdf.trim_whitespace)
            art = textout::trim_to_ink(art, f.background);
        const Placement placed = placed_whole(art.width, art.height, c);
        out.picture = pdfout::cap_image_dpi(std::move(art), placed.width / 72, f.dpi_cap);
        out.placement = placed;
        return out;
    }
    imgops::RgbImage art =
        textout::load_page_artwork(project.art_mode, project.ink_darkness, book_folder, page, f.background, false, 0);
    if (title) {
        imgops::RgbImage raster = textout::render_page_art(
            project, page, art, title->block_height_in, side, f.width_px, f.height_px, print_dpi);
        out.warnings = textout::draw_page_title(raster, *title, project.text_styles, book_folder, print_dpi);
        textout::draw_page_number(raster, project, page, print_dpi);
        out.picture = pdfout::cap_image_dpi(std::move(raster), project.trim.width, f.dpi_cap);
        out.placement = whole;
        return out;
    }
    if (frame.enabled) {
        imgops::RgbImage raster = textout::render_framed_art(
            art, f.width_px, f.height_px, frame, f.background, project.pdf.trim_whitespace, print_dpi, 0);
        out.warnings = textout::draw_page_texts(raster, page, project.text_styles, book_folder, print_dpi);
        textout::draw_page_number(raster, project, page, print_dpi);
        out.picture = pdfout::cap_image_dpi(std::move(raster), project.trim.width, f.dpi_cap);
        out.placement = whole;
        return out;
    }
    // With text blocks the page is drawn as a raster; trimmed, the ink box
    // alone is fitted whole, as below a title.
    if (project.pdf.trim_whitespace)
        art = textout::trim_to_ink(art, f.background);
    const double aw = art.width, ah = art.height;
    imgops::RgbImage raster = imgops::solid_rgb_image(f.width_px, f.height_px, f.background);
    const std::uint32_t bw = pixels_at_least_one(c.width * print_dpi);
    const std::uint32_t bh = pixels_at_least_one(c.height * print_dpi);
    // A 1200 x 1500 picture in an 1800 x 2700 pixel box gives min(1.5, 1.8) = 1.5, so it becomes
    // 1800 x 2250 and the paste below leaves 225 pixels above it and 225 below.
    const double s = std::min(bw / aw, bh / ah);
    const std::uint32_t sw = pixels_at_least_one(aw * s), sh = pixels_at_least_one(ah * s);
    // Checked before the resize, so an oversized result is refused before its pixels are made.
    textout::check_raster_size(sw, sh, 3);
    const imgops::RgbImage scaled =
        sw == art.width && sh == art.height ? art : imgops::resize_rgb(art, sw, sh, imgops::ResizeFilter::lanczos3);
    const auto bx = std::int64_t(to_pixels(std::max(c.x * print_dpi, 0.0)));
    const auto by = std::int64_t(to_pixels(std::max(c.y * print_dpi, 0.0)));
    // The centring is done in signed 64-bit numbers: if rounding made the scaled side larger than
    // the box, an unsigned difference would wrap to a huge offset.
    imgops::paste(raster, scaled, bx + (std::int64_t(bw) - sw) / 2, by + (std::int64_t(bh) - sh) / 2,
        imgops::PixelBox{bx, by, bw, bh});
    out.warnings = textout::draw_page_texts(raster, page, project.text_styles, book_folder, print_dpi);
    out.picture = pdfout::cap_image_dpi(std::move(raster), project.trim.width, f.dpi_cap);
    out.placement = whole;
    return out;
}

Composition compose_page(const model::Project& project, const fs::path& book_folder, const model::Page& page,
    PageSide side, const PageFrame& f)
{
    if (page.kind == model::PageKind::copyright) {
        Composition out;
        out.picture =
            pdfout::cap_image_dpi(frontmatter::render_copyright_page(project, page), project.trim.width, f.dpi_cap);
        out.placement = {0, 0, f.width_pt, f.height_pt};
        return out;
    }
    return compose_artwork(project, book_folder, page, side, f);
}

// A composed, cropped and encoded page, ready to be written.
struct EncodedPage {
    // When this is set, image and placement keep their defaults and must not be written.
    bool blank = false; // entirely the fill colour: a page without a picture
    pdfout::PdfImage image;
    pdfout::Placement placement;
    textout::Warnings warnings;
};

// The part of a placed w x h picture that the rectangle covers.
pdfout::Placement inked_placement(
    const pdfout::Placement& p, std::uint32_t w, std::uint32_t h, const pdfout::PixelRect& ink)
{
    // Pixel rows count down from the top, while points on the page count up from the bottom, so
    // the lower edge y1 gives the new y. For a 100 x 200 picture placed at (0, 0) as 50 x 100
    // points, ink at x 10, y 20, 30 wide and 40 high lands at x 5, y (200 - 60) x 100 / 200 = 70,
    // 15 wide and 20 high.
    const std::uint32_t x0 = ink.x, x1 = ink.x + ink.width, y0 = ink.y, y1 = ink.y + ink.height;
    return {p.x + x0 * p.width / w, p.y + (double(h) - y1) * p.height / h, (x1 - x0) * p.width / w,
        (y1 - y0) * p.height / h};
}

// How every page of the document is encoded.
struct PageStyle {
    imgops::Color fill; // the page colour, grey in a grey interior
    bool grayscale = false;
    bool use_jpeg = false;
    std::uint8_t quality = 0;
};

// Finds the rectangle that differs from the page colour, encodes that part alone and moves the
// placement to match, so the ink stays where it was composed. The composition is taken by value
// because its pixels are used up here: each way out gives the buffer back through
// give_back_pixels.
EncodedPage encode_page(Composition composition, const PageStyle& style, pdfout::PageEncoder& encoder)
{
    EncodedPage out;
    out.warnings = std::move(composition.warnings);
    // Grey art skips the conversion below, since its samples are grey already and only JPEG needs
    // three channels.
    if (composition.grey && !style.use_jpeg) {
        imgops::GreyImage& grey = *composition.grey;
        const std::optional<pdfout::PixelRect> ink = pdfout::bounds_unlike(grey, style.fill);
        if (!ink) {
            out.blank = true;
            imgops::give_back_pixels(std::move(grey.pixels));
            return out;
        }
        out.placement = inked_placement(composition.placement, grey.width, grey.height, *ink);
        out.image = encoder.encode_in_place(grey, *ink);
        imgops::give_back_pixels(std::move(grey.pixels));
        return out;
    }
    if (composition.grey) {
        // JPEG carries three channels.
        imgops::GreyImage& grey = *composition.grey;
        composition.picture =
            imgops::RgbImage{grey.width, grey.height, std::vector<std::uint8_t>(grey.pixels.size() * 3)};
        // Each sample is written three times: a grey 80 at index 2 fills bytes 6, 7 and 8.
        for (std::size_t i = 0; i < grey.pixels.size(); ++i)
            std::fill_n(composition.picture.pixels.begin() + std::ptrdiff_t(i * 3), 3, grey.pixels[i]);
        composition.grey.reset();
    }
    imgops::RgbImage& picture = composition.picture;
    // Must come before the search for ink, because style.fill is already grey in a grey interior.
    if (style.grayscale)
        textout::grayscale_in_place(picture);
    const std::optional<pdfout::PixelRect> ink = pdfout::bounds_unlike(picture, style.fill);
    if (!ink) {
        out.blank = true;
        imgops::give_back_pixels(std::move(picture.pixels));
        return out;
    }
    out.placement = inked_placement(composition.placement, picture.width, picture.height, *ink);
    out.image = encoder.encode_in_place(picture, *ink, style.use_jpeg, style.quality);
    imgops::give_back_pixels(std::move(picture.pixels));
    return out;
}

// What the writer does for one slot, decided before anything is composed.
struct SlotStep {
    // `blank` with a page set is a page of the blank kind, which is still reported to the progress
    // sink; `blank` without one is an automatic blank that has no replacement artwork.
    enum Kind : std::uint8_t { blank, compose, reuse, fail } kind = blank;
    const model::Page* page = nullptr;
    bool report = false;
    // True when `page` is the blank-page artwork standing in for an automatic blank. Only such
    // steps are cached and reused.
    bool replacement = false;
    PageSide side = PageSide::recto;
    std::size_t task = 0; // compose: index among the composed pages; reuse: the task that composed it
};

// Composes pages on worker threads, at most `window` ahead of the writer.
class ComposePool {
public:
    using Task = std::function<EncodedPage(std::size_t)>;

    // A window of zero would let no task start and leave take() waiting for good, so it is raised
    // to one. There are never more threads than tasks, and none for an empty plan. They start in
    // the body, when the members they use are already built.
    ComposePool(std::size_t count, unsigned threads, std::size_t window, Task task)
        : m_results(count)
        , m_ready(count, false)
        , m_window(std::max<std::size_t>(window, 1))
        , m_task(std::move(task))
    {
        threads = std::max(1u, std::min<unsigned>(threads, static_cast<unsigned>(std::max<std::size_t>(count, 1))));
        for (unsigned t = 0; t < threads && count > 0; ++t)
            m_threads.emplace_back([this] { run(); });
    }
    // Also runs when the writer throws halfway. Workers finish the page in hand and then see
    // m_stopping; joining them keeps the objects the task refers to alive for as long as a thread
    // may use them.
    ~ComposePool()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
        for (std::thread& thread : m_threads)
            thread.join();
    }

    // The page of task i; throws its failure. Tasks are taken in order.
    EncodedPage take(std::size_t i)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_ready[i]; });
        std::variant<EncodedPage, std::exception_ptr> result = std::move(m_results[i]);
        // Drops what the move left in the slot, such as a second hold on an exception.
        m_results[i] = EncodedPage{};
        // Moves the window on. With a window of 3, tasks 0, 1 and 2 may start at once, and task 3
        // waits until task 0 has been taken. This is why tasks must be taken in order.
        m_taken = i + 1;
        lock.unlock();
        // Writer and workers wait on the same condition variable, so waking just one thread could
        // pick one whose condition is still false.
        m_changed.notify_all();
        // A failure surfaces on the writer's thread when its turn comes, so the earliest failing
        // task is the one reported, whichever thread failed first.
        if (auto* failure = std::get_if<std::exception_ptr>(&result))
            std::rethrow_exception(*failure);
        return std::move(std::get<EncodedPage>(result));
    }

private:
    // Claims the next task number under the lock, composes without it so that pages run side by
    // side, then takes the lock again to store the result.
    void run()
    {
        for (;;) {
            std::size_t i;
            {
                std::unique_lock lock(m_mutex);
                // Once the last task has been claimed only m_stopping can end the wait, so an idle
                // worker sleeps here until the destructor runs.
                m_changed.wait(
                    lock, [&] { return m_stopping || (m_next < m_results.size() && m_next < m_taken + m_window); });
                if (m_stopping || m_next >= m_results.size())
                    return;
                i = m_next++;
            }
            std::variant<EncodedPage, std::exception_ptr> result;
            try {
                result = m_task(i);
            } catch (...) {
                // An exception leaving a thread's function would end the program, so it is kept as
                // the task's result for take() to throw.
                result = std::current_exception();
            }
            {
                std::lock_guard lock(m_mutex);
                m_results[i] = std::move(result);
                m_ready[i] = true;
            }
            m_changed.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::variant<EncodedPage, std::exception_ptr>> m_results;
    // Read and written under m_mutex even for different tasks, because vector<bool> packs
    // neighbouring flags into shared words.
    std::vector<bool> m_ready;
    // The next task to claim. Tasks from m_taken up to here are in work or waiting to be taken,
    // and the window limits how many those are.
    std::size_t m_next = 0;
    std::size_t m_taken = 0;
    std::size_t m_window;
    bool m_stopping = false;
    Task m_task;
    std::vector<std::thread> m_threads;
};

// The project as it is exported: the source itself, or a copy without the
// pages that still wait for artwork or without a blank-page artwork that
// is gone, with a warning for each change.
struct ExportedProject {
    std::optional<model::Project> changed;
    std::vector<model::Check> warnings;

    // The reference points into this object or into `source`, so both must outlive its use.
    const model::Project& of(const model::Project& source) const { return changed ? *changed : source; }
};

// Refuses pages without artwork unless the caller asked to leave them out.
void leave_out_undrawn(const model::Project& source, bool skip_undrawn, ExportedProject& out)
{
    // These pointers go into `source`, not into the copy, so they stay valid when pages are erased
    // from the copy below.
    std::vector<const model::Page*> undrawn;
    for (const model::Page& page : source.pages) {
        if (is_undrawn(page))
            undrawn.push_back(&page);
    }
    if (undrawn.empty())
        return;
    const std::string count = std::to_string(undrawn.size());
    if (!skip_undrawn)
        throw Error(
            model::refusal_text(model::Refusal::pages_undrawn, {{"count", count}, {"pages", joined_names(undrawn)}}));
    const std::string names = joined_names(undrawn);
    model::Project& trimmed = out.changed.emplace(source);
    std::erase_if(trimmed.pages, is_undrawn);
    if (trimmed.pages.empty())
        throw Error(model::refusal_text(model::Refusal::nothing_drawn));
    // Counted in slots of the shortened book, so automatic blanks are included and the number
    // matches the pages of the PDF.
    const std::string proof = std::to_string(page_numbers::interior_slots(trimmed).size());
    // Each page left out is a figure "page" of its own, so that the interface
    // can list them in its own words.
    std::vector<model::Figure> figures{{"count", count}, {"proof", proof}};
    for (const model::Page* page : undrawn)
        figures.push_back({"page", page->name});
    out.warnings.push_back({"pages-left-out", std::move(figures),
        count + " page(s) with no artwork were left out: " + names + ". This PDF is a " + proof +
            " page proof \u2014 the cover's spine is still sized for the whole book, so regenerate the interior and "
            "the cover together before uploading."});
}

// A blank-page artwork name that no longer names a picture of the book is
// dropped: the automatic blanks print empty and the export says so.
void drop_missing_blank_art(const model::Project& source, const fs::path& book_folder, ExportedProject& out)
{
    // Only a name without a picture is handled here. An empty name leaves the replacement enabled,
    // and plan_slot turns the first blank that needs it into a refusal.
    const model::Page& blank_art = source.pdf.blank_replacement.page;
    if (!source.pdf.blank_replacement.enabled || trim_white_space(blank_art.file).empty() ||
        store::folder_holds(book_folder / "art", blank_art.file))
        return;
    // Adds to the copy leave_out_undrawn may have made. The order of the two matters: its emplace
    // starts again from the source and would undo the change made here.
    if (!out.changed)
        out.changed = source;
    out.changed->pdf.blank_replacement.enabled = false;
    const std::string file = to_valid_utf8(blank_art.file);
    out.warnings.push_back({"blank-art-gone", {{"file", file}},
        "The blank-page artwork \"" + file +
            "\" is not a picture of this book any more, so the automatic blank pages print empty. Draw or choose "
            "artwork for them again."});
}

// Given the project after its changes, so pages already left out are not asked for their pictures.
void refuse_missing_pictures(const model::Project& project, const fs::path& book_folder)
{
    if (const std::optional<model::Refused> refused = pictures_away_refusal(project, book_folder))
        throw Error(model::refusal_text(refused->refusal, refused->figures));
}

PageFrame page_frame(const model::Project& project)
{
    PageFrame frame;
    // There are 72 points to the inch: a trim of 6 x 9 inches is 432 x 648 points.
    frame.width_pt = project.trim.width * 72;
    frame.height_pt = project.trim.height * 72;
    frame.width_px = pixels_at_least_one(project.trim.width * print_dpi);
    frame.height_px = pixels_at_least_one(project.trim.height * print_dpi);
    frame.background = imgops::parse_hex_color(project.pdf.background);
    frame.dpi_cap = std::clamp(project.export_options.max_dpi, min_dpi_cap, max_dpi_cap);
    return frame;
}

PageStyle page_style(const model::Project& project)
{
    return {fill_colour(project), project.pdf.grayscale_interior,
        project.export_options.interior_encoding == model::InteriorEncoding::jpeg, project.export_options.jpeg_quality};
}

// Every slot's step, decided before anything is composed, so only pictures
// are left for the threads. The steps stop at the first that must fail.
struct SlotPlan {
    std::uint32_t total = 0; // the interior's slots
    std::vector<SlotStep> steps;
    std::vector<std::size_t> composed; // the steps that compose, in task order
};

// One replacement page is composed once per side and reused after that.
SlotStep plan_slot(const model::Project& project, const std::vector<page_numbers::InteriorSlot>& slots, std::size_t i,
    std::size_t tasks, std::optional<std::size_t> (&replacement_task)[2])
{
    // Starts as a blank step without a page. An automatic blank with no replacement returns it as
    // it is, and the other cases fill it in.
    SlotStep step;
    const model::Page* repl = page_numbers::blank_replacement_for_slot(project, slots, i);
    if (slots[i].is_blank()) {
        if (!repl)
            return step;
        if (trim_white_space(repl->file).empty()) {
            // The refusal itself is thrown by write_slots when it reaches this slot, so a failure
            // on an earlier page is reported first.
            step.kind = SlotStep::fail;
            return step;
        }
        step.page = repl;
        step.replacement = true;
    } else {
        step.page = &project.pages[*slots[i].page];
    }
    step.report = true;
    if (step.page->kind == model::PageKind::blank)
        return step;
    // Slots count from zero, so slot 0 is a recto and slot 1 a verso. Without the alternating
    // gutter every slot is planned as recto.
    step.side = project.pdf.alternate_gutter && i % 2 == 1 ? PageSide::verso : PageSide::recto;
    // One entry per side, since the gutter shifts the art. With the alternating gutter off only
    // the first entry is used, and one composition serves all replaced blanks.
    std::optional<std::size_t>& cached = replacement_task[step.side == PageSide::recto ? 0 : 1];
    if (step.replacement && cached) {
        step.kind = SlotStep::reuse;
        step.task = *cached;
        return step;
    }
    step.kind = SlotStep::compose;
    step.task = tasks;
    if (step.replacement)
        cached = step.task;
    return step;
}

// Links slots to tasks in both directions: step.task is the place in `composed`, and `composed`
// holds the slot. For the slots art, replaced blank, art, replaced blank without an alternating
// gutter, `composed` is 0, 1, 2 and slot 3 reuses task 1. `total` counts all slots even when the
// steps stop early at a failure.
SlotPlan plan_slots(const model::Project& project)
{
    const std::vector<page_numbers::InteriorSlot> slots = page_numbers::interior_slots(project);
    SlotPlan plan;
    plan.total = static_cast<std::uint32_t>(slots.size());
    plan.steps.reserve(slots.size());
    std::optional<std::size_t> replacement_task[2];
    for (std::size_t i = 0; i < slots.size(); ++i) {
        // composed.size() is read before the push below, so the number given to the step is the
        // index its slot is about to take. The steps were reserved in full, and the reference is
        // used only within this turn of the loop.
        const SlotStep& step =
            plan.steps.emplace_back(plan_slot(project, slots, i, plan.composed.size(), replacement_task));
        if (step.kind == SlotStep::compose)
            plan.composed.push_back(i);
        if (step.kind == SlotStep::fail)
            break;
    }
    return plan;
}

// The pages in flight are a fixed number, not a multiple of the threads: a
// composing thread holds a page raster and keeps its encoder's buffers, so
// threads are never more than the pages in flight and the automatic count
// stops at eight. The export's memory stays the same however many cores
// there are.
unsigned composing_threads(const WriteOptions& options, unsigned window)
{
    // hardware_concurrency may answer 0 when the count is unknown.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // Zero in options.threads means automatic. With 16 cores and 6 pages in flight that gives
    // min(16, 8) = 8, then 6. A count set by the caller is limited by the window alone.
    return std::min(options.threads ? options.threads : std::min(cores, max_automatic_threads), window);
}

// Runs on a composing thread.
EncodedPage compose_and_encode(const model::Project& project, const fs::path& book_folder, const SlotStep& step,
    const PageFrame& frame, const PageStyle& style)
{
    Composition composition;
    // Names the page in the error, since the one that comes out of the drawing code may not say
    // which page it was working on.
    try {
        composition = compose_page(project, book_folder, *step.page, step.side, frame);
    } catch (...) {
        rethrow_with_context("rendering page \"" + step.page->name + "\"");
    }
    // Each composing thread keeps its encoder's buffers from page to page.
    thread_local pdfout::PageEncoder encoder;
    return encode_page(std::move(composition), style, encoder);
}

// Puts the pages into the document in slot order. A replacement page's
// image object is written once and shown again wherever it is reused.
class PageSink {
public:
    // `tasks` sizes the table of reusable pages, which is indexed by task number. The warnings go
    // straight into the caller's list, so that list must outlive the sink.
    PageSink(pdfout::PdfWriter& writer, const pdfout::PageSetup& setup, std::size_t tasks,
        std::vector<model::Check>& warnings)
        : m_writer(writer)
        , m_setup(setup)
        , m_reused(tasks)
        , m_warnings(warnings)
    {
    }

    void blank() { pdfout::write_blank_page(m_writer, m_setup, m_next, m_kids); }

    // Relies on the plan: the step that composed this task comes earlier in the document, so its
    // entry is already filled. Image number 0 then means that the page came out entirely in page
    // colour, and a blank page is written again.
    void reuse(const SlotStep& step)
    {
        const Reused& entry = m_reused[step.task];
        if (entry.image == 0) {
            m_warnings.insert(m_warnings.end(), entry.warnings.begin(), entry.warnings.end());
            blank();
            return;
        }
        pdfout::write_picture_page(m_writer, m_setup, entry.image, entry.placement, true, m_next, m_kids);
    }

    void composed(const SlotStep& step, EncodedPage page)
    {
        // Copied into the list before the move below empties the page's own warnings.
        m_warnings.insert(m_warnings.end(), page.warnings.begin(), page.warnings.end());
        if (page.blank) {
            if (step.replacement)
                m_reused[step.task].warnings = std::move(page.warnings);
            blank();
            return;
        }
        // The image takes its object number before the page that shows it is written. That number
        // is at least 3, so it cannot be mistaken for the 0 that marks an entry without an image.
        const std::uint32_t image = m_next++;
        pdfout::write_image_xobject(m_writer, image, page.image);
        if (step.replacement)
            m_reused[step.task] = {image, page.placement, {}};
        pdfout::write_picture_page(m_writer, m_setup, image, page.placement, true, m_next, m_kids);
    }

    const std::vector<std::uint32_t>& kids() const { return m_kids; }

private:
    struct Reused {
        std::uint32_t image = 0; // none when the composition was all page colour
        pdfout::Placement placement;
        textout::Warnings warnings; // repeated wherever that blank is reused
    };

    pdfout::PdfWriter& m_writer;
    pdfout::PageSetup m_setup;
    std::uint32_t m_next = 3; // after the catalog (1) and the page tree (2)
    // The document's pages in order, filled by the page writers; finish_document needs them, and
    // their number is the page count of the result.
    std::vector<std::uint32_t> m_kids;
    std::vector<Reused> m_reused;
    std::vector<model::Check>& m_warnings;
};

// Runs on the calling thread, so the progress sink is not called from the workers. Tasks were
// numbered in slot order, so take() is asked for 0, 1, 2 and so on, as the pool requires.
void write_slots(const SlotPlan& plan, ComposePool& pool, PageSink& sink, const ProgressSink& progress)
{
    for (std::size_t i = 0; i < plan.steps.size(); ++i) {
        const SlotStep& step = plan.steps[i];
        // Thrown before the commit in write_interior_pdf, so the pages written so far do not
        // become the export.
        if (step.kind == SlotStep::fail)
            throw Error(model::refusal_text(model::Refusal::blank_art_missing));
        if (step.report && progress)
            progress(static_cast<std::uint32_t>(i), plan.total, step.page->name);
        switch (step.kind) {
        case SlotStep::blank:
            sink.blank();
            break;
        case SlotStep::reuse:
            sink.reuse(step);
            break;
        case SlotStep::compose:
            sink.composed(step, pool.take(step.task));
            break;
        case SlotStep::fail:
            break;
        }
    }
}

// Every page drawn with the same stand-in font says so in the same words:
// each warning is kept once, in the order it first came.
ExportResult export_result(const model::Project& project, const fs::path& file, std::size_t pages, std::uint64_t bytes,
    const std::vector<model::Check>& warnings)
{
    ExportResult result;
    result.path = bookzip::lossy_utf8(file.string());
    result.page_count = static_cast<std::uint32_t>(pages);
    result.bytes = bytes;
    result.width_in = project.trim.width;
    result.height_in = project.trim.height;
    model::add_notes(warnings, result.warnings, result.checks);
    return result;
}

} // namespace

// Looks only at artwork pages that name a file; those with no name are leave_out_undrawn's
// concern. The refusal is returned and not thrown, so a caller can ask without starting an export.
// One missing picture names its page, several give a count and the joined names.
std::optional<model::Refused> pictures_away_refusal(const model::Project& project, const fs::path& book_folder)
{
    std::vector<const model::Page*> away;
    for (const model::Page& page : project.pages) {
        if (page.kind == model::PageKind::artwork && !trim_white_space(page.file).empty() &&
            !textout::page_artwork_present(project.art_mode, book_folder, page))
            away.push_back(&page);
    }
    if (away.empty())
        return std::nullopt;
    if (away.size() == 1)
        return model::Refused{model::Refusal::page_picture_missing, {{"page", away.front()->name}}};
    return model::Refused{model::Refusal::pages_picture_missing,
        {{"count", std::to_string(away.size())}, {"pages", joined_names(away)}}};
}

// The checks on the pages, the trim and the pictures run before the output is opened, so those
// refusals leave no folder or file behind. The changes to the project come before the picture
// check and the plan, which must both see the book as it will be printed.
ExportResult write_interior_pdf(const model::Project& source, const fs::path& book_folder, const fs::path& file,
    bool skip_undrawn, const ProgressSink& progress, const WriteOptions& options)
{
    if (source.pages.empty())
        throw Error(model::refusal_text(model::Refusal::no_pages));
    check_print_trim(source.trim.width, source.trim.height);
    ExportedProject exported;
    leave_out_undrawn(source, skip_undrawn, exported);
    drop_missing_blank_art(source, book_folder, exported);
    const model::Project& project = exported.of(source);
    refuse_missing_pictures(project, book_folder);
    const PageFrame frame = page_frame(project);
    const PageStyle style = page_style(project);
    const SlotPlan plan = plan_slots(project);
    const unsigned window = options.pages_in_flight ? options.pages_in_flight : default_pages_in_flight;

    if (file.has_parent_path())
        fs::create_directories(file.parent_path());
    AtomicFile out(file);
    pdfout::PdfWriter writer([&out](std::string_view bytes) { out.write(bytes); });
    // Shares exported.warnings, so the notes on left-out pages and missing blank artwork come
    // before those raised while drawing.
    PageSink sink(writer, {frame.width_pt, frame.height_pt, 2, style.fill}, plan.composed.size(), exported.warnings);
    {
        // The inner block ends the pool, and joins its threads, before the document is closed. The
        // task holds references to plan, frame, style and project, which are declared outside the
        // block and so outlive the threads.
        ComposePool pool(plan.composed.size(), composing_threads(options, window), window, [&](std::size_t t) {
            return compose_and_encode(project, book_folder, plan.steps[plan.composed[t]], frame, style);
        });
        write_slots(plan, pool, sink, progress);
    }
    pdfout::finish_document(writer, sink.kids());
    // Comes after finish_document, so the file is put in place only once the document is complete.
    // An exception earlier on skips it.
    out.commit();
    // Reported after the commit, so "done" means the file is in place.
    if (progress)
        progress(plan.total, plan.total, "done");
    return export_result(project, file, sink.kids().size(), writer.bytes_written(), exported.warnings);
}

ExportResult export_interior_blocking(const fs::path& projects, const std::shared_ptr<std::mutex>& edit_lock,
    std::string_view id, const std::optional<std::string>& out_path, bool skip_undrawn, const ProgressSink& progress)
{
    const model::Project project = store::load_book(projects, id);
    const fs::path book_folder = platform::project_dir(projects, id);
    const OutputTarget target = resolve_output_target(out_path, book_folder / "out", project.name, "interior");
    ExportResult result = write_interior_pdf(project, book_folder, target.file, skip_undrawn, progress);
    if (target.chosen_location)
        bookzip::copy_to_chosen_location(target.file, *target.chosen_location);
    // The edit lock is held only for the record, so a long export does not block editing. The
    // stamp is taken from the project loaded at the start, the one the PDF shows, even if the book
    // was edited meanwhile. A failed copy to the chosen location throws before this point and
    // leaves the export unrecorded.
    std::lock_guard lock(*edit_lock);
    record_export(projects, id, true, result, stamp::interior_stamp(project));
    return result;
}

} // namespace folvyn::exports
