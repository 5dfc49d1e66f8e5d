/*
 * Builds a zip with a book's interior PDF, cover PDF and a JSON manifest, and puts a copy where
 * the user chose. prepare_kdp_bundle_blocking loads the book and has pack_publishing_bundle do the
 * work: stop on blockers, reuse or write each PDF, check both against the print geometry, then
 * pack in a work folder and rename the result into place. Saved category paths are matched against
 * a catalogue; while packing, those without a match become warnings. Failures travel as
 * exceptions, and WorkFolder clears the temporary files on the way out.
 */
#include "publishing/bundle.hpp"

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/ids.hpp"
#include "base/unicode.hpp"
#include "bookzip/paths.hpp"
#include "bookzip/zip.hpp"
#include "categories/categories.hpp"
#include "coverdraw/raster.hpp"
#include "exports/cover.hpp"
#include "exports/interior.hpp"
#include "json/enum_text.hpp"
#include "json/json_parse.hpp"
#include "kdp/kdp.hpp"
#include "platform/book_paths.hpp"
#include "platform/slug.hpp"
#include "publishing/work_files.hpp"
#include "stamp/stamp.hpp"
#include "store/books.hpp"

#include <openssl/evp.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <system_error>

namespace fs = std::filesystem;

namespace folvyn::publishing {

namespace {

constexpr std::string_view level_separator = " > ";

// The progress callback is optional; an empty one is skipped here, so callers need no test of
// their own.
void report(const BundleProgress& progress, std::uint32_t done, std::uint32_t total, std::string_view label)
{
    if (progress)
        progress(done, total, label);
}

// The first element of `list` whose "path" is `path`; its "nodeId" when that
// is text.
std::optional<std::string> node_id_for_path(const Json& list, std::string_view path, bool* found = nullptr)
{
    for (const Json& element : list) {
        if (!element.is_object())
            continue;
        auto p = element.find("path");
        if (p == element.end() || !p->is_string() || p->get_ref<const std::string&>() != path)
            continue;
        // Set before the id is looked at, so a caller can tell a listed path without a text id
        // from a path that is not listed. Both return nothing.
        if (found)
            *found = true;
        auto id = element.find("nodeId");
        if (id != element.end() && id->is_string())
            return id->get<std::string>();
        // The first element with the path decides; a later one with the same path is not tried.
        return std::nullopt;
    }
    return std::nullopt;
}

// "A > B > C" gives three levels. A path without a separator gives one level, and an empty path
// gives one empty level, so the result is never empty.
std::vector<std::string> split_levels(const std::string& path)
{
    std::vector<std::string> segments;
    std::size_t start = 0;
    for (std::size_t at = path.find(level_separator); at != std::string::npos;
         at = path.find(level_separator, start)) {
        segments.push_back(path.substr(start, at - start));
        start = at + level_separator.size();
    }
    segments.push_back(path.substr(start));
    return segments;
}

// Removes the work folder on every way out of the bundle, and at the
// program's exit when the bundle is cut off by it.
struct WorkFolder {
    // Registers the path before the folder exists, so the cleanup at exit already knows it when
    // the folder is created.
    explicit WorkFolder(fs::path folder)
        : path(std::move(folder))
    {
        keep_work_path(path);
    }
    // Removes first and forgets second: if the program ends between the two, the path is still on
    // the list for the cleanup at exit.
    ~WorkFolder()
    {
        bookzip::remove_temp_folder(path);
        forget_work_path(path);
    }
    // Two copies would own one folder, and the first to go would delete it under the other.
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    fs::path path;
};

// Replaces an existing target. The error code form is used so that the thrown error can name the
// source and carry the system's reason.
void copy_into(const fs::path& source, const fs::path& target)
{
    std::error_code error;
    fs::copy_file(source, target, fs::copy_options::overwrite_existing, error);
    if (error)
        throw_with_cause("cannot copy " + source.string(), system_error_text(error));
}

bool differs(double a, double b) { return !(std::abs(a - b) < 0.001); }

Json placement_json(const CategoryPlacement& placement)
{
    return Json{{"navigationIds", placement.navigation_ids}, {"nodeId", placement.node_id}, {"path", placement.path}};
}

// Inch values as numbers; a value that is not finite is written as null.
Json inches(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

} // namespace

// Gathers every reason against packing instead of stopping at the first, so a caller can show them
// together. The order matters, because pack_publishing_bundle throws with the text of the first
// one. An empty list means that packing may start.
std::vector<Blocker> bundle_blockers(const model::Project& project, const fs::path& book_folder)
{
    std::vector<Blocker> out;
    // Gives a refusal of the model the same form as the blockers written out here, with its own
    // text, code and figures.
    const auto refused = [&](const model::Refused& refusal, std::string fix) {
        out.push_back({model::refusal_text(refusal.refusal, refusal.figures), std::move(fix),
            std::string(model::refusal_code(refusal.refusal)), refusal.figures});
    };
    if (project.cover.layout != model::CoverLayout::full_wrap)
        out.push_back({"Choose a full-wrap paperback cover before preparing for KDP", "cover", "cover-layout", {}});
    if (!project.cover.front)
        out.push_back(
            {"Choose a front cover picture on the Cover tab before preparing for KDP", "cover", "cover-front", {}});
    // What the cover and the interior would refuse: pictures that are away.
    for (const model::CoverSide side : coverdraw::cover_sides_away(project, book_folder))
        refused({model::Refusal::cover_picture_missing, {{"side", std::string(to_text(side))}}}, "cover");
    if (const std::optional<model::Refused> pages = exports::pictures_away_refusal(project, book_folder))
        refused(*pages, "");
    // Length is counted in code points, not bytes, so 200 accented letters are still allowed.
    // Blanks alone count as missing, but outer blanks do count towards the length.
    if (trim_white_space(project.name).empty() || code_point_count(project.name) > 200)
        out.push_back({"The listing title is missing or too long", "", "title", {}});
    const std::string& description = project.listing.description;
    if (trim_white_space(description).empty() || code_point_count(description) > 4000)
        out.push_back({"The listing description is missing or too long", "", "description", {}});
    const auto& keywords = project.listing.keywords;
    // Both limits are upper ones: a book without keywords passes.
    if (keywords.size() > 7
        || std::ranges::any_of(keywords, [](const std::string& k) { return code_point_count(k) > 50; }))
        out.push_back({"Use at most seven keywords of 50 characters each", "", "keywords", {}});
    // Checks the number alone, and no category at all passes. Whether the paths are current is
    // decided by category_blocker, which also wants at least one.
    if (project.listing.categories.size() > 3)
        out.push_back({"Use at most three categories", "", "category-count", {}});
    // The count is worked out from the project, so this check needs no PDF. The allowed range
    // depends on both the paper and the trim class.
    const std::uint32_t pages = kdp::kdp_print_report(project).interior_page_count;
    const kdp::PageRange range = kdp::page_range(project.paper, kdp::trim_class(project.trim));
    if (!range.contains(pages)) {
        const std::string count = std::to_string(pages);
        const std::string min = std::to_string(range.min);
        const std::string max = std::to_string(range.max);
        out.push_back({"The page count is unsupported for the selected ink and paper: this book has " + count +
                " interior pages, and this trim and paper take " + min + " to " + max + ".",
            "", "page-range", {{"pages", count}, {"min", min}, {"max", max}}});
    }
    return out;
}

// Uses the catalogue that comes with the program; the overload below takes any catalogue text.
CategoryResolution resolve_category_placements(const std::vector<std::string>& saved)
{
    return resolve_category_placements(saved, categories::category_catalog_text());
}

// Looks up each saved path in normal form. For "A > B > C" the node id comes from the placements
// under the full path, and the navigation ids come from the entries for "A" and "A > B".
// Placements keep the saved order, and unresolved entries keep the text as it was saved.
CategoryResolution resolve_category_placements(const std::vector<std::string>& saved, std::string_view catalogue)
{
    const Json document = parse_json_value(catalogue);
    auto placements = document.is_object() ? document.find("placements") : document.end();
    // A catalogue of the wrong shape is an error, whereas a path that it merely lacks is reported
    // in the result.
    if (!document.is_object() || placements == document.end() || !placements->is_array())
        throw Error("category placements");
    auto navigation = document.find("navigation");
    if (navigation == document.end() || !navigation->is_array())
        throw Error("category navigation");

    CategoryResolution resolution;
    for (const std::string& text : saved) {
        const std::string path = categories::normal_category_path(text);
        const std::optional<std::string> node_id = node_id_for_path(*placements, path);
        if (!node_id) {
            resolution.unresolved.push_back(text);
            continue;
        }
        // Two saved texts can lead to the same node. The later one is dropped without being listed
        // as unresolved, so the number of placements counts distinct nodes.
        if (std::ranges::any_of(resolution.placements, [&](const auto& p) { return p.node_id == *node_id; }))
            continue;
        const std::vector<std::string> segments = split_levels(path);
        CategoryPlacement placement{path, *node_id, {}};
        std::string prefix;
        // Stops before the last level, which is the placement itself. The prefix grows by one
        // level each round, and a level that navigation does not list is passed over.
        for (std::size_t k = 0; k + 1 < segments.size(); ++k) {
            prefix += (k > 0 ? std::string(level_separator) : std::string()) + segments[k];
            if (auto id = node_id_for_path(*navigation, prefix))
                placement.navigation_ids.push_back(*id);
        }
        // A node id alone is not enough: without at least one level above it the path counts as
        // unresolved. A path with a single level ends here, because the loop above does not run
        // for it.
        if (placement.navigation_ids.empty())
            resolution.unresolved.push_back(text);
        else
            resolution.placements.push_back(std::move(placement));
    }
    return resolution;
}

// Nothing is returned when every saved path resolves and one to three distinct placements remain.
// When the number alone is wrong, the list in the text is empty.
std::optional<Blocker> category_blocker(const std::vector<std::string>& saved)
{
    const CategoryResolution resolution = resolve_category_placements(saved);
    const std::size_t count = resolution.placements.size();
    if (resolution.unresolved.empty() && count >= 1 && count <= 3)
        return std::nullopt;
    std::string list;
    for (std::size_t i = 0; i < resolution.unresolved.size(); ++i)
        list += (i > 0 ? "; " : "") + resolution.unresolved[i];
    return Blocker{"Choose current KDP categories in the listing before publishing: " + list, "", "categories",
        {{"list", list}}};
}

// The throwing form of category_blocker. pack_publishing_bundle does not call it, so there
// unresolved paths lead to a warning.
void require_current_categories(const std::vector<std::string>& saved)
{
    if (const std::optional<Blocker> refusal = category_blocker(saved))
        throw Error(refusal->text);
}

// Describes one file for the manifest by size and SHA-256. The name is the one given by the
// caller, not the file's own. The size is read before the hashing, so the file must not change in
// between.
Json bundle_file_entry(const fs::path& file, std::string_view name)
{
    std::error_code error;
    const std::uintmax_t size = fs::file_size(file, error);
    if (error)
        throw_with_cause("cannot read " + file.string(), system_error_text(error));
    // Five bytes is the length of the "%PDF-" mark that reuse_current_export looks for, so a
    // shorter file cannot even hold that.
    if (size < 5)
        throw Error(std::string(name) + " is empty or incomplete");
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw Error("cannot open " + file.string());
    // The deleter frees the digest on every way out, including the throws below.
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> digest(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!digest || EVP_DigestInit_ex(digest.get(), EVP_sha256(), nullptr) != 1)
        throw Error("cannot start a SHA-256 digest");
    std::vector<char> piece(65536);
    // Reads in pieces so that memory use does not grow with the file. The last read usually comes
    // up short and fails, yet its bytes count: a file of 70000 bytes is hashed as 65536 and then
    // 4464.
    while (in) {
        in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
        if (in.gcount() > 0)
            EVP_DigestUpdate(digest.get(), piece.data(), static_cast<std::size_t>(in.gcount()));
    }
    // Reaching the end also sets the fail state, so only the bad state is taken as a read error.
    if (in.bad())
        throw Error("cannot read " + file.string());
    Sha256 sum{};
    unsigned length = 0;
    EVP_DigestFinal_ex(digest.get(), sum.data(), &length);
    return Json{{"bytes", static_cast<std::uint64_t>(size)}, {"name", std::string(name)}, {"sha256", hex_lower(sum)}};
}

// Returns an earlier export if it still fits the project: the stamp must equal the recorded
// fingerprint, the file must have the recorded size, and it must begin like a PDF. Any mismatch
// gives nothing instead of an error, and the caller then writes the PDF anew.
std::optional<exports::ExportResult> reuse_current_export(
    const std::optional<model::ExportRecord>& record, std::string_view stamp)
{
    if (!record || record->fingerprint != stamp || record->bytes < 5)
        return std::nullopt;
    std::error_code error;
    // With the error code form, an export that was deleted or moved is simply not reused.
    const std::uintmax_t size = fs::file_size(record->path, error);
    if (error || size != record->bytes)
        return std::nullopt;
    std::ifstream in(record->path, std::ios::binary);
    char head[5] = {};
    if (!in.read(head, 5) || std::string_view(head, 5) != "%PDF-")
        return std::nullopt;
    // Warnings are not filled in, so a reused PDF adds none to the bundle.
    exports::ExportResult result;
    result.path = record->path;
    result.bytes = record->bytes;
    result.width_in = record->width_in;
    result.height_in = record->height_in;
    result.page_count = record->page_count;
    return result;
}

// Writes to the destination in the last steps only, so a failure in the checks or while drawing
// leaves an earlier bundle there untouched.
BundleResult pack_publishing_bundle(const model::Project& project, const fs::path& book_folder,
    const fs::path& destination, const BundleProgress& progress)
{
    if (const std::vector<Blocker> blockers = bundle_blockers(project, book_folder); !blockers.empty())
        throw Error(blockers.front().text);
    // The geometry worked out from the project; the finished PDFs are measured against it below.
    const kdp::PrintReport print = kdp::kdp_print_report(project);

    const fs::path out = book_folder / "out";
    fs::create_directories(out);
    // The random name keeps two runs for one book apart. The guard exists before the folder does,
    // so a failure at any later step is cleaned up.
    WorkFolder work{out / (std::string(work_folder_prefix) + uuid_v4())};
    // A result of false without an exception means that the folder was already there, and its
    // contents would not belong to this run.
    if (!fs::create_directory(work.path))
        throw Error("cannot create " + work.path.string() + ": it exists");
    const fs::path interior_file = work.path / "interior.pdf";
    const fs::path cover_file = work.path / "cover.pdf";

    exports::ExportResult interior;
    if (auto reused = reuse_current_export(project.last_interior, stamp::interior_stamp(project))) {
        report(progress, 1, 1, "Reusing the current interior PDF");
        // Works on a private copy, so the bytes that are hashed for the manifest are the ones that
        // go into the archive.
        copy_into(reused->path, interior_file);
        interior = *reused;
    } else {
        interior = exports::write_interior_pdf(project, book_folder, interior_file, false, progress);
    }

    exports::ExportResult cover;
    if (auto reused = reuse_current_export(project.last_cover, stamp::cover_stamp(project))) {
        report(progress, 1, 1, "Reusing the current cover PDF");
        copy_into(reused->path, cover_file);
        cover = *reused;
    } else {
        report(progress, 0, 1, "Preparing the matching full-wrap cover");
        const coverdraw::RenderedCover rendered = coverdraw::render_cover(project, book_folder);
        // The cover was not drawn with its chosen font, so packing stops instead of publishing a
        // different look.
        if (rendered.fallback)
            throw Error("The cover uses a fallback font. Resolve the cover font before preparing for KDP");
        cover = exports::write_cover_pdf(project.export_options.cover_jpeg_quality, rendered.image, rendered.width_in,
            rendered.height_in, cover_file);
        // Drawing and PDF writing each give warnings of their own; both sets are kept.
        cover.warnings.insert(cover.warnings.end(), rendered.warnings.begin(), rendered.warnings.end());
    }

    // These checks hold for reused and newly written PDFs alike. The count of the actual interior
    // must equal the one in the print report, which also supplies the cover size.
    if (interior.page_count != print.interior_page_count)
        throw Error("The interior and cover page counts do not match");
    if (differs(interior.width_in, project.trim.width) || differs(interior.height_in, project.trim.height))
        throw Error("The interior PDF does not match the selected trim");
    if (differs(cover.width_in, print.cover.width_in) || differs(cover.height_in, print.cover.height_in))
        throw Error("The cover PDF does not match the selected paperback geometry");

    const CategoryResolution categories = resolve_category_placements(project.listing.categories);

    std::vector<std::string> keywords = project.listing.keywords;
    // Pads to exactly seven entries: two keywords are followed by five empty ones. Nothing is cut
    // off, because bundle_blockers has already refused more than seven.
    keywords.resize(7);

    std::vector<std::string> warnings = interior.warnings;
    warnings.insert(warnings.end(), cover.warnings.begin(), cover.warnings.end());
    // A missing author does not stop the packing; the user is told to add it later.
    if (trim_white_space(project.author).empty())
        warnings.push_back("Enter the author or pen name in the app before starting KDP.");
    if (!categories.unresolved.empty())
        warnings.push_back("Some saved category paths need a current KDP placement. Review them in the app.");

    // Starts as an explicit array so that a book without placements gets an empty list in the
    // manifest and not null.
    Json placements = Json::array();
    for (const CategoryPlacement& placement : categories.placements)
        placements.push_back(placement_json(placement));
    // A nested list becomes a JSON object only while each of its entries is a pair that starts
    // with a text key, so new entries must keep that form. The file entries are hashed here, which
    // means that both PDFs must be complete by now.
    const Json manifest{
        {"book",
            {{"author", project.author}, {"description", project.listing.description}, {"keywords", keywords},
                {"subtitle", project.subtitle}, {"title", project.name}}},
        {"categories", placements},
        {"completion", {{"amazonComPrice", nullptr}, {"mode", "stop-at-pricing"}}},
        {"files",
            {{"cover", bundle_file_entry(cover_file, "cover.pdf")},
                {"interior", bundle_file_entry(interior_file, "interior.pdf")}}},
        {"format", "vellora-publishing"},
        {"print",
            {{"bleed", false}, {"coverHeightIn", inches(cover.height_in)}, {"coverWidthIn", inches(cover.width_in)},
                {"edition", "paperback"}, {"interiorPageCount", print.interior_page_count},
                {"marketplace", "amazon.com"}, {"paper", std::string(to_text(project.paper))},
                {"trimHeightIn", inches(project.trim.height)}, {"trimWidthIn", inches(project.trim.width)}}},
        {"unresolvedCategories", categories.unresolved},
        {"version", 1},
        {"warnings", warnings},
    };

    report(progress, 0, 1, "Packing the publishing bundle");
    const fs::path archive = work.path / "publishing.zip";
    {
        // The block ends the writer's life before the rename below, so the archive is finished and
        // no longer held open.
        bookzip::ZipWriter writer(archive);
        writer.add_bytes("publishing.json", json_compact(manifest), bookzip::Storage::stored);
        // Stored without compression, so each PDF lies in the archive byte for byte.
        writer.add_file("interior.pdf", interior_file, bookzip::Storage::stored);
        writer.add_file("cover.pdf", cover_file, bookzip::Storage::stored);
        writer.finish();
    }

    // A bare file name has no parent folder, and then there is nothing to create.
    if (destination.has_parent_path())
        fs::create_directories(destination.parent_path());
    std::error_code error;
    // Puts the finished archive in place in one step, so no half-written bundle appears under the
    // final name. A rename needs both paths on one file system; prepare_kdp_bundle_blocking sees
    // to that by choosing a destination in the same "out" folder that holds the work folder.
    fs::rename(archive, destination, error);
    if (error)
        throw_with_cause("saving " + destination.string(), system_error_text(error));
    report(progress, 1, 1, "Publishing bundle ready");

    BundleResult result;
    result.path = destination.string();
    result.bytes = fs::file_size(destination);
    result.page_count = interior.page_count;
    // Can be moved now, because the manifest has its own copy.
    result.warnings = std::move(warnings);
    return result;
}

// Packs into the book's "out" folder first and then copies to the chosen location, all before it
// returns. The location is tested for being blank before the book is loaded, so that mistake costs
// no work.
BundleResult prepare_kdp_bundle_blocking(
    const fs::path& projects, std::string_view id, std::string_view location, const BundleProgress& progress)
{
    const std::string chosen(trim_white_space(location));
    if (chosen.empty())
        throw Error("Choose a location for the publishing bundle");
    const model::Project project = store::load_book(projects, id);
    const fs::path book_folder = platform::project_dir(projects, id);
    const fs::path destination = book_folder / "out" / (platform::slugify(project.name) + "-publishing.zip");
    BundleResult result = pack_publishing_bundle(project, book_folder, destination, progress);

    try {
        if (bookzip::is_url_location(location)) {
            bookzip::copy_to_chosen_location(destination, location);
        } else {
            const fs::path target{std::string(location)};
            std::error_code a;
            std::error_code b;
            // Canonical paths see through links and "..", so the same file is recognised under
            // another spelling. The call fails for a target that does not exist yet, and that
            // error also leads to the copy. When both are one file, the bundle is already in place
            // and copying is skipped.
            const fs::path canonical_target = fs::canonical(target, a);
            const fs::path canonical_destination = fs::canonical(destination, b);
            if (a || b || canonical_target != canonical_destination) {
                try {
                    copy_file_atomic(destination, target);
                } catch (...) {
                    // Adds which step failed to the error and passes it on to the outer handler,
                    // which removes the bundle.
                    rethrow_with_context("saving the publishing bundle to the chosen location");
                }
            }
        }
    } catch (...) {
        // The bundle is made for the chosen location; a copy that failed
        // leaves none behind in the "out" folder either.
        bookzip::remove_file_quiet(destination);
        throw;
    }
    // Reports the chosen place instead of the one in "out", with a URL turned into a local path.
    // Size, page count and warnings stay as packing returned them.
    result.path = bookzip::is_url_location(location) ? bookzip::local_path_of_url(location).string()
                                                     : std::string(location);
    return result;
}

} // namespace folvyn::publishing
