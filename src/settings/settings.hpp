#pragma once

#include "settings/enums.hpp"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace folvyn::settings {

namespace fs = std::filesystem;

// The program's whole configuration: "settings.json" in the application-data
// folder. Read afresh by every operation that needs a setting.
struct AppSettings {
    std::string gemini_key;
    std::string openai_key;
    AiProvider image_provider = AiProvider::gemini;
    AiProvider vision_provider = AiProvider::gemini;
    std::optional<AiProvider> text_provider; // none: use vision_provider
    std::string gemini_image_model = "gemini-3-pro-image-preview";
    std::string openai_image_model = "gpt-image-2";
    std::string gemini_text_model = "gemini-3.1-pro-preview";
    std::string openai_text_model = "gpt-5.1";
    std::string openai_image_quality = "high";
    bool describe_on_import = true;
    std::string browser_path;
    std::uint16_t browser_port = 9333;
    std::uint8_t browser_profiles = 1;
    BrowserWindowMode browser_window = BrowserWindowMode::normal;
    ImageSource image_source = ImageSource::provider;
    TextSource text_source = TextSource::provider;
    std::string claude_path;
    ChatApp chat_app = ChatApp::chat_gpt;
    std::string chat_url;
    std::string cindral_url;
    std::string cindral_provider = "chatgpt";
    std::string cindral_text_provider = "chatgpt";
    std::string cindral_model; // retired: always empty after a read
    std::string cindral_tool; // retired: always empty after a read
    std::string amazon_domain = "amazon.com";

    bool operator==(const AppSettings&) const = default;
};

AppSettings default_settings();

fs::path settings_path(const fs::path& app_data);

// Reads "settings.json": defaults when the file is missing; the repairs of
// old values are applied and written back. A file that exists but does not
// parse, is not UTF-8 or is larger than 16 MiB reads as the defaults too; it
// is first kept aside as "settings.json.damaged-<time stamp>" (once for each
// damaged content, settings/damaged_file.hpp) so that the next save, which
// replaces the file, cannot lose the keys it held. Fails only when the file
// cannot be read ("cannot read <path>").
AppSettings read_settings(const fs::path& app_data);

// Replaces "settings.json" whole (mode 0600: it holds the API keys).
void write_settings(const fs::path& app_data, const AppSettings& settings);

// The file's text: two-space indent, the 26 keys in file order.
std::string settings_file_text(const AppSettings& settings);

// Parses the file's text; throws the reader's error.
AppSettings parse_settings_text(std::string_view text);

// Serialises read-modify-write cycles of "settings.json" within the process.
std::recursive_mutex& settings_file_mutex();

} // namespace folvyn::settings
