#pragma once

#include "base/files.hpp"
#include "base/sqlite.hpp"
#include "store/catalog.hpp"
#include "support/temp_dir.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace folvyn::test {

// A projects folder in a temporary folder, with helpers to lay out book
// folders as older versions left them and to look into the catalog file.
class Library {
public:
    std::filesystem::path projects() const { return m_dir.path() / "projects"; }

    void add_folder(const std::string& name, const std::string& project_json) const
    {
        std::filesystem::create_directories(projects() / name);
        write_file_atomic(projects() / name / "project.json", project_json);
    }

    sqlite::Database raw() const { return sqlite::Database(projects() / std::string(store::catalog_file_name)); }

    std::vector<std::string> column(const std::string& sql) const
    {
        sqlite::Database db = raw();
        auto query = db.prepare(sql);
        std::vector<std::string> values;
        while (query.step())
            values.push_back(query.is_null(0) ? "<null>" : query.text(0));
        return values;
    }

private:
    TempDir m_dir;
};

} // namespace folvyn::test
