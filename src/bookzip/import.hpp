#pragma once

#include "model/project.hpp"

#include <filesystem>
#include <string_view>
#include <vector>

namespace folvyn::bookzip {

enum class KeepIds { no, yes };

// Unpacks one book archive into ".import-<uuid>" in the projects folder under
// the archive limits, checks and builds the document, moves the folder into
// place and saves the book. Nothing of a failed import remains. With
// KeepIds::yes a document keeps its id and createdAt when no folder of that
// id exists.
model::Project import_book_archive(
    const std::filesystem::path& projects, const std::filesystem::path& archive, KeepIds keep);

// A library archive (a root "library.json") book by book through copies in
// `work`; any other ZIP as one book archive. Fails only when no book could
// be imported.
std::vector<model::Project> import_library_zip(const std::filesystem::path& projects,
    const std::filesystem::path& archive, const std::filesystem::path& work, KeepIds keep);

// The bodies of import_book_zip and import_zip: the picked location is read
// into "imports" of the application-data folder when it is a URL.
model::Project import_book_zip_blocking(
    const std::filesystem::path& projects, const std::filesystem::path& app_data, std::string_view location);
std::vector<model::Project> import_zip_blocking(
    const std::filesystem::path& projects, const std::filesystem::path& app_data, std::string_view location);

} // namespace folvyn::bookzip
