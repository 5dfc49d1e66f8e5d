/*
 * Shuts down connections whose request headers do not arrive in time. accepted() scans the
 * process's descriptors and gives each new connection a deadline, headers_read() takes it away
 * again, and a watcher thread ends those that run out. The mutex guards both maps and the stop
 * flag across these threads.
 */
#include "testhost/header_deadline.hpp"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>

namespace folvyn::testhost {

namespace {

constexpr auto watch_interval = std::chrono::milliseconds(100);

// The local and peer ports of an IPv4 TCP connection; false for anything else.
bool connection_ports(int fd, std::uint16_t& local, std::uint16_t& peer)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 || address.sin_family != AF_INET)
        return false;
    local = ntohs(address.sin_port);
    length = sizeof address;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return false; // the listening socket has no peer
    peer = ntohs(address.sin_port);
    return true;
}

} // namespace

// The watcher is the last member, so the mutex, condition variable and maps it uses exist before
// the thread starts.
HeaderDeadline::HeaderDeadline(std::uint16_t own_port, std::chrono::milliseconds limit)
    : m_own_port(own_port)
    , m_limit(limit)
    , m_watcher([this] { watch(); })
{
}

HeaderDeadline::~HeaderDeadline()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_watcher.join();
}

void HeaderDeadline::accepted()
{
    DIR* folder = opendir("/proc/self/fd");
    if (!folder)
        return;
    auto deadline = std::chrono::steady_clock::now() + m_limit;
    std::lock_guard lock(m_mutex);
    while (dirent* entry = readdir(folder)) {
        char* end = nullptr;
        long fd = std::strtol(entry->d_name, &end, 10);
        // Skips "." and "..", which are not numbers, and the descriptor opendir() itself holds.
        if (end == entry->d_name || *end != '\0' || fd == dirfd(folder))
            continue;
        std::uint16_t local = 0;
        std::uint16_t peer = 0;
        if (!connection_ports(int(fd), local, peer) || local != m_own_port)
            continue;
        auto known = m_known.find(int(fd));
        // Descriptor numbers are reused: if 7 was known with peer port 50001 and now has 50002, it
        // is a new connection and gets its own deadline.
        if (known != m_known.end() && known->second == peer)
            continue; // seen before
        m_known[int(fd)] = peer;
        m_pending[int(fd)] = {peer, deadline};
    }
    closedir(folder);
}

void HeaderDeadline::headers_read(std::uint16_t peer_port)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_pending, [&](const auto& item) { return item.second.peer_port == peer_port; });
}

void HeaderDeadline::watch()
{
    std::unique_lock lock(m_mutex);
    // The wait releases the mutex between rounds and ends at once on stopping; a deadline is
    // noticed up to about 100 ms late.
    while (!m_wake.wait_for(lock, watch_interval, [this] { return m_stopping; })) {
        auto now = std::chrono::steady_clock::now();
        for (auto it = m_pending.begin(); it != m_pending.end();) {
            if (it->second.deadline > now) {
                ++it;
                continue;
            }
            // Only the connection that was seen: the descriptor may have been
            // closed and given to another socket since.
            std::uint16_t local = 0;
            std::uint16_t peer = 0;
            // shutdown() ends the traffic but leaves the descriptor open, so its number stays with
            // the server until the server closes it.
            if (connection_ports(it->first, local, peer) && local == m_own_port && peer == it->second.peer_port)
                shutdown(it->first, SHUT_RDWR);
            it = m_pending.erase(it);
        }
    }
}

} // namespace folvyn::testhost
