#pragma once

// The publishing bundle: one stored ZIP ("publishing.zip") holding the
// manifest "publishing.json" and the two print PDFs, which the browser helper
// reads to fill in the store's paperback pages. The bundle never changes the
// book: it reuses the last interior and cover PDFs while their fingerprints
// still match, renders fresh ones otherwise, and records nothing.

#include "exports/result.hpp"
#include "json/json_text.hpp"
#include "json/record.hpp"
#include "kdp/kdp.hpp"
#include "model/project.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folvyn::publishing {

struct BundleResult {
    std::string path;
    std::uint64_t bytes = 0;
    std::uint32_t page_count = 0;
    std::vector<std::string> warnings;

    bool operator==(const BundleResult&) const = default;
};

// A refusal found before anything is packed: its sentence, and what the
// publishing sheet offers beside it to mend it: "" (the sentence says it),
// "cover" (the Cover tab) or "helper" (the browser helper's set-up). `code`
// names the refusal and `figures` are what its sentence names, so that the
// sheet can say it in its own language; the sentence stays the answer.
struct Blocker {
    std::string text;
    std::string fix;
    std::string code;
    std::vector<kdp::Figure> figures;

    bool operator==(const Blocker&) const = default;
};

// The listing and print checks of the bundle, every refusal at once, in the
// order the bundle meets them: the full-wrap cover and its front picture,
// each cover picture and then the page pictures that are not in the book's
// folder (their refusals' codes and figures), the title, description,
// keywords and number of categories, then the page count, whose sentence
// gives the range this trim and paper take.
std::vector<Blocker> bundle_blockers(const model::Project& project, const std::filesystem::path& book_folder);

// done of total, with the step's label.
using BundleProgress = std::function<void(std::uint32_t done, std::uint32_t total, std::string_view label)>;

// A saved category resolved against the catalogue: its normal path, the
// node id, and the ids of its ancestors from the top down.
struct CategoryPlacement {
    std::string path;
    std::string node_id;
    std::vector<std::string> navigation_ids;

    bool operator==(const CategoryPlacement&) const = default;
};

struct CategoryResolution {
    std::vector<CategoryPlacement> placements; // no two with the same node id
    std::vector<std::string> unresolved; // saved texts as saved
};

// Resolves saved category texts against a catalogue document (by default the
// embedded one). A path resolves only to a placement with a known node id
// and at least one known ancestor id, which is what the store's category
// chooser needs. Throws the parser's error, "category placements" or
// "category navigation".
CategoryResolution resolve_category_placements(const std::vector<std::string>& saved);
CategoryResolution resolve_category_placements(const std::vector<std::string>& saved, std::string_view catalogue);

// None for one to three placements and nothing unresolved; otherwise the
// refusal "Choose current KDP categories in the listing before publishing: "
// and the unresolved texts joined by "; " (its figure "list"). Throws what
// resolving throws.
std::optional<Blocker> category_blocker(const std::vector<std::string>& saved);

// Throws the sentence of `category_blocker` when there is one.
void require_current_categories(const std::vector<std::string>& saved);

// {bytes, name, sha256} of a file, its digest streamed in 64 KiB pieces.
// Throws "<name> is empty or incomplete" below 5 bytes, or the I/O error.
Json bundle_file_entry(const std::filesystem::path& file, std::string_view name);

// The recorded export as a result when its fingerprint equals the stamp and
// its file is still the recorded size and begins "%PDF-"; else none.
std::optional<exports::ExportResult> reuse_current_export(
    const std::optional<model::ExportRecord>& record, std::string_view stamp);

// Checks the listing, reuses or renders the PDFs in a work folder in the
// book's "out" folder, writes the manifest and the archive there and moves
// the archive to `destination`. The work folder is gone when this returns.
BundleResult pack_publishing_bundle(const model::Project& project, const std::filesystem::path& book_folder,
    const std::filesystem::path& destination, const BundleProgress& progress);

// The bundle of a stored book, "<slug>-publishing.zip" in its "out" folder,
// then copied to the chosen location (a path or a location address). When
// that copy fails, the archive in the "out" folder is removed as well, so a
// failure leaves no bundle behind.
BundleResult prepare_kdp_bundle_blocking(const std::filesystem::path& projects, std::string_view id,
    std::string_view location, const BundleProgress& progress);

} // namespace folvyn::publishing

namespace folvyn {

template <>
struct RecordInfo<publishing::Blocker> {
    using R = publishing::Blocker;
    static constexpr std::string_view name = "PublishingBlocker";
    static constexpr auto fields =
        std::tuple{field("text", &R::text), field("fix", &R::fix), field("code", &R::code), field("figures", &R::figures)};
};

template <>
struct RecordInfo<publishing::BundleResult> {
    using R = publishing::BundleResult;
    static constexpr std::string_view name = "BundleResult";
    static constexpr auto fields = std::tuple{
        field("path", &R::path),
        field("bytes", &R::bytes),
        field("pageCount", &R::page_count),
        field("warnings", &R::warnings),
    };
};

} // namespace folvyn
