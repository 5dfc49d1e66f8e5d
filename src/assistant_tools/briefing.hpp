#pragma once

// What the assistant's turn hands the model before its first round: the
// book overview, the system instruction built around it, and the recent
// conversation as chat entries (the conversation itself comes from
// assistant::load_session).

#include "ai/chat.hpp"
#include "assistant/records.hpp"
#include "assistant_tools/catalogue.hpp"
#include "json/json_text.hpp"
#include "model/project.hpp"
#include "settings/settings.hpp"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace folvyn::assistant_tools {

// The book in one JSON object: its settable settings, print geometry and
// warnings, the picture size the first page's prompt asks for, progress
// counts, the drawing and text sources, and one row per page. Never fails: a
// target that cannot be worked out becomes "artTargetError", unreadable
// settings become the defaults.
Json book_overview_text(
    const std::filesystem::path& projects, const std::filesystem::path& app_data, const model::Project& book);

// The whole system instruction for one message, ending with the overview as
// indented JSON. Never fails.
std::string power_paragraphs(const Json& overview, const Powers& powers, const settings::AppSettings& settings);

// The last 24 messages as chat entries: each cut to 3000 characters, blank
// ones skipped, starting with a user entry, neighbours of one kind merged.
std::vector<ai::ChatTurn> history_for_model(const std::vector<assistant::Message>& messages);

// Appends the entry as it is (no merging).
void push_chat_message(std::vector<ai::ChatTurn>& history, ai::ChatTurn entry);

} // namespace folvyn::assistant_tools
