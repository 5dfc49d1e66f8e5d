#pragma once

// The browser's end of a debugging channel, played by a test: a connected
// socket pair, one end given to a Transport, the other read and written here
// as NUL-ended JSON messages, the way the browser does on descriptors 3 and 4.

#include "chrome/transport.hpp"
#include "json/json_parse.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace folvyn::test {

class PipePeer {
public:
    PipePeer()
    {
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
            throw std::runtime_error("socketpair failed");
        m_fd = pair[1];
        transport = chrome::Transport::start(pair[0]);
    }
    ~PipePeer()
    {
        if (m_script.joinable()) {
            hang_up();
            m_script.join();
        }
        if (m_fd >= 0)
            ::close(m_fd);
        if (transport)
            transport->end();
    }

    // Runs the browser's part on a thread of its own.
    void play(std::function<void(PipePeer&)> script)
    {
        m_script = std::thread([this, script = std::move(script)] { script(*this); });
    }

    // The next command the program sent; null once the channel has ended.
    Json read_command()
    {
        for (;;) {
            auto end = m_buffer.find('\0');
            if (end != std::string::npos) {
                std::string text = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 1);
                return parse_json_value(text);
            }
            char chunk[4096];
            ssize_t got = ::read(m_fd, chunk, sizeof chunk);
            if (got <= 0)
                return Json();
            m_buffer.append(chunk, static_cast<std::size_t>(got));
        }
    }

    // Writes raw bytes; say() adds the NUL that ends a message.
    void write(const std::string& bytes)
    {
        std::size_t done = 0;
        while (done < bytes.size()) {
            ssize_t put = ::send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (put <= 0)
                return;
            done += static_cast<std::size_t>(put);
        }
    }
    void say(const std::string& message) { write(message + std::string(1, '\0')); }

    // The reply to `command` with the members of `rest`, in the command's session.
    void reply(const Json& command, Json rest)
    {
        rest["id"] = command["id"];
        if (command.contains("sessionId"))
            rest["sessionId"] = command["sessionId"];
        say(rest.dump());
    }

    // The browser goes: its end of the channel closes.
    void hang_up()
    {
        if (m_fd >= 0)
            ::shutdown(m_fd, SHUT_RDWR);
    }

    std::shared_ptr<chrome::Transport> transport;

private:
    int m_fd = -1;
    std::string m_buffer;
    std::thread m_script;
};

} // namespace folvyn::test
