/*
 * Stores a book's assistant conversations as JSON files and answers the calls that list, load,
 * change, rename and delete them. A file's name is the conversation's id; both the listing and
 * load_session take the id from there, not from the JSON inside. An edit goes through
 * update_session, which holds one mutex from load_session through the caller's change to
 * write_session, while load_session and write_session take no lock themselves. Listing first
 * brings in an older single-file chat, then reads the folder. Renaming and deleting finish with a
 * fresh listing, after the mutex is released.
 */
#include "assistant/sessions.hpp"

#include "agentloop/loop.hpp"
#include "assistant/fields.hpp"
#include "base/error.hpp"
#include "base/files.hpp"
#include "base/ids.hpp"
#include "base/time.hpp"
#include "base/unicode.hpp"
#include "fonts/fonts.hpp"
#include "json/record_text_reader.hpp"
#include "json/record_text_writer.hpp"
#include "platform/book_paths.hpp"
#include "settings/damaged_file.hpp"

#include <algorithm>
#include <mutex>
#include <system_error>

namespace folvyn::assistant::detail {

// The content of the older single-conversation file "agent/chat.json".
struct OldChat {
    std::vector<Message> messages;
};

} // namespace folvyn::assistant::detail

namespace folvyn {

template <>
struct RecordInfo<assistant::detail::OldChat> {
    static constexpr std::string_view name = "OldChat";
    static constexpr auto fields = std::tuple{field("messages", &assistant::detail::OldChat::messages)};
};

} // namespace folvyn

namespace folvyn::assistant {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view new_chat_title = "New chat";
constexpr std::size_t title_chars = 52;

// Held while a conversation file is read, changed and written back.
std::mutex session_files;

// An id becomes a file name only when the file-name rule keeps it as it is:
// a rule that rewrote it could give two conversations one file.
std::string plain_id(std::string_view id, std::string_view what)
{
    // An empty id is refused separately. It would make the file name ".json", which
    // std::filesystem reads as a stem without an extension, so the listing would skip it.
    if (id.empty() || fonts::safe_file_name(id) != id)
        throw Error("invalid " + std::string(what) + " id");
    return std::string(id);
}

fs::path agent_dir(const fs::path& projects, std::string_view book_id)
{
    return platform::project_dir(projects, book_id) / "agent";
}

// Turns "chat.json" into an ordinary conversation under a fresh id. The closing rename, done after
// a failed read too, is what stops the next listing from importing the same chat again.
void import_old_chat(const fs::path& projects, std::string_view book_id)
{
    fs::path old;
    try {
        old = agent_dir(projects, book_id) / "chat.json";
    } catch (const std::exception&) {
        // A refused book id makes agent_dir throw; returning quietly lets list_sessions give an
        // empty list instead of failing.
        return;
    }
    std::error_code code;
    if (!fs::is_regular_file(old, code))
        return;
    try {
        detail::OldChat chat = from_json_text<detail::OldChat>(read_file_text(old));
        Session session;
        session.id = uuid_v4();
        auto first_user = std::find_if(
            chat.messages.begin(), chat.messages.end(), [](const Message& m) { return m.role == "user"; });
        session.title = first_user == chat.messages.end() ? "Earlier chat" : session_title_from_message(first_user->text);
        // The conversation dates from its first message, or from now when there is none or it
        // carries no time. write_session sets updated_at to now, so an imported chat is listed by
        // its import time.
        session.created_at = chat.messages.empty() || chat.messages.front().at.empty() ? utc_now()
                                                                                         : chat.messages.front().at;
        session.messages = std::move(chat.messages);
        // Written before the old file is renamed: an interruption between the two leaves
        // "chat.json" in place to be imported again, not a chat that exists nowhere.
        write_session(projects, book_id, session);
    } catch (const std::exception&) {
        // An older file that does not read has nothing to import; keep a copy
        // of it so that nothing the user wrote is lost.
        settings::keep_damaged_file(old);
    }
    fs::rename(old, old.parent_path() / "chat.json.imported", code);
}

} // namespace

fs::path sessions_dir(const fs::path& projects, std::string_view book_id)
{
    return agent_dir(projects, book_id) / "sessions";
}

fs::path session_file_path(const fs::path& projects, std::string_view book_id, std::string_view session_id)
{
    fs::path folder = sessions_dir(projects, book_id);
    // The folder is worked out in its own statement, so a refused book id is reported before a
    // refused conversation id.
    return folder / (plain_id(session_id, "conversation") + ".json");
}

