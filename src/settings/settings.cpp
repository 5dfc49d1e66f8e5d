/*
 * Loads and saves the application settings as one JSON file in the app data folder. A read answers
 * damaged content with the defaults after setting it aside, then replaces stored choices that are
 * no longer accepted and tries to save the result. Repaired values are returned even when that
 * save fails.
 */
#include "settings/settings.hpp"

#include "base/error.hpp"
#include "base/files.hpp"
#include "json/record_text_reader.hpp"
#include "json/record_text_writer.hpp"
#include "base/time.hpp"
#include "base/unicode.hpp"
#include "settings/damaged_file.hpp"
#include "settings/fields.hpp"

#include <cstdio>

namespace folvyn::settings {

namespace {

constexpr std::uintmax_t max_settings_bytes = 16u << 20;

} // namespace

AppSettings default_settings() { return {}; }

fs::path settings_path(const fs::path& app_data) { return app_data / "settings.json"; }

// Recursive because read_settings still holds it when a repair reaches write_settings, which locks
// it again.
std::recursive_mutex& settings_file_mutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

AppSettings parse_settings_text(std::string_view text) { return from_json_text<AppSettings>(text); }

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
    // The file holds API keys, so its mode lets only the owner read and write it.
    write_file_atomic(settings_path(app_data), settings_file_text(settings), 0600);
}

namespace {

bool needs_chat_app_repair(const AppSettings& s)
{
    return s.chat_app == ChatApp::dola ||
        (s.chat_app == ChatApp::custom && !trim_white_space(s.chat_url).starts_with("https://"));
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
    if (not_a_stored_file(path)) {
        keep_damaged_file(path); // moved aside, so that a save can take its place
        return default_settings();
    }
    std::error_code error;
    // A path that cannot be examined also gives the defaults, with no copy kept.
    if (!fs::exists(path, error) || error)
        return default_settings();
    // A file too large or not UTF-8 is damaged like one that does not parse:
    // it is kept aside and the defaults are used, so that a save can replace it.
    const std::uintmax_t size = fs::file_size(path, error);
    if (!error && size > max_settings_bytes) {
        keep_damaged_file(path);
        return default_settings();
    }
    // Not caught here: a failed read goes to the caller as an error and does not count as damage.
    std::string text = read_file_text(path, max_settings_bytes);

    AppSettings settings;
    try {
        if (!is_valid_utf8(text))
            throw Error("stream did not contain valid UTF-8");
        settings = parse_settings_text(text);
    } catch (const std::exception&) {
        keep_damaged_file(path);
        return default_settings();
    }
    if (needs_chat_app_repair(settings)) {
        settings.chat_app = ChatApp::chat_gpt;
        // Saved before the repairs below are made, so a file that needs both kinds is written
        // twice.
        try_write(app_data, settings);
    }
    bool changed = repair_model_name(settings.gemini_text_model);
    // The call stands to the left of || so that it runs even when the text model was already
    // changed; in the other order it would be skipped.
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
