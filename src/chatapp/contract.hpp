#pragma once

// What the rest of the program asks of a chat web app: one question (with
// pictures, when it has some) in, the answer's text and pictures out. The
// asking goes through a driver the program hands to the work that asks
// (app::Store::chat_app_driver, copied into every app::TaskContext); tests
// hand their own. Also the app's name and address, and the browser profile
// of the next chat drawing.

#include "ai/vision.hpp"
#include "settings/browser_launch.hpp"
#include "settings/settings.hpp"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace folvyn::chatapp {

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

// The driver that types a question into the chat app and brings back its
// answer. The returned pictures may include copies of the attachments.
using ChatAppDriver = std::function<ai::TextAndImages(const ChatRequest& request)>;

// The driver a run was handed (a TaskContext's or the Store's
// chat_app_driver, which are app::ChatAppDriver, this same type). Throws "the
// chat-app driver is not installed" when it is empty.
const ChatAppDriver& chat_app_driver(const ChatAppDriver& held);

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

// chat_app_address, moved to the book's ChatGPT project page when the book
// names one (an id, optionally after "g-p-", or a project address).
ChatAddress chat_address_for_book(const settings::AppSettings& settings, std::string_view chat_project);

// The profile for the next chat drawing: the counter's value before one
// atomic increase, modulo browserProfiles held within 1..8.
settings::BrowserLaunch next_browser_launch(
    const settings::AppSettings& settings, const std::filesystem::path& app_data, std::atomic<std::uint64_t>& counter);

} // namespace folvyn::chatapp