fs::path undo_snapshot_path(const fs::path& projects, std::string_view book_id, std::string_view message_id)
{
    fs::path folder = agent_dir(projects, book_id) / "undo";
    return folder / (plain_id(message_id, "message") + ".json");
}

fs::path turn_changes_path(const fs::path& snapshot)
{
    // Works on the path alone: agent/undo/m1.json goes up two levels to agent, then down to
    // agent/changed/m1.json. Pruning can therefore find the partner of a snapshot without knowing
    // the book or message id.
    return snapshot.parent_path().parent_path() / "changed" / snapshot.filename();
}

Session deserialize_session(std::string_view text)
{
    return from_json_text<Session>(text);
}

std::optional<Session> read_session_file(const fs::path& path)
{
    std::string text;
    try {
        text = read_file_text(path);
    } catch (const std::exception&) {
        // Reading and parsing fail differently: a file that gives no text counts as absent, while
        // one whose text does not parse is copied aside and thrown about below.
        return std::nullopt;
    }
    try {
        return deserialize_session(text);
    } catch (...) {
        settings::keep_damaged_file(path);
        rethrow_with_context("the conversation file " + path.filename().string() + " is damaged; a copy was kept");
    }
}

Session new_session(std::string id)
{
    Session session;
    session.id = std::move(id);
    session.title = std::string(new_chat_title);
    session.created_at = utc_now();
    session.updated_at = session.created_at;
    return session;
}

Session load_session(const fs::path& projects, std::string_view book_id, std::string_view session_id)
{
    try {
        if (std::optional<Session> session = read_session_file(session_file_path(projects, book_id, session_id))) {
            // The file name decides the id. If the JSON held another one, the next write_session
            // would save to a different file.
            session->id = std::string(session_id);
            return std::move(*session);
        }
    } catch (const std::exception&) {
        // A conversation that cannot be read starts afresh under its id.
    }
    // A refused conversation id or book id ends here too, since the path is built inside the try.
    // Such a conversation can be shown but not saved: write_session builds the same path and
    // throws.
    return new_session(std::string(session_id));
}

// Changes the caller's session as well as the disk, so its times match the file afterwards. Takes
// no lock; a read, change and write of a stored conversation belongs in update_session.
void write_session(const fs::path& projects, std::string_view book_id, Session& session)
{
    const fs::path path = session_file_path(projects, book_id, session.id);
    fs::create_directories(path.parent_path());
    session.updated_at = utc_now();
    if (session.created_at.empty())
        session.created_at = session.updated_at;
    std::string text;
    write_json_pretty(text, session);
    write_file_atomic(path, text);
}

std::string session_title_from_message(std::string_view text)
{
    const std::string_view whole = trim_white_space(text);
    const std::string_view line = whole.substr(0, whole.find('\n'));
    const std::string cut = first_characters(line, title_chars);
    // The line starts with a character that is not white space; the cut may end in some.
    const std::string_view cut_trimmed_end = trim_white_space(cut);
    if (cut_trimmed_end.empty())
        return std::string(new_chat_title);
    // The cut is a prefix of the whole text, so equal counts mean nothing was dropped. "Fix page
    // 3\nand 4" gives a cut of 10 against 16 and becomes "Fix page 3…"; a single line of 60 plain
    // letters keeps 52 and gains the "…".
    if (code_point_count(cut) >= code_point_count(whole))
        return cut;
    return std::string(cut_trimmed_end) + "…";
}

