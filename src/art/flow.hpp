#pragma once

// Steps the drawing flows share: failures before a request answer their own
// message alone, the price table falls back to the built-in one, and every
// request is logged once.

#include "app/task_context.hpp"
#include "base/own_message.hpp"
#include "settings/ai_log.hpp"
#include "settings/prices.hpp"
#include "settings/settings.hpp"
#include "base/error.hpp"
#include "model/project.hpp"

#include <atomic>
#include <cstdint>

#include <filesystem>
#include <span>
#include <string_view>
#include <string>
#include <utility>
#include <vector>

namespace folvyn::art::detail {

// The steps' errors leave as their outermost message alone.
using folvyn::own_message_only;

settings::Prices prices_or_default(const std::filesystem::path& app_data);

// Logs the failure of the request in flight (call in a catch block) and
// throws its text: the whole chain, or its outermost message alone.
enum class ErrorText { chain, own };
[[noreturn]] void log_and_rethrow(
    const std::filesystem::path& app_data, const settings::AiLogEntry& entry, ErrorText form);

// Logs a reply without a usable picture and throws the message.
[[noreturn]] void log_and_fail(
    const std::filesystem::path& app_data, const settings::AiLogEntry& entry, const std::string& message);

// Records on the entry what the image provider is asked for: the size sent
// and, for OpenAI, the quality sent.
void record_picture_ask(settings::AiLogEntry& entry, const settings::AppSettings& settings, std::uint32_t width,
    std::uint32_t height);

// The entry, a success, priced by the rule the log's listing and totals use,
// so the stored figure is the one shown while the prices stay as they are.
void price_logged_call(settings::AiLogEntry& entry, const settings::Prices& prices);

// A paid picture that arrived: it becomes the page's art, unless the job was
// stopped meanwhile; then it is kept among the page's earlier drawings, the
// page keeps its drawing, and the job ends with a sentence saying so.
model::Project store_unless_stopped(const app::TaskContext& context, std::string_view id, std::string_view page_id,
    std::span<const std::uint8_t> picture, const std::string& how);

// The model of the provider's image requests.
std::string image_model(const settings::AppSettings& settings);

// The sizes of the pictures added up.
std::uint64_t total_bytes(const std::vector<std::vector<std::uint8_t>>& pictures);

// The counter of the context, or a counter of the run when it has none.
std::atomic<std::uint64_t>& profile_counter(const app::TaskContext& context);

} // namespace folvyn::art::detail
