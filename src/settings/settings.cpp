#include "settings/settings.hpp"

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/record_text_reader.hpp"
#include "base/record_text_writer.hpp"
#include "base/time.hpp"
#include "base/unicode.hpp"
#include "settings/fields.hpp"

#include <cstdio>

namespace folvyn::settings {

AppSettings default_settings() { return {}; }

fs::path settings_path(const fs::path& app_data) { return app_data / "settings.json"; }

std::recursive_mutex& settings_file_mutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

AppSettings parse_settings_text(std::string_view text)
{
    return from_json_text<AppSettings>(text);
}

std::string settings_file_text(const AppSettings& s)
{
    std::string out;
    write_json_pretty(out, s);
    return out;
}

void write_settings(const fs::path& app_data, const AppSettings& settings)
{
    std::lock_guard lock(settings_file_mutex());
    fs::create_directories(app_data);
    write_file_atomic(settings_path(app_data), settings_file_text(settings), 0600);
}

namespace {

// Whether a copy of this damaged text was already kept. Every operation reads
// the settings, so a file that stays damaged must not leave a new copy (and a
// new line on stderr) behind each time it is read.
bool damaged_copy_exists(const fs::path& path, std::string_view text)
{
    const std::string prefix = path.filename().string() + ".damaged-";
    std::error_code error;
    for (fs::directory_iterator it(path.parent_path(), error), end; !error && it != end; it.increment(error)) {
        const fs::path& candidate = it->path();
        if (!candidate.filename().string().starts_with(prefix))
            continue;
        std::error_code size_error;
        if (!it->is_regular_file(size_error) || it->file_size(size_error) != text.size() || size_error)
            continue;
        try {
            if (read_file_text(candidate, text.size()) == text)
                return true;
        } catch (const std::exception&) {
        }
    }
    return false;
}

// A file that no longer parses still holds the user's keys; keep a copy
// before anything can replace it.
void keep_damaged_file(const fs::path& path, std::string_view text)
{
    if (damaged_copy_exists(path, text))
        return;
    std::string stamp = utc_now();
    for (char& c : stamp) {
        if (c == ':')
            c = '-';
    }
    fs::path aside = path;
    aside += ".damaged-" + stamp;
    std::error_code error;
    if (fs::exists(aside, error))
        return; // already kept during this second
    fs::copy_file(path, aside, error);
    if (error) {
        std::fprintf(stderr, "settings.json could not be read and could not be kept aside: %s\n", error.message().c_str());
        return;
    }
    fs::permissions(aside, fs::perms::owner_read | fs::perms::owner_write, error);
    std::fprintf(stderr, "settings.json could not be read; using the defaults. The damaged file is kept as %s\n",
        aside.c_str());
}

bool needs_chat_app_repair(const AppSettings& s)
{
    return s.chat_app == ChatApp::dola
        || (s.chat_app == ChatApp::custom && !trim_white_space(s.chat_url).starts_with("https://"));
}

bool repair_model_name(std::string& model)
{
    if (model == "gemini-3-pro-preview" || model == "gemini-2.5-pro-preview") {
        model = "gemini-3.1-pro-preview";
        return true;
    }
    return false;
}

void try_write(const fs::path& app_data, const AppSettings& settings)
{
    try {
        write_settings(app_data, settings);
    } catch (const std::exception&) {
        // The repaired values are still used; the repair runs again at the next read.
    }
}

} // namespace

AppSettings read_settings(const fs::path& app_data)
{
    std::lock_guard lock(settings_file_mutex());
    fs::path path = settings_path(app_data);
    std::error_code error;
    if (!fs::exists(path, error) || error)
        return default_settings();
    std::string text = read_utf8_file_text(path, 16u << 20);

    AppSettings settings;
    try {
        settings = parse_settings_text(text);
    } catch (const std::exception&) {
        keep_damaged_file(path, text);
        return default_settings();
    }
    if (needs_chat_app_repair(settings)) {
        settings.chat_app = ChatApp::chat_gpt;
        try_write(app_data, settings);
    }
    bool changed = repair_model_name(settings.gemini_text_model);
    changed = repair_model_name(settings.gemini_image_model) || changed;
    if (!settings.cindral_model.empty() || !settings.cindral_tool.empty()) {
        settings.cindral_model.clear();
        settings.cindral_tool.clear();
        changed = true;
    }
    if (changed)
        try_write(app_data, settings);
    return settings;
}

} // namespace folvyn::settings
