#pragma once

// Drawing page and cover art through the image source the user chose: the
// provider APIs, the chat web app in the user's browser, or the Cindral
// relay. The flows hold no lock while they wait for a picture; storing takes
// the store's edit lock (pageart). Every request writes one AI log entry.

#include "ai/vision.hpp"
#include "app/task_context.hpp"
#include "imgops/image.hpp"
#include "jobs/records.hpp"
#include "model/cover.hpp"
#include "model/project.hpp"
#include "settings/browser_launch.hpp"
#include "settings/settings.hpp"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace folvyn::art {

// ---- The chat web app -------------------------------------------------------

// One question to the chat web app.
struct ChatRequest {
    std::string address;
    std::string prompt;
    std::vector<std::filesystem::path> attachments; // in order; empty for a plain question
    std::filesystem::path app_data;
    std::filesystem::path projects; // attachments come only from here or app_data
    settings::AppSettings settings;
    const std::atomic<bool>* stop = nullptr;
    settings::BrowserLaunch launch;
    settings::ChatApp app = settings::ChatApp::chat_gpt;
    bool expect_images = false;
};

// The browser driver that types a question into the chat app and brings back
// its answer. The returned pictures may include copies of the attachments.
using ChatAppDriver = std::function<ai::TextAndImages(const ChatRequest& request)>;

// Installs the driver (an empty function removes it). Thread-safe. The
// program installs the browser driver (chatapp) when it builds its commands;
// tests install their own.
void set_chat_app_driver(ChatAppDriver driver);

// Asks the installed driver.
ai::TextAndImages ask_chat_app(const ChatRequest& request);
// ask_chat_app with no attachments.
ai::TextAndImages run_chat_app_request(ChatRequest request);

inline constexpr std::string_view chatgpt_start_address = "https://chatgpt.com/";
inline constexpr std::string_view dola_chat_address = "https://www.dola.com/chat/";

// "ChatGPT", "Dola" or "the chat app".
std::string_view chat_app_name(settings::ChatApp app);

struct ChatAddress {
    settings::ChatApp app = settings::ChatApp::chat_gpt;
    std::string address;
    bool operator==(const ChatAddress&) const = default;
};

// The configured address (trimmed) when set, else the app's default; one
// that does not begin with "https://" gives ChatGPT at its start address.
ChatAddress chat_app_address(const settings::AppSettings& settings);

// The run of at least 16 hexadecimal digits after "/g/g-p-", or none.
std::optional<std::string> chatgpt_project_id(std::string_view address);

// chat_app_address, moved to the book's ChatGPT project page when the book
// names one (an id, optionally after "g-p-", or a project address).
ChatAddress chat_address_for_book(const settings::AppSettings& settings, std::string_view chat_project);

// The profile for the next chat drawing: the counter's value before one
// atomic increase, modulo browserProfiles held within 1..8.
settings::BrowserLaunch next_browser_launch(
    const settings::AppSettings& settings, const std::filesystem::path& app_data, std::atomic<std::uint64_t>& counter);

// ---- The relay ------------------------------------------------------------------

// "<book> · [<prefix> ]page <n>[ · <page name>]"; "page" without a number for
// a page outside the page list.
std::string cindral_page_title(const model::Project& book, std::string_view page_id, std::string_view prefix);

// "cindral/<trimmed cindralProvider>", or "cindral" when that is empty.
std::string cindral_model_label(const settings::AppSettings& settings);

// With a provider: the relay draws with it (imageSource "cindral", its
// provider, no model or tool). Without: unchanged.
settings::AppSettings settings_with_cindral_provider(
    settings::AppSettings settings, std::optional<jobs::CindralProvider> provider);

// ---- Page art ---------------------------------------------------------------------

// Draws the page through the settings' image source and stores it.
model::Project generate_page_art(const app::TaskContext& context, std::string_view id, std::string_view page_id);

// Always through the chat web app; the pictures become the page's art and,
// when there are several, its candidates.
model::Project generate_page_art_via_chat(
    const app::TaskContext& context, std::string_view id, std::string_view page_id);

// Always through the relay, with the provider when one is given.
model::Project generate_page_art_via_cindral(const app::TaskContext& context, std::string_view id,
    std::string_view page_id, std::optional<jobs::CindralProvider> provider);

// ---- Refining ---------------------------------------------------------------------

struct RefineContext {
    std::string house_style;
    model::ArtMode art_mode = model::ArtMode::line_art; // named in words, with its print rule
    std::size_t context_count = 0;
};

// The pictures in a grid of white tiles within 1536 px wide (tiles at least
// 160 px). None for an empty list.
std::optional<imgops::RgbImage> build_contact_sheet(const std::vector<imgops::RgbImage>& pictures);

// The edit instruction sent with the picture to change.
std::string refine_instruction_text(
    std::string_view instruction, std::uint32_t width, std::uint32_t height, const RefineContext& context);

// Changes the page's art by the instruction; the named context pages show
// the house style on a contact sheet sent as the second picture.
model::Project refine_page_art(const app::TaskContext& context, std::string_view id, std::string_view page_id,
    std::string_view instruction, const std::vector<std::string>& context_pages);

// ---- Cover art --------------------------------------------------------------------

// The picture at the path, flattened on white, at most 1536 px on its longer
// side, as a PNG attachment.
ai::ImageAttachment load_reference_picture(const std::filesystem::path& path);

// Draws the cover panel through the settings' image source, with the
// finished front (a back drawn to match it) and the panel's layout guide as
// references, and stores the pictures as the panel's new versions.
model::Project generate_cover_art(const app::TaskContext& context, std::string_view id, model::CoverSide side);

} // namespace folvyn::art
