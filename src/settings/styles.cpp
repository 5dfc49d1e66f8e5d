/*
 * Keeps a user's style list and the marker of built-in ids already handed out as two JSON files.
 * Each change follows one path: take the mutex, load through load_styles, edit the list in memory
 * and write all of it back. load_styles does more than read: it seeds a missing list, appends
 * built-ins that the marker does not name and refreshes the marker. These operations call one
 * another with the lock held, so the mutex has to be recursive.
 */
#include "settings/styles.hpp"

#include "base/error.hpp"
#include "base/files.hpp"
#include "json/json_object.hpp"
#include "json/json_scan.hpp"
#include "json/record_text_reader.hpp"
#include "json/record_text_writer.hpp"
#include "json/record_value_reader.hpp"
#include "base/unicode.hpp"
#include "platform/slug.hpp"
#include "settings/damaged_file.hpp"
#include "settings/fields.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace folvyn::settings {

namespace {

// 16 * 1,048,576 = 16,777,216 bytes, passed as the limit when reading the list and also the
// marker.
constexpr std::uintmax_t max_styles_bytes = 16u << 20;

fs::path styles_path(const fs::path& app_data) { return app_data / "styles.json"; }
fs::path marker_path(const fs::path& app_data) { return app_data / "styles-seeded.json"; }

bool has_id(const std::vector<Style>& styles, std::string_view id)
{
    // Ids are compared byte for byte, so "Linocut" and "linocut" are two different styles.
    return std::any_of(styles.begin(), styles.end(), [&](const Style& s) { return s.id == id; });
}

bool contains(const std::vector<std::string>& ids, std::string_view id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

std::vector<std::string> ids_of(const std::vector<Style>& styles)
{
    std::vector<std::string> ids;
    ids.reserve(styles.size());
    for (const Style& s : styles)
        ids.push_back(s.id);
    return ids;
}

// The marker's ids, or none when it is missing, unreadable or not an array of texts.
std::optional<std::vector<std::string>> read_seeded_marker(const fs::path& app_data)
{
    try {
        const std::string text = read_file_text(marker_path(app_data), max_styles_bytes);
        return read_json_text(text, [](JsonTextReader& reader) {
            std::vector<std::string> ids;
            reader.read_list([&] { ids.push_back(reader.read_string()); });
            return ids;
        });
    } catch (const std::exception&) {
        // None is not the same as an empty array: with none, load_styles takes the list's own ids
        // as already given, while an empty array makes it append every built-in.
        return std::nullopt;
    }
}

// The file's list, or none when it does not parse; fails when it cannot be read.
std::optional<std::vector<Style>> read_styles_file(const fs::path& path)
{
    // Read outside the try block, so a read failure reaches the caller and is not mistaken for a
    // list that does not parse.
    const std::string text = read_utf8_file_text(path, max_styles_bytes);
    try {
        return parse_styles_text(text);
    } catch (const std::exception&) {
        // The list stays on disk until a change saves over it; a copy outlives that.
        keep_damaged_file(path);
        return std::nullopt;
    }
}

// Runs whenever the list file is missing, even if a marker exists, so removing the list brings
// every built-in back. If saving the list throws, the marker is not written.
std::vector<Style> seed_styles(const fs::path& app_data)
{
    std::vector<Style> styles = builtin_styles();
    write_styles(app_data, styles);
    write_seeded_marker(app_data, ids_of(styles));
    return styles;
}

// The slug of the name, or the first of slug-2, slug-3, ... that no style has.
std::string free_id_for(const std::vector<Style>& styles, std::string_view name)
{
    const std::string slug = platform::slugify(name);
    if (!has_id(styles, slug))
        return slug;
    // With slug "ink" and the ids "ink" and "ink-2" taken, n = 2 fails and n = 3 gives "ink-3".
    // The list is finite, so a free number is reached.
    for (std::size_t n = 2;; ++n) {
        std::string candidate = slug + '-' + std::to_string(n);
        if (!has_id(styles, candidate))
            return candidate;
    }
}

} // namespace

std::recursive_mutex& styles_file_mutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

std::vector<Style> parse_styles_text(std::string_view text) { return from_json_text<std::vector<Style>>(text); }

Style style_from_value(const Json& value) { return from_json_value<Style>(value); }

std::string styles_file_text(const std::vector<Style>& styles)
{
    std::string out;
    write_json_pretty(out, styles);
    return out;
}

std::string serialize_style_list(const std::vector<Style>& styles) { return to_json_compact(styles); }

void write_styles(const fs::path& app_data, const std::vector<Style>& styles)
{
    std::lock_guard lock(styles_file_mutex());
    std::error_code error;
    fs::create_directories(app_data, error);
    // A folder that already exists is not an error here; only a real failure to create it stops
    // the save.
    if (error)
        throw_with_cause("cannot create " + app_data.string(), system_error_text(error));
    write_file_atomic(styles_path(app_data), styles_file_text(styles));
}

// Called in the middle of loads, which must go on without the marker. Since it is noexcept, an
// exception that got past the catch-all would end the program.
void write_seeded_marker(const fs::path& app_data, const std::vector<std::string>& ids) noexcept
{
    try {
        std::string text;
        JsonArrayText list(text, 0);
        for (const std::string& id : ids)
            list.text(id);
        list.close();
        std::error_code error;
        fs::create_directories(app_data, error);
        // Replaced, never opened in place: a FIFO or a link under its name is not written through.
        write_file_atomic(marker_path(app_data), text);
    } catch (...) {
        // The marker is a hint; without it the next load rebuilds it from the list.
    }
}

std::vector<Style> load_styles(const fs::path& app_data)
{
    std::lock_guard lock(styles_file_mutex());
    const fs::path path = styles_path(app_data);
    if (not_a_stored_file(path))
        keep_damaged_file(path); // moved aside: seeded again below
    std::error_code error;
    // Seeds only when the check itself succeeded and found nothing. If the check fails, the code
    // goes on to the read, so a list that may exist is not overwritten with the built-ins.
    if (!fs::exists(path, error) && !error)
        return seed_styles(app_data);

    // A list that does not parse is replaced by the built-ins for this load
    // only; the file stays as it is until a change saves over it.
    std::optional<std::vector<Style>> from_file = read_styles_file(path);
    std::vector<Style> styles = from_file ? std::move(*from_file) : builtin_styles();
    std::optional<std::vector<std::string>> marker = read_seeded_marker(app_data);
    // Without a marker, a built-in that is absent from the list counts as not yet given and is
    // appended below, even if the user had deleted it earlier.
    std::vector<std::string> seeded = marker ? std::move(*marker) : ids_of(styles);

    bool topped_up = false;
    const std::vector<Style> builtins = builtin_styles();
    // Only the marker's ids decide, not the list. With a marker of just "bold-easy" and an empty
    // list, "bold-easy" stays away and the other 17 are appended in shipped order.
    for (const Style& builtin : builtins) {
        if (contains(seeded, builtin.id))
            continue;
        styles.push_back(builtin);
        seeded.push_back(builtin.id);
        topped_up = true;
    }
    write_seeded_marker(app_data, seeded);
    if (topped_up)
        write_styles(app_data, styles);
    return styles;
}

std::vector<Style> upsert_style(const fs::path& app_data, Style style)
{
    std::lock_guard lock(styles_file_mutex());
    std::vector<Style> styles = load_styles(app_data);
    // Must come before the lookup below, which goes by id. The slug is taken from the name as
    // sent, before a blank one is replaced.
    if (is_blank(style.id))
        style.id = free_id_for(styles, style.name);
    if (is_blank(style.name))
        style.name = "Untitled style";
    auto it = std::find_if(styles.begin(), styles.end(), [&](const Style& s) { return s.id == style.id; });
    if (it != styles.end()) {
        it->name = std::move(style.name);
        it->prompt = std::move(style.prompt);
        it->art_mode = style.art_mode;
    } else {
        // A new style goes to the end and is stored as given, its builtin flag included.
        styles.push_back(std::move(style));
    }
    write_styles(app_data, styles);
    return styles;
}

std::vector<Style> delete_style(const fs::path& app_data, std::string_view id)
{
    std::lock_guard lock(styles_file_mutex());
    std::vector<Style> styles = load_styles(app_data);
    // An unknown id changes nothing, yet the list is still saved. The marker written during the
    // load keeps the id of a removed built-in, so the next load does not add it again.
    std::erase_if(styles, [&](const Style& s) { return s.id == id; });
    write_styles(app_data, styles);
    return styles;
}

std::vector<Style> restore_builtin_styles(const fs::path& app_data)
{
    std::lock_guard lock(styles_file_mutex());
    std::vector<Style> styles = load_styles(app_data);
    for (Style& builtin : builtin_styles()) {
        auto it = std::find_if(styles.begin(), styles.end(), [&](const Style& s) { return s.id == builtin.id; });
        // The whole entry is replaced, so edits to the name, prompt and art mode are lost but its
        // position stays. Styles whose ids are not built-in are left alone.
        if (it != styles.end())
            *it = std::move(builtin);
        else
            styles.push_back(std::move(builtin));
    }
    write_styles(app_data, styles);
    return styles;
}

} // namespace folvyn::settings
