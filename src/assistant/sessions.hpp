#pragma once

// A book's assistant conversations, one file each in the book folder's
// "agent/sessions", and the undo snapshots in "agent/undo". Conversation
// and message ids reach the disk only as plain names that safe_file_name
// keeps as they are, so two ids never share a file. A conversation file
// that no longer reads is copied aside ("<name>.damaged-<time>") before
// anything can replace it.

#include "assistant/records.hpp"
#include "settings/settings.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folvyn::assistant {

// book folder/agent/sessions; throws "invalid project id".
std::filesystem::path sessions_dir(const std::filesystem::path& projects, std::string_view book_id);
// sessions_dir/<id>.json; also throws "invalid conversation id" for an id
// that is not a plain name of at most 80 letters, digits, '-', '.', '_'.
std::filesystem::path session_file_path(
    const std::filesystem::path& projects, std::string_view book_id, std::string_view session_id);
// book folder/agent/undo/<message id>.json; throws "invalid project id" or
// "invalid message id".
std::filesystem::path undo_snapshot_path(
    const std::filesystem::path& projects, std::string_view book_id, std::string_view message_id);
// The file beside an undo snapshot that holds the book as the turn's own
// changes left it: book folder/agent/changed/<message id>.json.
std::filesystem::path turn_changes_path(const std::filesystem::path& snapshot);

// The conversation a text holds; throws the JSON reader's message.
Session deserialize_session(std::string_view text);
// The conversation file; none when it is missing or cannot be read as
// text. A file that is there but holds no conversation is copied aside
// and the reason is thrown.
std::optional<Session> read_session_file(const std::filesystem::path& path);

// A new conversation, not yet saved: "New chat", both times now.
Session new_session(std::string id);

// The conversation in its file, with the requested id; a new one when there
// is none or it cannot be read.
Session load_session(const std::filesystem::path& projects, std::string_view book_id, std::string_view session_id);

// Saves the whole conversation (pretty JSON, written atomically); sets
// updatedAt to now and an empty createdAt to the same.
void write_session(const std::filesystem::path& projects, std::string_view book_id, Session& session);

// The first line of the trimmed text, at most 52 characters, "…" when that
// is not the whole text; "New chat" for a blank one.
std::string session_title_from_message(std::string_view text);

// The book's conversations, newest first. Imports an older "agent/chat.json"
// first. Never fails: a refused book id or a missing folder give none.
std::vector<SessionSummary> list_sessions(const std::filesystem::path& projects, std::string_view book_id);

// Reads the conversation as load_session does, lets `change` edit it and
// saves it, under one lock with every other change of a conversation: a
// turn that ends, a rename and an undo's mark made meanwhile keep each
// other.
void update_session(const std::filesystem::path& projects, std::string_view book_id, std::string_view session_id,
    const std::function<void(Session&)>& change);

// Retitles (creating the conversation when it has no file) and lists.
std::vector<SessionSummary> rename_session(const std::filesystem::path& projects, std::string_view book_id,
    std::string_view session_id, std::string_view title);

// Deletes the conversation file and its messages' undo snapshots, then lists.
std::vector<SessionSummary> delete_session(
    const std::filesystem::path& projects, std::string_view book_id, std::string_view session_id);

// The model's context window in tokens.
std::uint64_t context_window_for_model(std::string_view model);
SessionHistory history_context_window(Session session, const settings::AppSettings& settings);

} // namespace folvyn::assistant
