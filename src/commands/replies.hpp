#pragma once

// What command arms answer with, shared by the group files.

#include "model/project.hpp"
#include "model/writers.hpp"

#include <string>

namespace folvyn::commands {

// A book as the compact JSON text of its document.
inline std::string project_text(const model::Project& project)
{
    std::string out;
    model::write_project_compact(out, project);
    return out;
}

} // namespace folvyn::commands
