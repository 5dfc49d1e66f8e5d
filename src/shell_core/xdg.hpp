#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <optional>
#include <string_view>

namespace folvyn::shell_core {

// Reads an environment variable; a seam so tests can supply their own.
using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;
std::optional<std::string> process_env(std::string_view name);

// The user's data folder by the XDG base directory rules: $XDG_DATA_HOME when
// it is an absolute path, otherwise $HOME/.local/share (the password
// database's home folder when HOME is unset). Throws folvyn::Error when no
// home folder can be found.
std::filesystem::path xdg_data_home(const EnvLookup& env = process_env);

// The application-data folder: the data folder joined with the identifier.
std::filesystem::path app_data_dir(std::string_view identifier, const EnvLookup& env = process_env);

} // namespace folvyn::shell_core
