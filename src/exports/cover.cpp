/*
 * Exports a book's cover as a print PDF, a PNG or an e-book JPEG. All three load the book, check
 * its trim, render through coverdraw::render_cover, encode the raster and write it to a file, with
 * a further copy when another location was chosen. The PDF export alone records itself with the
 * book, and it takes the edit lock only for that step, not for the slow drawing. The e-book export
 * renders a changed copy of the project and adds its own limits on size, bytes and fonts.
 */
#include "exports/cover.hpp"

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/unicode.hpp"
#include "bookzip/paths.hpp"
#include "coverdraw/raster.hpp"
#include "imgops/encode.hpp"
#include "imgops/resize.hpp"
#include "pdfout/page_image.hpp"
#include "platform/book_paths.hpp"
#include "platform/slug.hpp"
#include "stamp/stamp.hpp"
#include "store/books.hpp"

#include <algorithm>
#include <cmath>

namespace folvyn::exports {

namespace fs = std::filesystem;

namespace {

constexpr double points_per_inch = 72;
constexpr std::uint8_t min_ebook_quality = 80;
constexpr std::uint8_t max_ebook_quality = 100;
// Added to the stamp of a cover drawn with fallback lettering, so that it differs from the plain
// stamp of the same project.
constexpr std::string_view fallback_mark = ";lettering-fallback";

std::string path_text(const fs::path& path) { return to_valid_utf8(path.native()); }

void create_parent(const fs::path& file)
{
    // A bare file name has no folder to create.
    if (!file.has_parent_path())
        return;
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    if (error)
        throw Error(system_error_text(error));
}

// A failure to create the folder passes on as it is; a failed write is wrapped with the file's
// name and keeps its cause nested.
void write_export_file(const fs::path& file, std::span<const std::uint8_t> bytes)
{
    create_parent(file);
    try {
        write_file_atomic(file, bytes);
    } catch (...) {
        std::throw_with_nested(Error("cannot write " + path_text(file)));
    }
}

// An empty path or one of white space only counts as none given.
bool has_out_path(const std::optional<std::string>& out_path)
{
    return out_path && !trim_white_space(*out_path).empty();
}

std::uint32_t scaled_side(double side, double scale)
{
    // Clamped before the cast, because converting a double outside the target's range is
    // undefined.
    return static_cast<std::uint32_t>(std::clamp(std::round(side * scale), 0.0, 4294967295.0));
}

} // namespace

// Makes a one-page PDF whose page is exactly the cover's size, with the whole raster as one JPEG
// image stretched over it.
ExportResult write_cover_pdf(
    std::uint8_t jpeg_quality, const imgops::RgbImage& picture, double width_in, double height_in, const fs::path& file)
{
    pdfout::PdfImage image;
    image.data = imgops::encode_jpeg_in_strips(picture, jpeg_quality);
    image.width = picture.width;
    image.height = picture.height;
    image.filter = pdfout::PdfFilter::dct;
    // The page size comes from the inches and not from the pixels: a cover 17.25 in wide gives
    // 1242 pt.
    const double width_pt = width_in * points_per_inch;
    const double height_pt = height_in * points_per_inch;
    std::string document;
    {
        pdfout::PdfWriter writer([&](std::string_view bytes) { document += bytes; });
        // Object numbers are fixed here: page 3, image 4, content 5. The page refers to 4 and 5
        // before they are written, which PDF allows, but the numbers must match the writes below.
        writer.write_object(3,
            "/Type /Page /MediaBox [0 0 " + pdfout::pdf_real(width_pt) + " " + pdfout::pdf_real(height_pt) +
                "] /Parent " + pdfout::pdf_ref(2) + " /Contents " + pdfout::pdf_ref(5) +
                " /Resources <</XObject <</Im0 " + pdfout::pdf_ref(4) + ">>>>");
        pdfout::write_image_xobject(writer, 4, image);
        std::string content;
        pdfout::place_page_image(content, {0, 0, width_pt, height_pt});
        writer.write_stream(5, "", content);
        pdfout::finish_document(writer, {3});
    }
    write_export_file(file, std::span(reinterpret_cast<const std::uint8_t*>(document.data()), document.size()));
    ExportResult result;
    result.path = path_text(file);
    result.page_count = 1;
    result.bytes = document.size();
    result.width_in = width_in;
    result.height_in = height_in;
    return result;
}

ExportResult export_cover_blocking(const fs::path& projects, const std::shared_ptr<std::mutex>& edit_lock,
    std::string_view id, const std::optional<std::string>& out_path)
{
    const model::Project project = store::load_book(projects, id);
    // Stops an unprintable trim before the costly rendering.
    check_print_trim(project.trim.width, project.trim.height);
    const fs::path book_folder = platform::project_dir(projects, id);
    const coverdraw::RenderedCover rendered = coverdraw::render_cover(project, book_folder);
    const OutputTarget target = resolve_output_target(out_path, book_folder / "out", project.name, "cover");
    ExportResult result = write_cover_pdf(
        project.export_options.cover_jpeg_quality, rendered.image, rendered.width_in, rendered.height_in, target.file);
    result.warnings.insert(result.warnings.end(), rendered.warnings.begin(), rendered.warnings.end());
    result.checks.insert(result.checks.end(), rendered.checks.begin(), rendered.checks.end());
    if (target.chosen_location)
        bookzip::copy_to_chosen_location(target.file, *target.chosen_location);
    // Taken from the project as loaded, so it describes the cover that was drawn even if the book
    // was edited meanwhile.
    std::string fingerprint = stamp::cover_stamp(project);
    if (rendered.fallback)
        fingerprint += fallback_mark;
    // Held until the return, and so only around the recording. The pointer must not be null.
    std::lock_guard lock(*edit_lock);
    record_export(projects, id, false, result, fingerprint);
    return result;
}

std::string export_cover_png_blocking(
    const fs::path& projects, std::string_view id, const std::optional<std::string>& out_path)
{
    const model::Project project = store::load_book(projects, id);
    check_print_trim(project.trim.width, project.trim.height);
    const fs::path book_folder = platform::project_dir(projects, id);
    const coverdraw::RenderedCover rendered = coverdraw::render_cover(project, book_folder);
    // The PNG is written to the book's "out" folder first, whatever location was asked for, and
    // copied from there.
    const fs::path file = book_folder / "out" / (platform::slugify(project.name) + "-cover.png");
    write_export_file(file, imgops::encode_png_in_strips(rendered.image, cover::pixels_per_inch));
    if (!has_out_path(out_path))
        return path_text(file);
    // For a URL location the returned path is the local file's, while a plain path is returned
    // just as the caller gave it.
    if (bookzip::is_url_location(*out_path)) {
        bookzip::copy_to_chosen_location(file, *out_path);
        return path_text(file);
    }
    const fs::path target(*out_path);
    std::error_code same_error;
    // Avoids copying the file onto itself when the chosen path names it in another way. If the
    // target does not exist yet, the call reports an error and returns false, and the copy goes
    // ahead.
    if (fs::equivalent(file, target, same_error))
        return *out_path; // already the file written above
    try {
        copy_file_atomic(file, target);
    } catch (...) {
        rethrow_with_context("cannot write " + *out_path);
    }
    return *out_path;
}

PixelSize ebook_cover_size(std::uint32_t width, std::uint32_t height)
{
    const double w = std::max<std::uint32_t>(width, 1);
    const double h = std::max<std::uint32_t>(height, 1);
    // Takes the larger of the two ratios so that both minimum sides are met, and at least 1 so
    // that a cover is never shrunk. A long, narrow cover may be pushed past the maximum by its
    // short side, and is then refused.
    const double scale =
        std::max({double(ebook_long_side) / std::max(w, h), double(ebook_short_side) / std::min(w, h), 1.0});
    const PixelSize size{scaled_side(width, scale), scaled_side(height, scale)};
    if (size.width > ebook_max_side || size.height > ebook_max_side)
        throw Error(std::string(ebook_side_message));
    return size;
}

void check_ebook_cover_bytes(std::uint64_t bytes)
{
    // A file of exactly the limit is refused too.
    if (bytes >= ebook_max_bytes)
        throw Error(std::string(ebook_bytes_message));
}

std::uint8_t ebook_cover_quality(std::uint8_t cover_jpeg_quality)
{
    // The print quality is kept within 80 to 100: 60 becomes 80 and 92 stays.
    return std::clamp(cover_jpeg_quality, min_ebook_quality, max_ebook_quality);
}

EbookCoverResult export_ebook_cover_blocking(
    const fs::path& projects, std::string_view id, const std::optional<std::string>& out_path)
{
    const model::Project project = store::load_book(projects, id);
    check_print_trim(project.trim.width, project.trim.height);
    const fs::path book_folder = platform::project_dir(projects, id);
    fs::path file = book_folder / "out" / (platform::slugify(project.name) + "-ebook-cover.jpg");
    std::optional<std::string> chosen_location;
    // A plain path replaces the default file, so nothing is written to "out"; a URL keeps the
    // default file and receives a copy of it.
    if (has_out_path(out_path)) {
        if (bookzip::is_url_location(*out_path))
            chosen_location = *out_path;
        else
            file = fs::path(*out_path);
    }

    // Layout and lettering are changed on a copy, while the export options are still read from the
    // project as loaded.
    model::Project front = project;
    front.cover.layout = model::CoverLayout::front;
    if (!project.export_options.ebook_cover_text)
        front.cover.lettering.mode = model::LetteringMode::drawn;
    coverdraw::RenderedCover rendered = coverdraw::render_cover(front, book_folder);
    // Fallback lettering stops this export, whereas the PDF export only marks its fingerprint.
    if (rendered.fallback)
        throw Error(std::string(ebook_font_message));

    const PixelSize size = ebook_cover_size(rendered.image.width, rendered.image.height);
    // Resampled only when the size changes, so a cover already large enough keeps its pixels.
    if (size.width != rendered.image.width || size.height != rendered.image.height)
        rendered.image = imgops::resize_rgb(rendered.image, size.width, size.height, imgops::ResizeFilter::lanczos3);
    const std::vector<std::uint8_t> jpeg =
        imgops::encode_jpeg(rendered.image, ebook_cover_quality(project.export_options.cover_jpeg_quality));
    // Runs before the write, so an oversized result leaves no file and does not replace an earlier
    // one.
    check_ebook_cover_bytes(jpeg.size());
    write_export_file(file, jpeg);
    if (chosen_location)
        bookzip::copy_to_chosen_location(file, *chosen_location);
    return {path_text(file), jpeg.size(), size.width, size.height, std::move(rendered.warnings),
        std::move(rendered.checks)};
}

} // namespace folvyn::exports