std::vector<SessionSummary> list_sessions(const fs::path& projects, std::string_view book_id)
{
    import_old_chat(projects, book_id);
    std::vector<SessionSummary> rows;
    fs::path folder;
    try {
        folder = sessions_dir(projects, book_id);
    } catch (const std::exception&) {
        return rows;
    }
    std::error_code code;
    // The error code form reports a missing folder through code, so a book without conversations
    // gives an empty list and no exception.
    fs::directory_iterator entries(folder, code);
    if (code)
        return rows;
    for (auto it = entries; it != fs::directory_iterator(); it.increment(code)) {
        if (code)
            break;
        const fs::path& path = it->path();
        // Passes over copies of damaged files, whose names end in ".damaged-" and a time.
        if (path.extension() != ".json" || path.stem().empty())
            continue;
        std::optional<Session> session;
        try {
            session = read_session_file(path);
        } catch (const std::exception&) {
            continue; // copied aside and reported by the reader
        }
        if (!session)
            continue;
        SessionSummary row;
        // Taken from the file name, so that the id in a row leads load_session back to this same
        // file.
        row.id = path.stem().string();
        row.title = trim_white_space(session->title).empty() ? std::string(new_chat_title) : session->title;
        row.updated_at = session->updated_at;
        row.messages = static_cast<std::uint32_t>(session->messages.size());
        // Searches from the newest message back for a token count that is not zero. Counts of
        // 1200, 5000 and 0 give 5000; with none, the row keeps its initial value.
        for (auto m = session->messages.rbegin(); m != session->messages.rend(); ++m) {
            if (m->context_tokens != 0) {
                row.context_tokens = m->context_tokens;
                break;
            }
        }
        rows.push_back(std::move(row));
    }
    // Times are compared as text, so newest first holds as long as the stored form sorts in time
    // order. Rows with equal times stay in the order the folder gave them.
    std::stable_sort(rows.begin(), rows.end(),
        [](const SessionSummary& a, const SessionSummary& b) { return a.updated_at > b.updated_at; });
    return rows;
}

void update_session(const fs::path& projects, std::string_view book_id, std::string_view session_id,
    const std::function<void(Session&)>& change)
{
    std::lock_guard lock(session_files);
    Session session = load_session(projects, book_id, session_id);
    // Runs with the mutex held, so the callback must not call update_session, rename_session or
    // delete_session. If it throws, nothing is written and the file stays as it was.
    change(session);
    write_session(projects, book_id, session);
}

std::vector<SessionSummary> rename_session(
    const fs::path& projects, std::string_view book_id, std::string_view session_id, std::string_view title)
{
    // A typed title is cut like a first message: one line, at most 52 characters before the "…",
    // and "New chat" when blank.
    update_session(projects, book_id, session_id,
        [&](Session& session) { session.title = session_title_from_message(title); });
    return list_sessions(projects, book_id);
}

std::vector<SessionSummary> delete_session(
    const fs::path& projects, std::string_view book_id, std::string_view session_id)
{
    std::unique_lock lock(session_files);
    // Loaded before the file is removed, because the message ids in it name the snapshots to
    // delete. A damaged or missing conversation loads without messages, so then just the
    // conversation file goes.
    const Session session = load_session(projects, book_id, session_id);
    for (const Message& message : session.messages) {
        // The try stands inside the loop so that one refused message id does not keep the other
        // messages' files from being removed.
        try {
            std::error_code ignored;
            const fs::path snapshot = undo_snapshot_path(projects, book_id, message.id);
            fs::remove(snapshot, ignored);
            fs::remove(turn_changes_path(snapshot), ignored);
        } catch (const std::exception&) {
            // A snapshot that stays only takes room; the conversation is gone either way.
        }
    }
    std::error_code ignored;
    // Outside the try: a refused conversation or book id throws here, while a file that is already
    // gone is no error.
    fs::remove(session_file_path(projects, book_id, session_id), ignored);
    lock.unlock();
    return list_sessions(projects, book_id);
}

std::uint64_t context_window_for_model(std::string_view model)
{
    const std::string name = to_lower_full(model);
    const auto has = [&](std::string_view part) { return name.find(part) != std::string::npos; };
    if (has("gemini-3") || has("gemini-2") || has("gemini-1.5"))
        return 1'048'576;
    if (has("gpt-4.1"))
        return 1'047'576;
    // These names must stand at the start, since a search anywhere would find "o3" in a name like
    // "demo3". "gpt-5-mini" gives 400,000; a name that matches no test, such as "gpt-4o", gets
    // 128,000.
    if (name.starts_with("gpt-5") || name.starts_with("o3") || name.starts_with("o4"))
        return 400'000;
    return 128'000;
}

// Takes the session by value so its texts and messages can be moved out. The model and its window
// come from the present settings, not from whatever model wrote the messages.
SessionHistory history_context_window(Session session, const settings::AppSettings& settings)
{
    SessionHistory history;
    history.id = std::move(session.id);
    history.title = std::move(session.title);
    history.created_at = std::move(session.created_at);
    history.updated_at = std::move(session.updated_at);
    history.messages = std::move(session.messages);
    history.model = agentloop::text_model_name(settings);
    history.context_window = context_window_for_model(history.model);
    return history;
}

} // namespace folvyn::assistant
