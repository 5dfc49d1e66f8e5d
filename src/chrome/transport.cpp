/*
 * Carries JSON messages, each ended by a zero byte, over one socket shared by many callers. A
 * caller registers a slot under a fresh id, writes its command and sleeps; a detached reader
 * thread splits the incoming stream, fills the slot with that id and wakes the waiters. One mutex
 * guards ids, slots, ended sessions and the ended flag, while a second keeps outgoing messages
 * whole. When the stream ends or a write fails, the channel is over for good and calls still
 * without an answer return as gone.
 */
#include "chrome/transport.hpp"

#include "base/error.hpp"
#include "json/json_parse.hpp"

#include <cerrno>
#include <charconv>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace folvyn::chrome {

namespace {

// The size of one read, 65536 bytes. It sets no limit on messages: one may span several reads, and
// one read may hold several.
constexpr std::size_t read_chunk = 64u << 10;

// The id of a reply: a non-negative whole number ("1" and 1.0 are not ids).
std::optional<std::uint64_t> reply_id(const Json& message)
{
    if (!message.is_object())
        return std::nullopt;
    auto id = message.find("id");
    if (id == message.end() || !id->is_number_unsigned())
        return std::nullopt;
    return id->get<std::uint64_t>();
}

// The session a detach event names, when the message is one: the tab's
// session was detached (its tab closed or crashed away) and will never answer.
std::optional<std::string> ended_session(const Json& message)
{
    auto method = message.find("method");
    if (method == message.end() || !method->is_string())
        return std::nullopt;
    const auto& name = method->get_ref<const std::string&>();
    // The two events carry the session id in different places: this one in its params,
    // Inspector.detached at the top level of the message.
    if (name == "Target.detachedFromTarget") {
        auto params = message.find("params");
        if (params != message.end() && params->is_object()) {
            auto session = params->find("sessionId");
            if (session != params->end() && session->is_string())
                return session->get<std::string>();
        }
    } else if (name == "Inspector.detached") {
        auto session = message.find("sessionId");
        if (session != message.end() && session->is_string())
            return session->get<std::string>();
    }
    return std::nullopt;
}

} // namespace

std::shared_ptr<Transport> Transport::start(int socket)
{
    // The reader needs a shared pointer to hold, so the object is created here and the thread
    // started only once it is complete.
    auto transport = std::make_shared<Transport>(socket, Key{});
    // The reader keeps the transport alive until the channel ends.
    std::thread([transport] { transport->read_loop(); }).detach();
    return transport;
}

Transport::Transport(int socket, Key)
    : m_socket(socket)
{
}

Transport::~Transport() = default;

void Transport::end() noexcept
{
    // The reader sees the end of the stream and wakes everyone.
    ::shutdown(m_socket.get(), SHUT_RDWR);
    std::lock_guard lock(m_mutex);
    m_ended = true;
    m_changed.notify_all();
}

bool Transport::alive(const std::string& session) const
{
    std::lock_guard lock(m_mutex);
    // The empty id stands for the browser itself, which lasts as long as the channel.
    return !m_ended && (session.empty() || !m_ended_sessions.contains(session));
}

