/*
 * Makes a self-signed certificate with the openssl command, then serves HTTPS on a free loopback
 * port from a thread of its own. The constructor returns once the server is running, so port() and
 * cert_file() can be used at once. GET and OPTIONS requests are noted in m_seen and then answered
 * by the current reply, which on() may replace while the server runs; m_lock guards both.
 */
#pragma once

// A loopback HTTPS server that answers for named hosts: its certificate,
// made when it starts, names them, and clients reach it through their own
// connection rules (libcurl's connect-to, the browser's host-resolver map)
// while the URL keeps the real host name.

#include "support/temp_dir.hpp"

#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace folvyn::test {

class TlsStandIn {
public:
    struct Seen {
        std::string host; // the Host header
        std::string target; // path and query as requested
    };
    using Reply = std::function<void(const httplib::Request&, httplib::Response&)>;

    explicit TlsStandIn(const std::vector<std::string>& dns_names)
    {
        std::string names;
        // For a.test and b.test this gives DNS:a.test,DNS:b.test, the form subjectAltName takes.
        for (const std::string& name : dns_names)
            names += (names.empty() ? "DNS:" : ",DNS:") + name;
        const std::string key = (m_dir / "key.pem").string();
        // The list must not be empty, as front() supplies the common name. With -nodes the key has
        // no passphrase, so nothing prompts for one.
        const std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
                                    " -subj /CN=" + dns_names.front() + " -addext subjectAltName=" + names +
            " -keyout " + key + " -out " + cert_file() + " >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            throw std::runtime_error("openssl could not make the test certificate");
        m_server = std::make_unique<httplib::SSLServer>(cert_file().c_str(), key.c_str());
        const auto route = [this](const httplib::Request& request, httplib::Response& response) {
            Reply reply;
            {
                std::lock_guard lock(m_lock);
                m_seen.push_back({request.get_header_value("Host"), request.target});
                // Copied so that it runs outside the lock: a reply may itself call seen() or on()
                // without a deadlock.
                reply = m_reply;
            }
            if (reply)
                reply(request, response);
            else
                response.status = 404;
        };
        m_server->Get(".*", route);
        m_server->Options(".*", route);
        m_port = m_server->bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server->listen_after_bind(); });
        // Waits so that the destructor's stop() finds a running server to end.
        while (!m_server->is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    ~TlsStandIn()
    {
        m_server->stop();
        m_thread.join();
    }

    TlsStandIn(const TlsStandIn&) = delete;
    TlsStandIn& operator=(const TlsStandIn&) = delete;

    int port() const { return m_port; }
    std::string cert_file() const { return (m_dir / "cert.pem").string(); }

    void on(Reply reply)
    {
        std::lock_guard lock(m_lock);
        m_reply = std::move(reply);
    }

    std::vector<Seen> seen() const
    {
        std::lock_guard lock(m_lock);
        return m_seen;
    }

private:
    // Holds the key and certificate, so the path from cert_file() is good only while this object
    // lives.
    TempDir m_dir;
    std::unique_ptr<httplib::SSLServer> m_server;
    std::thread m_thread;
    int m_port = 0;
    mutable std::mutex m_lock;
    std::vector<Seen> m_seen;
    Reply m_reply;
};

} // namespace folvyn::test
