#pragma once

// The debugging channel of a browser the program started: one connected
// stream socket that the browser holds as its descriptors 3 and 4
// (Chromium's --remote-debugging-pipe). Each message is JSON text ended by
// a NUL byte. Nothing else on the machine can reach it, so no other user and
// no other program can drive the browser through it.
//
// The browser as a whole is the session "" and every tab is a flat session
// of its own (Target.attachToTarget with "flatten"), named by the
// "sessionId" its messages carry. Command ids are unique on the channel, so
// a reply is matched by its id alone (the browser leaves "sessionId" out of
// the error for a session it no longer knows).
//
// Thread-safe. A thread of its own reads the channel and hands each reply
// to the caller waiting for it; events are dropped, except the ones that
// say a session has ended (its tab was closed). When the channel ends (the
// browser exited, was killed, or end() was called) every waiting call ends
// at once, and so does every call on a session that has ended.

#include "base/fd.hpp"
#include "json/json_text.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace folvyn::chrome {

class Transport : public std::enable_shared_from_this<Transport> {
public:
    using Clock = std::chrono::steady_clock;

    // What a browser may send in one message; the call waiting for a larger
    // reply fails, and the channel goes on.
    static constexpr std::size_t max_message_bytes = 64u << 20;

    // Takes the socket (closed when the transport goes) and starts reading it.
    static std::shared_ptr<Transport> start(int socket);
    ~Transport();
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    enum class Outcome { reply, timed_out, gone, too_large };
    struct Answer {
        Outcome outcome = Outcome::gone;
        Json message; // the whole reply when outcome is reply
    };

    // Sends one command on a session and waits until its reply, the
    // deadline, or the end of the channel or the session. The send itself
    // must finish by the deadline; a message left half-written ends the
    // channel (its stream can no longer be read as messages).
    Answer call(const std::string& session, std::string_view method, Json params, Clock::time_point deadline);

    // Sends one command without waiting for its reply; false when it could
    // not be written.
    bool send(const std::string& session, std::string_view method, Json params, Clock::time_point deadline);

    // Whether the channel is open, and the session (when named) not ended.
    bool alive(const std::string& session = {}) const;

    // Ends the channel. A browser whose channel ends closes itself.
    void end() noexcept;

private:
    struct Key {};

public:
    Transport(int socket, Key);

private:
    void read_loop();
    void handle(std::string_view text);
    void fail_oversized(std::string_view head);
    bool write_message(const std::string& text, Clock::time_point deadline);

    const UniqueFd m_socket;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<std::uint64_t, std::optional<Answer>> m_waiting;
    std::set<std::string> m_ended_sessions;
    std::uint64_t m_next_id = 1;
    bool m_ended = false;
    std::mutex m_write_mutex;
};

} // namespace folvyn::chrome
