/*
 * Picks names for page pictures, keeps each page's version history and measures the pictures for
 * the page metrics. A picture's name moves from the page's `file` into the history, and its file
 * is deleted once the entry falls off the end and no record of the book names it. Measuring reads
 * the artwork first and fails without it, then adds the monochrome trace if that can be read. The
 * functions change the records passed to them and leave saving the book to the caller.
 */
#include "artwork/artwork.hpp"

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/path_type.hpp"
#include "base/unicode.hpp"
#include "artwork/ink.hpp"
#include "imgops/decode.hpp"
#include "platform/timestamps.hpp"

#include <cctype>
#include <set>
#include <system_error>

namespace folvyn::artwork {

using imgops::Color;
using imgops::ImageSize;
using imgops::load_image_scaled;
using imgops::parse_hex_color;
using imgops::read_image_dimensions;

namespace {

constexpr std::size_t safe_name_max = 80;

// Names made safe for a file: ASCII letters, digits, '-', '.' and '_' stay,
// everything else becomes '-'; '-' and '.' are trimmed from both ends; at
// most 80 characters; "untitled" when nothing is left.
std::string safe_file_name(std::string_view text)
{
    std::string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Unsigned, because a negative char would pass the ASCII test below and is not a valid
        // argument for isalnum.
        const unsigned char c = static_cast<unsigned char>(text[pos]);
        if (c < 0x80) {
            const bool keep = std::isalnum(c) || c == '-' || c == '.' || c == '_';
            out += keep ? char(c) : '-';
            ++pos;
        } else {
            // One '-' per character, not per byte.
            const std::size_t before = pos;
            next_code_point(text, pos);
            // Steps over a byte the decoder did not move past, or the loop would never end.
            if (pos == before)
                ++pos;
            out += '-';
        }
    }
    const std::size_t first = out.find_first_not_of("-.");
    if (first == std::string::npos)
        return "untitled";
    const std::size_t last = out.find_last_not_of("-.");
    out = out.substr(first, last - first + 1);
    // What is left is plain ASCII, so cutting at a byte cannot split a character.
    if (out.size() > safe_name_max)
        out.resize(safe_name_max);
    return out;
}

void add_page_names(const model::Page& page, std::set<std::string, std::less<>>& names)
{
    // Both spellings go in: the history stores the trimmed name, while `file` itself may carry
    // white space around it.
    names.insert(page.file);
    names.insert(std::string(trim_white_space(page.file)));
    names.insert(page.candidates.begin(), page.candidates.end());
    for (const model::PageVersion& version : page.history)
        names.insert(version.file);
}

// Every file name that some record of the book holds.
std::set<std::string, std::less<>> names_in_use(const model::Project& project, const model::Page& page)
{
    std::set<std::string, std::less<>> names;
    // Added on its own because the page passed in may not be stored in the project yet, or may be
    // newer than the stored one.
    add_page_names(page, names);
    for (const model::Page& p : project.pages)
        add_page_names(p, names);
    for (const model::TrashedPage& t : project.trash)
        add_page_names(t.page, names);
    add_page_names(project.pdf.blank_replacement.page, names);
    if (project.cover.front)
        names.insert(*project.cover.front);
    if (project.cover.back)
        names.insert(*project.cover.back);
    for (const model::CoverVersion& v : project.cover.versions)
        names.insert(v.file);
    return names;
}

std::string quoted_page(const model::Page& page) { return "page \"" + page.name + "\""; }

} // namespace

// With "cat.png" in `taken` and "cat-2.png" on disk, the stem "cat" gives "cat-3.png". The name is
// not reserved: a second call before the file is written can return the same one.
std::string unique_art_path(const std::filesystem::path& folder, std::string_view stem, const TakenNames& taken)
{
    std::string name = std::string(stem) + ".png";
    for (std::uint64_t counter = 2; taken.contains(name) || !name_free(folder / name); ++counter)
        name = std::string(stem) + "-" + std::to_string(counter) + ".png";
    return name;
}

