#pragma once

#include "model/project.hpp"

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace folvyn::bookzip {

enum class KeepIds { no, yes };

// Checks the archive's directory under the archive limits, reads the
// manifest and the book's JSON into memory, builds the document and checks
// it as a save would (store::check_book_document, a printable trim, names the
// archives can carry), then unpacks into ".import-<uuid>" in the projects
// folder only the files the book keeps: the pictures the document names in
// "art" and "cover", its pages' traces in "mono", font files in "fonts" and
// pictures in "references" (never a folder chain, an empty file, a name with
// control characters or a cached font catalogue), and the pictures the
// manifest names, copied in under new names; a reference whose header does
// not read as a picture is dropped. Before a byte is written, a file over
// 1 MiB that unpacks to over max_compression_ratio times its packed size, a
// total over max_library_growth times the archive's size, and a total the
// disk cannot hold (check_free_space) are refused. Then the folder moves
// into place and the book is saved. Nothing
// of a failed import remains. With KeepIds::yes a document keeps its id and
// createdAt when no folder of that id exists.
model::Project import_book_archive(
    const std::filesystem::path& projects, const std::filesystem::path& archive, KeepIds keep);

// A library archive (a root "library.json") book by book through copies in
// `work`; any other ZIP as one book archive. The books of one library
// together unpack to at most max_library_growth times the archive's size; a
// book past that fails like any other. Fails only when no book could be
// imported.
std::vector<model::Project> import_library_zip(const std::filesystem::path& projects,
    const std::filesystem::path& archive, const std::filesystem::path& work, KeepIds keep);

// Refuses ("Not enough free disk space: the import needs N MB and M MB are
// free") when writing `needed` bytes into the folder's file system would
// leave less than free_space_reserve free.
void check_free_space(const std::filesystem::path& folder, std::uint64_t needed);

// The bodies of import_book_zip and import_zip: the picked location is read
// into "imports" of the application-data folder when it is a URL.
model::Project import_book_zip_blocking(
    const std::filesystem::path& projects, const std::filesystem::path& app_data, std::string_view location);
std::vector<model::Project> import_zip_blocking(
    const std::filesystem::path& projects, const std::filesystem::path& app_data, std::string_view location);

} // namespace folvyn::bookzip
