/*
 * Locates programs by name along $PATH, from a list of full paths, or from a path given in a
 * setting. The two searches answer nullopt when nothing fits, but configured_program throws when a
 * setting that is not blank points at nothing, so a wrong setting is reported and not passed over.
 */
#include "platform/program_search.hpp"

#include "base/error.hpp"
#include "base/path_type.hpp"
#include "base/unicode.hpp"

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace folvyn::platform {

namespace {

bool is_executable_file(const std::filesystem::path& path)
{
    std::error_code error;
    // A folder can pass the X_OK test too, where it means leave to enter, so the file type is
    // checked first. A failed check counts as no match.
    return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

} // namespace

std::optional<std::filesystem::path> find_in_path(std::span<const std::string_view> names)
{
    const char* path = std::getenv("PATH");
    if (!path)
        return std::nullopt;
    // The order of names outranks the order of folders: the second name is tried only after the
    // first was found in no folder.
    for (std::string_view name : names) {
        std::string_view rest = path;
        while (!rest.empty()) {
            auto colon = rest.find(':');
            std::string_view folder = rest.substr(0, colon);
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
            // An empty entry or "." means the current folder, which must not
            // decide which program runs.
            if (folder.empty() || folder == ".")
                continue;
            auto candidate = std::filesystem::path(std::string(folder)) / std::string(name);
            if (is_executable_file(candidate))
                return candidate;
        }
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> first_executable(std::span<const std::filesystem::path> candidates)
{
    for (const auto& candidate : candidates) {
        if (is_executable_file(candidate))
            return candidate;
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> configured_program(
    std::string_view setting, std::string_view what, std::string_view advice)
{
    const std::string configured(trim_white_space(setting));
    if (configured.empty())
        return std::nullopt;
    std::filesystem::path path{configured};
    // Only existence is checked, not the right to execute.
    if (path_exists(path))
        return path;
    throw Error("no " + std::string(what) + " at " + configured + " — " + std::string(advice));
}

std::optional<std::filesystem::path> home_folder()
{
    const char* home = std::getenv("HOME");
    // An empty HOME counts as unset, since it would give an empty path.
    if (!home || !*home)
        return std::nullopt;
    return std::filesystem::path(home);
}

} // namespace folvyn::platform
