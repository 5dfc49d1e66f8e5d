/*
 * Finds the folder for the program's data by trying XDG_DATA_HOME, then HOME, then the home folder
 * the password database gives for the current user. A source that is missing or holds a relative
 * path is passed over, and an error is thrown when none is left.
 */
#include "shell_core/xdg.hpp"

#include "base/error.hpp"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace folvyn::shell_core {

namespace fs = std::filesystem;

std::optional<std::string> process_env(std::string_view name)
{
    const char* value = std::getenv(std::string(name).c_str());
    // A variable set to an empty text comes back as an empty string, not as nullopt; xdg_data_home
    // still passes over it, because an empty path is not absolute.
    if (!value)
        return std::nullopt;
    return std::string(value);
}

namespace {

std::optional<fs::path> password_home()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system names no limit, so a fixed size stands in.
    std::vector<char> buffer(size > 0 ? std::size_t(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
        return std::nullopt;
    // pw_dir points into the buffer, so the path is copied out before the buffer goes.
    fs::path home(found->pw_dir);
    return home.is_absolute() ? std::optional(home) : std::nullopt;
}

} // namespace

fs::path xdg_data_home(const EnvLookup& env)
{
    if (auto value = env("XDG_DATA_HOME"); value && fs::path(*value).is_absolute())
        return fs::path(*value);
    if (auto home = env("HOME"); home && fs::path(*home).is_absolute())
        return fs::path(*home) / ".local" / "share";
    if (auto home = password_home())
        return *home / ".local" / "share";
    throw Error("neither XDG_DATA_HOME nor HOME names a folder");
}

fs::path app_data_dir(std::string_view identifier, const EnvLookup& env)
{
    return xdg_data_home(env) / std::string(identifier);
}

} // namespace folvyn::shell_core
