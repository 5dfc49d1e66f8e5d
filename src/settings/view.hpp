#pragma once

#include "settings/settings.hpp"

#include <filesystem>
#include <optional>
#include <string>

#include "base/json_text.hpp"

namespace folvyn::settings {

// What the settings screen sees: the settings without the API keys (only
// whether each is set and a short hint), plus readiness worked out here.
struct SettingsView {
    bool gemini_key_set = false;
    bool openai_key_set = false;
    std::string gemini_key_hint;
    std::string openai_key_hint;
    AiProvider image_provider = AiProvider::gemini;
    AiProvider vision_provider = AiProvider::gemini;
    AiProvider text_provider = AiProvider::gemini;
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
    BrowserWindowMode browser_window = BrowserWindowMode::normal;
    ImageSource image_source = ImageSource::provider;
    TextSource text_source = TextSource::provider;
    std::string claude_path;
    bool claude_ready = false;
    ChatApp chat_app = ChatApp::chat_gpt;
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

SettingsView settings_view(const AppSettings& settings, const std::filesystem::path& app_data);
std::string serialize_settings_view(const SettingsView& view);

// The keys a user changed; absent (or null) keeps the stored value.
struct SettingsPatch {
    std::optional<std::string> gemini_key;
    std::optional<std::string> openai_key;
    std::optional<AiProvider> image_provider;
    std::optional<AiProvider> vision_provider;
    std::optional<AiProvider> text_provider;
    std::optional<std::string> gemini_image_model;
    std::optional<std::string> openai_image_model;
    std::optional<std::string> gemini_text_model;
    std::optional<std::string> openai_text_model;
    std::optional<std::string> openai_image_quality;
    std::optional<bool> describe_on_import;
    std::optional<std::string> browser_path;
    std::optional<std::uint16_t> browser_port;
    std::optional<std::uint8_t> browser_profiles;
    std::optional<BrowserWindowMode> browser_window;
    std::optional<ImageSource> image_source;
    std::optional<TextSource> text_source;
    std::optional<std::string> claude_path;
    std::optional<ChatApp> chat_app;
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
AppSettings merge_settings_patch(AppSettings settings, const SettingsPatch& patch);

// Reads, merges, writes and answers the view, as one step under the
// settings file's lock.
SettingsView save_settings(const std::filesystem::path& app_data, const SettingsPatch& patch);

} // namespace folvyn::settings
