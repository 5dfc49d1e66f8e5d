#pragma once

#include "json/json_text.hpp"
#include "model/setup.hpp"

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// The style library: "styles.json" in the application-data folder, the
// user's ordered list of named art styles. The built-in styles are copied
// into it once each; "styles-seeded.json" remembers which ids the user has
// already been given, so a deleted built-in stays deleted.
//
// Every operation reads both files afresh. Read-modify-write cycles within
// the process are serialised by styles_file_mutex().
namespace folvyn::settings {

namespace fs = std::filesystem;

struct Style {
    std::string id;
    std::string name;
    std::string prompt;
    model::ArtMode art_mode = model::ArtMode::line_art;
    bool builtin = false;
    bool operator==(const Style&) const = default;
};

// The 18 shipped styles, in their list order.
std::vector<Style> builtin_styles();

// The user's list, seeded on first use and topped up with built-ins not yet
// given. A file that cannot be parsed reads as the built-ins and is left on
// disk, with a copy kept aside as "styles.json.damaged-<time stamp>"
// (settings/damaged_file.hpp); one that cannot be read (or is not UTF-8) fails with
// "cannot read <path>". Fails also when a needed save fails.
std::vector<Style> load_styles(const fs::path& app_data);

// Replaces "styles.json" (pretty JSON through write_file_atomic).
void write_styles(const fs::path& app_data, const std::vector<Style>& styles);

// Replaces "styles-seeded.json" in place; failures are ignored.
void write_seeded_marker(const fs::path& app_data, const std::vector<std::string>& ids) noexcept;

// The changes of the style-library screen. Each loads, changes and saves the
// whole list under the file mutex and answers the list as saved.
// upsert: a blank id is made from the name's slug ("-2", "-3" ... when
// taken); a blank name becomes "Untitled style"; an existing id is edited in
// place and keeps its builtin flag.
std::vector<Style> upsert_style(const fs::path& app_data, Style style);
// Removes every style with exactly this id (built-ins included).
std::vector<Style> delete_style(const fs::path& app_data, std::string_view id);
// Puts every built-in back as shipped, in place, or at the end when missing.
std::vector<Style> restore_builtin_styles(const fs::path& app_data);

// The file's text: pretty JSON, two-space indent, keys in declared order.
std::string styles_file_text(const std::vector<Style>& styles);
// Compact JSON array, as the commands answer.
std::string serialize_style_list(const std::vector<Style>& styles);

// Strict readers: a JSON array of styles (trailing text, repeated keys, wrong
// types and unknown art modes refused) and one style from a JSON value (the
// command argument); missing keys take their defaults.
std::vector<Style> parse_styles_text(std::string_view text);
Style style_from_value(const Json& value);

std::recursive_mutex& styles_file_mutex();

} // namespace folvyn::settings
