#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

namespace folvyn::testhost {

// A deadline on reading a request's headers, so that a connection that is
// idle or sends its headers a byte at a time cannot hold one of the host's
// few serving threads. The HTTP server reports each accepted connection
// (accepted(), before the connection is handed to a thread) and each
// request whose headers it has read (headers_read(), by the peer's port);
// a connection still reading its headers when its time is up is shut down.
// One request per connection: later requests on a kept-alive connection
// would have no deadline.
class HeaderDeadline {
public:
    HeaderDeadline(std::uint16_t own_port, std::chrono::milliseconds limit);
    ~HeaderDeadline();
    HeaderDeadline(const HeaderDeadline&) = delete;
    HeaderDeadline& operator=(const HeaderDeadline&) = delete;

    // Finds the connections to own_port opened since the last call. The
    // server's accept loop does not pass its socket on, so the process's
    // open sockets are looked at.
    void accepted();
    void headers_read(std::uint16_t peer_port);

private:
    struct Pending {
        std::uint16_t peer_port;
        std::chrono::steady_clock::time_point deadline;
    };
    void watch();

    std::uint16_t m_own_port;
    std::chrono::milliseconds m_limit;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::map<int, std::uint16_t> m_known; // socket -> peer port, every connection seen
    std::map<int, Pending> m_pending; // connections still reading their headers
    bool m_stopping = false;
    std::thread m_watcher;
};

} // namespace folvyn::testhost