void record_page_version(model::Page& page, std::string_view how)
{
    const std::string file(trim_white_space(page.file));
    if (file.empty())
        return;
    // Keeps one entry per file name: a picture that comes back into use and is recorded again
    // moves to the front instead of being listed twice.
    std::erase_if(page.history, [&](const model::PageVersion& v) { return v.file == file; });
    model::PageVersion version;
    version.file = file;
    version.at = platform::now_timestamp();
    version.how = std::string(how);
    if (page.metrics) {
        version.width = page.metrics->width;
        version.height = page.metrics->height;
    }
    page.history.insert(page.history.begin(), std::move(version));
}

void prune_page_history(const std::filesystem::path& book_folder, const model::Project& project, model::Page& page)
{
    if (page.history.size() <= page_history_limit)
        return;
    // The entries past the limit are moved out before the resize destroys them; with 32 entries,
    // the last two land here.
    std::vector<model::PageVersion> dropped(std::make_move_iterator(page.history.begin() + page_history_limit),
        std::make_move_iterator(page.history.end()));
    page.history.resize(page_history_limit);
    // Collected after the history is cut. Earlier, the dropped entries would themselves count as
    // uses and none of their files would be deleted.
    const auto in_use = names_in_use(project, page);
    const std::filesystem::path art = book_folder / "art";
    for (const model::PageVersion& version : dropped) {
        // A name that is not a plain file name could point outside "art": never delete it.
        if (in_use.contains(version.file) || !is_plain_file_name(version.file))
            continue;
        remove_file_quiet(art / version.file);
    }
}

void remove_file_quiet(const std::filesystem::path& path) noexcept
{
    // The error_code overload reports a failed removal here instead of throwing.
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

// The id is cleaned before it becomes a file name, so "a/b" gives mono/a-b.png rather than a
// folder "a".
std::filesystem::path mono_art_path(const std::filesystem::path& book_folder, std::string_view page_id)
{
    return book_folder / "mono" / (safe_file_name(page_id) + ".png");
}

model::PageMetrics measure_art_metrics(
    std::string_view background, const std::filesystem::path& book_folder, const model::Page& page)
{
    // Thrown outside the try block, since this message already names the page and the handler
    // would add the name again.
    if (trim_white_space(page.file).empty())
        throw Error(quoted_page(page) + " has no artwork yet");
    // Also outside the try block: a bad colour text is not the page's fault and is reported
    // without the page's name.
    const Color bg = parse_hex_color(background);
    model::PageMetrics metrics;
    try {
        const std::filesystem::path art = join_plain_name(book_folder / "art", page.file);
        const ImageSize size = read_image_dimensions(art);
        metrics.width = size.width;
        metrics.height = size.height;
        const imgops::RgbImage picture = load_image_scaled(art, bg);
        metrics.ink = shrunk_ink_box(picture, bg, metrics_longest_side);
        metrics.has_color = carries_colour(picture, bg, metrics_longest_side);
    } catch (...) {
        rethrow_with_context(quoted_page(page));
    }
    return metrics;
}

model::PageMetrics measure_page_metrics(
    std::string_view background, const std::filesystem::path& book_folder, const model::Page& page)
{
    // A failure to read the artwork leaves the function from here; the handler below covers the
    // trace alone.
    model::PageMetrics metrics = measure_art_metrics(background, book_folder, page);
    const Color bg = parse_hex_color(background);
    try {
        // If loading the trace throws, `mono_ink` keeps its default and the copy of `mono_kept`
        // below is skipped, so no old share is reported without a trace.
        metrics.mono_ink =
            shrunk_ink_box(load_image_scaled(mono_art_path(book_folder, page.id), bg), bg, metrics_longest_side);
        // What the trace kept of the drawing is known only from tracing: it stays with the trace.
        if (page.metrics)
            metrics.mono_kept = page.metrics->mono_kept;
    } catch (const std::exception&) {
        // A missing or unreadable trace only means there is no trace to measure.
    }
    return metrics;
}

} // namespace folvyn::artwork
