#include "settings/settings.hpp"

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/json_object.hpp"
#include "base/time.hpp"
#include "base/unicode.hpp"
#include "settings/field_source.hpp"

#include <array>
#include <cstdio>

namespace folvyn::settings {

namespace {

constexpr std::array<std::string_view, 26> settings_keys {"geminiKey", "openaiKey", "imageProvider", "visionProvider",
    "textProvider", "geminiImageModel", "openaiImageModel", "geminiTextModel", "openaiTextModel", "openaiImageQuality",
    "describeOnImport", "browserPath", "browserPort", "browserWindow", "browserProfiles", "imageSource", "textSource",
    "claudePath", "chatApp", "chatUrl", "cindralUrl", "cindralProvider", "cindralTextProvider", "cindralModel",
    "cindralTool", "amazonDomain"};

} // namespace

AppSettings default_settings() { return {}; }

fs::path settings_path(const fs::path& app_data) { return app_data / "settings.json"; }

std::recursive_mutex& settings_file_mutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

AppSettings parse_settings_text(std::string_view text)
{
    return read_json_text(text, [](JsonTextReader& reader) {
        AppSettings s;
        read_text_record(reader, "struct AppSettings", settings_keys, [&](std::size_t i, TextFieldSource& f) {
            switch (i) {
            case 0: s.gemini_key = f.text(); break;
            case 1: s.openai_key = f.text(); break;
            case 2: s.image_provider = read_enum<AiProvider>(f); break;
            case 3: s.vision_provider = read_enum<AiProvider>(f); break;
            case 4: s.text_provider = f.null() ? std::nullopt : std::optional(read_enum<AiProvider>(f)); break;
            case 5: s.gemini_image_model = f.text(); break;
            case 6: s.openai_image_model = f.text(); break;
            case 7: s.gemini_text_model = f.text(); break;
            case 8: s.openai_text_model = f.text(); break;
            case 9: s.openai_image_quality = f.text(); break;
            case 10: s.describe_on_import = f.boolean(); break;
            case 11: s.browser_path = f.text(); break;
            case 12: s.browser_port = static_cast<std::uint16_t>(f.unsigned_within(65535, "u16")); break;
            case 13: s.browser_window = read_enum<BrowserWindowMode>(f); break;
            case 14: s.browser_profiles = static_cast<std::uint8_t>(f.unsigned_within(255, "u8")); break;
            case 15: s.image_source = read_enum<ImageSource>(f); break;
            case 16: s.text_source = read_enum<TextSource>(f); break;
            case 17: s.claude_path = f.text(); break;
            case 18: s.chat_app = read_enum<ChatApp>(f); break;
            case 19: s.chat_url = f.text(); break;
            case 20: s.cindral_url = f.text(); break;
            case 21: s.cindral_provider = f.text(); break;
            case 22: s.cindral_text_provider = f.text(); break;
            case 23: s.cindral_model = f.text(); break;
            case 24: s.cindral_tool = f.text(); break;
            case 25: s.amazon_domain = f.text(); break;
            }
        });
        return s;
    });
}

std::string settings_file_text(const AppSettings& s)
{
    std::string out;
    JsonObjectText o(out, 0);
    o.text("geminiKey", s.gemini_key)
        .text("openaiKey", s.openai_key)
        .text("imageProvider", to_text(s.image_provider))
        .text("visionProvider", to_text(s.vision_provider));
    if (s.text_provider)
        o.text("textProvider", to_text(*s.text_provider));
    else
        o.null("textProvider");
    o.text("geminiImageModel", s.gemini_image_model)
        .text("openaiImageModel", s.openai_image_model)
        .text("geminiTextModel", s.gemini_text_model)
        .text("openaiTextModel", s.openai_text_model)
        .text("openaiImageQuality", s.openai_image_quality)
        .boolean("describeOnImport", s.describe_on_import)
        .text("browserPath", s.browser_path)
        .number("browserPort", s.browser_port)
        .text("browserWindow", to_text(s.browser_window))
        .number("browserProfiles", s.browser_profiles)
        .text("imageSource", to_text(s.image_source))
        .text("textSource", to_text(s.text_source))
        .text("claudePath", s.claude_path)
        .text("chatApp", to_text(s.chat_app))
        .text("chatUrl", s.chat_url)
        .text("cindralUrl", s.cindral_url)
        .text("cindralProvider", s.cindral_provider)
        .text("cindralTextProvider", s.cindral_text_provider)
        .text("cindralModel", s.cindral_model)
        .text("cindralTool", s.cindral_tool)
        .text("amazonDomain", s.amazon_domain)
        .close();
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