void Transport::read_loop()
{
    // Holds the message still incomplete. If a read brings "ab", a zero byte and "cd", "ab" is
    // handled at once and "cd" waits here for its own zero byte.
    std::string pending;
    bool oversized = false;
    std::string buffer(read_chunk, '\0');
    for (;;) {
        ssize_t got = ::read(m_socket.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        // Zero is the end of the stream and a negative value a read error; both end the channel.
        if (got <= 0)
            break;
        std::string_view chunk(buffer.data(), static_cast<std::size_t>(got));
        while (!chunk.empty()) {
            auto end = chunk.find('\0');
            std::string_view piece = chunk.substr(0, end);
            if (!oversized) {
                pending.append(piece);
                // Past the bound the waiting call is failed from the beginning of the message,
                // then the rest is discarded up to the next zero byte, so the following message is
                // read normally.
                if (pending.size() > max_message_bytes) {
                    fail_oversized(pending);
                    oversized = true;
                    pending.clear();
                    pending.shrink_to_fit();
                }
            }
            if (end == std::string_view::npos)
                break;
            if (!oversized)
                handle(pending);
            oversized = false;
            pending.clear();
            chunk.remove_prefix(end + 1);
        }
    }
    // Waiters check the flag under this mutex, so setting it under the lock keeps them from
    // missing the wake-up.
    std::lock_guard lock(m_mutex);
    m_ended = true;
    m_changed.notify_all();
}

void Transport::handle(std::string_view text)
{
    Json message;
    try {
        // Parsing happens before the lock is taken, so a large reply does not hold up other
        // callers. Text that cannot be parsed is dropped.
        message = parse_json_value(text);
    } catch (const Error&) {
        return;
    }
    std::lock_guard lock(m_mutex);
    if (auto id = reply_id(message)) {
        auto waiting = m_waiting.find(*id);
        // A reply whose call has timed out finds no slot and is dropped, as is the reply to a
        // plain send. A filled slot keeps its first answer.
        if (waiting != m_waiting.end() && !waiting->second) {
            waiting->second = Answer{Outcome::reply, std::move(message)};
            m_changed.notify_all();
        }
        return;
    }
    if (auto session = ended_session(message)) {
        // The id stays in the set, so later commands on that session are refused before anything
        // is written.
        m_ended_sessions.insert(*session);
        m_changed.notify_all();
    }
}

// A reply too large to keep: the browser writes the id first, so the call
// it answers can be told at once instead of waiting out its limit.
void Transport::fail_oversized(std::string_view head)
{
    constexpr std::string_view prefix = R"({"id":)";
    if (!head.starts_with(prefix))
        return;
    head.remove_prefix(prefix.size());
    std::uint64_t id = 0;
    // Reading stops at the first character that is not a digit: "17," gives 17. A 64-bit number
    // has at most 20 digits, so 24 characters are enough.
    auto [end, error] = std::from_chars(head.data(), head.data() + std::min<std::size_t>(head.size(), 24), id);
    if (error != std::errc())
        return;
    std::lock_guard lock(m_mutex);
    auto waiting = m_waiting.find(id);
    if (waiting != m_waiting.end() && !waiting->second) {
        waiting->second = Answer{Outcome::too_large, {}};
        m_changed.notify_all();
    }
}

bool Transport::write_message(const std::string& text, Clock::time_point deadline)
{
    // Held for the whole message, so that two threads' messages cannot mix. A failure calls end,
    // which takes m_mutex, so callers must not hold m_mutex here.
    std::lock_guard lock(m_write_mutex);
    std::size_t written = 0;
    while (written < text.size()) {
        // A closed peer gives an error instead of a SIGPIPE signal, and a full socket returns at
        // once so that the wait below can respect the deadline.
        ssize_t sent = ::send(m_socket.get(), text.data() + written, text.size() - written, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            written += static_cast<std::size_t>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            pollfd ready{m_socket.get(), POLLOUT, 0};
            // Waits in steps of at most a second: with 2500 ms left, up to 1000, 1000 and 500. A
            // step that runs out leads to another send attempt, and the time left is computed
            // afresh.
            if (left > 0 && ::poll(&ready, 1, static_cast<int>(std::min<long long>(left, 1000))) >= 0)
                continue;
        }
        // Failed or out of time. Part of a message may be on its way, and
        // the browser would read what follows as its continuation.
        end();
        return false;
    }
    return true;
}

bool Transport::send(const std::string& session, std::string_view method, Json params, Clock::time_point deadline)
{
    std::uint64_t id = 0;
    {
        std::lock_guard lock(m_mutex);
        if (m_ended || (!session.empty() && m_ended_sessions.contains(session)))
            return false;
        // The id gets no slot, so handle drops the browser's reply.
        id = m_next_id++;
    }
    Json message = {{"id", id}, {"method", std::string(method)}, {"params", std::move(params)}};
    if (!session.empty())
        message["sessionId"] = session;
    // JSON text escapes control characters, so the zero byte added here is the only one in the
    // message.
    return write_message(message.dump(-1, ' ', false, Json::error_handler_t::replace) + '\0', deadline);
}

Transport::Answer Transport::call(
    const std::string& session, std::string_view method, Json params, Clock::time_point deadline)
{
    std::uint64_t id = 0;
    {
        std::lock_guard lock(m_mutex);
        if (m_ended || (!session.empty() && m_ended_sessions.contains(session)))
            return {Outcome::gone, {}};
        id = m_next_id++;
        // The slot must exist before the command is written, because the reply may arrive before
        // this thread starts to wait.
        m_waiting.emplace(id, std::nullopt);
    }
    Json message = {{"id", id}, {"method", std::string(method)}, {"params", std::move(params)}};
    if (!session.empty())
        message["sessionId"] = session;
    bool sent = write_message(message.dump(-1, ' ', false, Json::error_handler_t::replace) + '\0', deadline);

    std::unique_lock lock(m_mutex);
    auto& slot = m_waiting.at(id);
    if (sent) {
        // Every answer wakes all waiters, so each checks its own slot, the channel and its session
        // again before going on.
        m_changed.wait_until(lock, deadline, [&] {
            return slot.has_value() || m_ended || (!session.empty() && m_ended_sessions.contains(session));
        });
    }
    Answer answer;
    // An answer that has arrived counts even if the channel or session ended meanwhile; a failed
    // write without one is gone, not timed out.
    if (slot)
        answer = std::move(*slot);
    else if (m_ended || (!session.empty() && m_ended_sessions.contains(session)) || !sent)
        answer.outcome = Outcome::gone;
    else
        answer.outcome = Outcome::timed_out;
    // From here on a late reply to this id finds nothing to fill.
    m_waiting.erase(id);
    return answer;
}

} // namespace folvyn::chrome
