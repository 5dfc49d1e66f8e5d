/*
 * Turns stored settings into what the settings screen shows, and applies the changes it sends
 * back. save_settings joins the two: under the settings lock it reads, merges, writes and then
 * builds the view from the merged values. The merge works on its own copy and throws before
 * anything is written, so a refused patch leaves the file as it was. Unusable values are replaced
 * by a default, brought into range, ignored or refused with an error, depending on the field.
 */
#include "settingsview/view.hpp"

#include "amazon/store_host.hpp"
#include "base/error.hpp"
#include "json/record_text_writer.hpp"
#include "json/record_value_reader.hpp"
#include "base/unicode.hpp"
#include "chrome/find_browser.hpp"
#include "claudecode/find_cli.hpp"
#include "net/http.hpp"
#include "settingsview/fields.hpp"

#include <algorithm>

namespace folvyn::settingsview {

using settings::AiProvider;
using settings::AppSettings;
using settings::ImageSource;
using settings::read_settings;
using settings::settings_file_mutex;
using settings::settings_path;
using settings::TextSource;
using settings::write_settings;

namespace {

// Text of white space alone counts as not set.
bool is_set(std::string_view text) { return !trim_white_space(text).empty(); }

// Every provider other than gemini gets the OpenAI key, so a further provider would need its own
// branch. The reference points into the settings passed in and must not outlive them.
const std::string& provider_key(const AppSettings& s, AiProvider provider)
{
    return provider == AiProvider::gemini ? s.gemini_key : s.openai_key;
}

// The relay must be on this machine: "http" with a loopback host; port and path are free.
bool is_loopback_relay_url(std::string_view text)
{
    const std::optional<net::UrlOrigin> origin = net::url_origin(text);
    if (!origin || origin->scheme != "http")
        return false;
    const std::string& host = origin->host;
    return host == "localhost" || host == "127.0.0.1" || host == "[::1]" || host == "::1";
}

} // namespace

std::string key_hint(std::string_view key)
{
    std::string_view k = trim_white_space(key);
    // Also protects the subtraction below, which would wrap around for a shorter key because sizes
    // are unsigned.
    if (k.size() < 4)
        return {};
    std::string tail(k.substr(k.size() - 4));
    // A key that ends in non-ASCII text could split a character; show only whole ones.
    return "\u2026" + to_valid_utf8(tail);
}

SettingsView settings_view(const AppSettings& s, const std::filesystem::path& app_data)
{
    SettingsView v;
    v.gemini_key_set = is_set(s.gemini_key);
    v.openai_key_set = is_set(s.openai_key);
    v.gemini_key_hint = key_hint(s.gemini_key);
    v.openai_key_hint = key_hint(s.openai_key);
    v.image_provider = s.image_provider;
    v.vision_provider = s.vision_provider;
    // Settled before the readiness checks, because text_ready below looks up the key of this
    // resolved provider.
    v.text_provider = s.text_provider.value_or(s.vision_provider);
    v.gemini_image_model = s.gemini_image_model;
    v.openai_image_model = s.openai_image_model;
    v.gemini_text_model = s.gemini_text_model;
    v.openai_text_model = s.openai_text_model;
    v.openai_image_quality = s.openai_image_quality;
    v.describe_on_import = s.describe_on_import;
    bool claude_ready = false;
    try {
        // Only success or failure matters here; the result is dropped. The lookup runs whatever
        // the text source is, since the view reports claude_ready in any case.
        claudecode::find_claude_cli(s.claude_path);
        claude_ready = true;
    } catch (const std::exception&) {
        // Not found: the view shows the command-line tool as not ready.
    }
    switch (s.image_source) {
    case ImageSource::provider:
        // Ready means that the chosen provider has a key, not that the key works. With openai
        // chosen and only a Gemini key stored, this is false.
        v.image_ready = is_set(provider_key(s, s.image_provider));
        break;
    case ImageSource::chat_app:
        v.image_ready = true;
        break;
    case ImageSource::cindral:
        v.image_ready = is_set(s.cindral_provider);
        break;
    }
    // Vision has no source setting, so it depends on a provider key even when images and text come
    // from elsewhere.
    v.vision_ready = is_set(provider_key(s, s.vision_provider));
    switch (s.text_source) {
    case TextSource::provider:
        v.text_ready = is_set(provider_key(s, v.text_provider));
        break;
    case TextSource::claude_code:
        v.text_ready = claude_ready;
        break;
    case TextSource::cindral:
        // These are the two names the merge accepts; any other stored value shows as not ready.
        v.text_ready = s.cindral_text_provider == "gemini" || s.cindral_text_provider == "chatgpt";
        break;
    }
    v.path = settings_path(app_data).string();
    v.browser_path = s.browser_path;
    v.browser_port = s.browser_port;
    // Limits only what is shown: a stored 0 appears as 1 and a stored 20 as 8, while the stored
    // settings stay unchanged.
    v.browser_profiles = std::clamp<std::uint8_t>(s.browser_profiles, 1, 8);
    v.browser_window = s.browser_window;
    v.image_source = s.image_source;
    v.text_source = s.text_source;
    v.claude_path = s.claude_path;
    v.claude_ready = claude_ready;
    v.chat_app = s.chat_app;
    v.chat_url = s.chat_url;
    v.cindral_url = s.cindral_url;
    v.cindral_provider = s.cindral_provider;
    v.cindral_text_provider = s.cindral_text_provider;
    v.cindral_model = s.cindral_model;
    v.cindral_tool = s.cindral_tool;
    v.amazon_domain = s.amazon_domain;
    try {
        v.browser_resolved = chrome::find_browser_executable(s.browser_path).string();
    } catch (const std::exception&) {
        // Not found: the view shows no resolved browser.
    }
    return v;
}

std::string serialize_settings_view(const SettingsView& v) { return to_json_compact(v); }

SettingsPatch deserialize_settings_patch(const Json& value)
{
    // null keeps the stored value, like an absent key.
    return from_json_value<SettingsPatch>(value);
}

std::string apply_text_patch(std::string_view patched, std::string_view default_text)
{
    // With the default "gpt-5.1", a patch of "  " gives "gpt-5.1" and " my-model " gives
    // "my-model".
    std::string_view t = trim_white_space(patched);
    return std::string(t.empty() ? default_text : t);
}

AppSettings merge_settings_patch(AppSettings s, const SettingsPatch& p)
{
    // Supplies the fallback values from the member initialisers of AppSettings, so a changed
    // default there takes effect here too.
    const AppSettings defaults;
    // Keys have no default to fall back on, so a blank text clears the stored key.
    if (p.gemini_key)
        s.gemini_key = trimmed(*p.gemini_key);
    if (p.openai_key)
        s.openai_key = trimmed(*p.openai_key);
    if (p.image_provider)
        s.image_provider = *p.image_provider;
    if (p.vision_provider)
        s.vision_provider = *p.vision_provider;
    if (p.text_provider)
        s.text_provider = *p.text_provider;
    if (p.gemini_image_model)
        s.gemini_image_model = apply_text_patch(*p.gemini_image_model, defaults.gemini_image_model);
    if (p.openai_image_model)
        s.openai_image_model = apply_text_patch(*p.openai_image_model, defaults.openai_image_model);
    if (p.gemini_text_model)
        s.gemini_text_model = apply_text_patch(*p.gemini_text_model, defaults.gemini_text_model);
    if (p.openai_text_model)
        s.openai_text_model = apply_text_patch(*p.openai_text_model, defaults.openai_text_model);
    if (p.openai_image_quality) {
        const std::string& q = *p.openai_image_quality;
        // Compared exactly, without trimming or case folding: "Low" is not recognised and becomes
        // the default "high".
        s.openai_image_quality = (q == "low" || q == "medium" || q == "high") ? q : defaults.openai_image_quality;
    }
    if (p.describe_on_import)
        s.describe_on_import = *p.describe_on_import;
    if (p.browser_path)
        s.browser_path = trimmed(*p.browser_path);
    // 1024 is kept, while 1023 becomes the default 9333 and not the nearest allowed port.
    if (p.browser_port)
        s.browser_port = *p.browser_port >= 1024 ? *p.browser_port : defaults.browser_port;
    if (p.browser_profiles)
        s.browser_profiles = std::clamp<std::uint8_t>(*p.browser_profiles, 1, 8);
    if (p.browser_window)
        s.browser_window = *p.browser_window;
    if (p.image_source)
        s.image_source = *p.image_source;
    if (p.text_source)
        s.text_source = *p.text_source;
    if (p.claude_path)
        s.claude_path = trimmed(*p.claude_path);
    if (p.chat_app)
        s.chat_app = *p.chat_app;
    if (p.chat_url) {
        std::string url = trimmed(*p.chat_url);
        if (url.empty() || url.starts_with("https://"))
            s.chat_url = url;
    }
    if (p.cindral_url) {
        std::string url = trimmed(*p.cindral_url);
        while (!url.empty() && url.back() == '/')
            url.pop_back();
        if (url.empty() || is_loopback_relay_url(url))
            s.cindral_url = url;
    }
    if (p.cindral_provider)
        s.cindral_provider = apply_text_patch(*p.cindral_provider, defaults.cindral_provider);
    // The refusal is only noted here and thrown after the remaining fields, so an error raised
    // while handling the store domain would come first.
    bool refused_text_provider = false;
    if (p.cindral_text_provider) {
        std::string provider = trimmed(*p.cindral_text_provider);
        if (provider == "gemini" || provider == "chatgpt")
            s.cindral_text_provider = provider;
        else
            refused_text_provider = true;
    }
    if (p.cindral_model)
        s.cindral_model = trimmed(*p.cindral_model);
    if (p.cindral_tool)
        s.cindral_tool = trimmed(*p.cindral_tool);
    if (p.amazon_domain) {
        std::string host = amazon::amazon_store_host(*p.amazon_domain);
        s.amazon_domain = host.substr(4); // without "www."
    }
    if (refused_text_provider)
        throw Error("Choose ChatGPT or Gemini for Cindral text");
    return s;
}

SettingsView save_settings(const std::filesystem::path& app_data, const SettingsPatch& patch)
{
    // Held from the read to the write; otherwise a second save in between could be overwritten
    // with older values.
    std::lock_guard lock(settings_file_mutex());
    AppSettings merged = merge_settings_patch(read_settings(app_data), patch);
    write_settings(app_data, merged);
    return settings_view(merged, app_data);
}

} // namespace folvyn::settingsview
