#pragma once

// A raw TCP client for the hand-off endpoint's tests: what a browser, a
// slow client or a silent one sends, byte for byte.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

namespace folvyn::test {

// `silence` is how long a read waits for the next bytes before it gives up.
inline int connect_loopback(std::uint16_t port, std::chrono::seconds silence = std::chrono::seconds(10))
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    timeval limit{static_cast<time_t>(silence.count()), 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    return fd;
}

inline bool can_connect(std::uint16_t port)
{
    const int fd = connect_loopback(port);
    if (fd >= 0)
        ::close(fd);
    return fd >= 0;
}

// Everything the server sends until it closes (or the connection's silence limit).
inline std::string read_to_close(int fd)
{
    std::string answer;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return answer;
}

// Sends the bytes at once (keeping its own side open) and reads the answer.
inline std::string exchange(std::uint16_t port, const std::string& request)
{
    const int fd = connect_loopback(port);
    if (fd < 0)
        return "(refused)";
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    return read_to_close(fd);
}

// Sends one byte at a time with a pause after each, then reads the answer.
inline std::string trickle(std::uint16_t port, const std::string& request, std::chrono::milliseconds pause)
{
    const int fd = connect_loopback(port);
    if (fd < 0)
        return "(refused)";
    for (char byte : request) {
        if (::send(fd, &byte, 1, MSG_NOSIGNAL) != 1)
            break;
        std::this_thread::sleep_for(pause);
    }
    return read_to_close(fd);
}

} // namespace folvyn::test
