#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace folvyn::test {

// A loopback HTTP server that stands in for an outside service (the AI APIs,
// the relay, the font service). Routes are added before start(); every
// request is recorded so tests can check what the client sent.
class StandIn {
public:
    struct Recorded {
        std::string method;
        std::string path;
        std::string body;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string header(const std::string& name) const;
    };
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    StandIn();
    ~StandIn(); // stops the server and joins its thread
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;

    StandIn& get(const std::string& pattern, Handler handler);
    StandIn& post(const std::string& pattern, Handler handler);

    // Binds 127.0.0.1 on a free port and serves on a thread of its own.
    void start();
    // "http://127.0.0.1:PORT"
    std::string url() const;
    int port() const { return m_port; }

    std::vector<Recorded> requests() const;

    httplib::Server& server() { return *m_server; }

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::vector<Recorded> m_requests;
};

} // namespace folvyn::test
