#pragma once

#include "settings/settings.hpp"

#include <filesystem>
#include <optional>
#include <string>

#include "json/json_text.hpp"

namespace folvyn::settingsview {

// What the settings screen sees: the settings without the API keys (only
// whether each is set and a short hint), plus readiness worked out here.
struct SettingsView {
    bool gemini_key_set = false;
    bool openai_key_set = false;
    std::string gemini_key_hint;
    std::string openai_key_hint;
    settings::AiProvider image_provider = settings::AiProvider::gemini;
    settings::AiProvider vision_provider = settings::AiProvider::gemini;
    settings::AiProvider text_provider = settings::AiProvider::gemini;
    std::string gemini_image_model;
    std::string openai_image_model;
    std::string gemini_text_model;
    std::string openai_text_model;
    std::string openai_image_quality;
    bool describe_on_import = true;
    bool image_ready = false;
    bool vision_ready = false;
    bool text_ready = false;
    std::string path;
    std::string browser_path;
    std::uint16_t browser_port = 0;
    std::uint8_t browser_profiles = 1;
    settings::BrowserWindowMode browser_window = settings::BrowserWindowMode::normal;
    settings::ImageSource image_source = settings::ImageSource::provider;
    settings::TextSource text_source = settings::TextSource::provider;
    std::string claude_path;
    bool claude_ready = false;
    settings::ChatApp chat_app = settings::ChatApp::chat_gpt;
    std::string chat_url;
    std::string cindral_url;
    std::string cindral_provider;
    std::string cindral_text_provider;
    std::string cindral_model;
    std::string cindral_tool;
    std::string amazon_domain;
    std::string browser_resolved;
    bool operator==(const SettingsView&) const = default;
};

// "…" and the last four bytes of the trimmed key; empty below four bytes.
std::string key_hint(std::string_view key);

SettingsView settings_view(const settings::AppSettings& settings, const std::filesystem::path& app_data);
std::string serialize_settings_view(const SettingsView& view);

// The keys a user changed; absent (or null) keeps the stored value.
struct SettingsPatch {
    std::optional<std::string> gemini_key;
    std::optional<std::string> openai_key;
    std::optional<settings::AiProvider> image_provider;
    std::optional<settings::AiProvider> vision_provider;
    std::optional<settings::AiProvider> text_provider;
    std::optional<std::string> gemini_image_model;
    std::optional<std::string> openai_image_model;
    std::optional<std::string> gemini_text_model;
    std::optional<std::string> openai_text_model;
    std::optional<std::string> openai_image_quality;
    std::optional<bool> describe_on_import;
    std::optional<std::string> browser_path;
    std::optional<std::uint16_t> browser_port;
    std::optional<std::uint8_t> browser_profiles;
    std::optional<settings::BrowserWindowMode> browser_window;
    std::optional<settings::ImageSource> image_source;
    std::optional<settings::TextSource> text_source;
    std::optional<std::string> claude_path;
    std::optional<settings::ChatApp> chat_app;
    std::optional<std::string> chat_url;
    std::optional<std::string> cindral_url;
    std::optional<std::string> cindral_provider;
    std::optional<std::string> cindral_text_provider;
    std::optional<std::string> cindral_model;
    std::optional<std::string> cindral_tool;
    std::optional<std::string> amazon_domain;
};

// Reads the "patch" argument; throws Error with the reader's message.
SettingsPatch deserialize_settings_patch(const Json& value);

// The patched text trimmed, or the default when nothing is left.
std::string apply_text_patch(std::string_view patched, std::string_view default_text);

// Merges a patch into stored settings. Throws Error("Choose ChatGPT or Gemini
// for Cindral text") when the relay's text provider is not one of the two.
settings::AppSettings merge_settings_patch(settings::AppSettings settings, const SettingsPatch& patch);

// Reads, merges, writes and answers the view, as one step under the
// settings file's lock.
SettingsView save_settings(const std::filesystem::path& app_data, const SettingsPatch& patch);

} // namespace folvyn::settingsview
