#pragma once

// The three ways to a new planned book: the text model (with reference
// pictures), the chat web app (with the references attached) and a plan
// text the user brings. Each ends in finish_book_plan.

#include "planning/finish_book.hpp"
#include "bookplan/idea.hpp"
#include "settings/settings.hpp"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace folvyn::planning {

inline constexpr std::size_t max_reference_pictures = 8;
inline constexpr std::uint32_t reference_longest_side = 900;

// The picture flattened on white and shrunk to at most 900 px, as PNG; none
// when it cannot be read.
std::optional<std::vector<std::uint8_t>> load_reference_picture(const std::filesystem::path& path);

// Sends the planning prompt and up to eight reference pictures to the text
// source of the settings, logs the request with its cost, and finishes the
// reply into a new book. `stop` ends the request on every text source.
bookplan::ProjectWithWarnings generate_book_plan(const std::filesystem::path& projects,
    const std::filesystem::path& app_data, const bookplan::IdeaSpec& spec, std::optional<std::string> style_id,
    std::mutex* edit_lock = nullptr, const std::atomic<bool>* stop = nullptr);

// One question to the chat web app: the planning prompt with files attached.
struct ChatPlanQuestion {
    std::string prompt;
    std::vector<std::filesystem::path> attachments;
    settings::AppSettings settings;
};
struct ChatPlanAnswer {
    std::string text;
    std::uint64_t ms = 0;
};
// The browser driver that asks ChatGPT and reads its answer; throws its error.
using ChatPlanAsk = std::function<ChatPlanAnswer(const ChatPlanQuestion&)>;

// The reference files the chat app may attach: at most eight existing
// regular files, in order, that lie in the app's or a book's "inspiration"
// folder and look like pictures.
std::vector<std::filesystem::path> chat_reference_files(const std::filesystem::path& projects,
    const std::filesystem::path& app_data, const std::vector<std::string>& references);

// Plans through the chat app: the prompt counts exactly the attached files;
// the request is logged; an empty answer or one that holds no readable plan
// fails with ChatGPT's name.
bookplan::ProjectWithWarnings plan_book_via_chat(const std::filesystem::path& projects,
    const std::filesystem::path& app_data, const bookplan::IdeaSpec& spec, std::optional<std::string> style_id,
    const ChatPlanAsk& ask, std::mutex* edit_lock = nullptr);

} // namespace folvyn::planning
