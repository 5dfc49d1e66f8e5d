#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

namespace folvyn::platform {

// The first name that is an executable file in a folder of $PATH.
std::optional<std::filesystem::path> find_in_path(std::span<const std::string_view> names);

// The first of the given paths that is an executable file.
std::optional<std::filesystem::path> first_executable(std::span<const std::filesystem::path> candidates);

// The program a setting names, when it names one: nullopt for a blank
// setting (the caller searches), the trimmed path when something exists
// there, and otherwise Error("no <what> at <path> — <advice>").
std::optional<std::filesystem::path> configured_program(
    std::string_view setting, std::string_view what, std::string_view advice);

// $HOME, or nullopt when unset.
std::optional<std::filesystem::path> home_folder();

} // namespace folvyn::platform
