/*
 * Serves HTTP on loopback and keeps a copy of each request before it is routed. A test adds its
 * routes, calls start() and then points its client at url(), which names port 0 until then. The
 * server's threads append to the list while the test reads it, so both sides take m_mutex.
 */
#include "support/standin.hpp"

#include <httplib.h>

#include <stdexcept>

namespace folvyn::test {

std::string StandIn::Recorded::header(const std::string& name) const
{
    // Names are compared without regard to case; the first match wins, and a missing header gives
    // an empty string.
    for (const auto& [key, value] : headers) {
        if (strcasecmp(key.c_str(), name.c_str()) == 0)
            return value;
    }
    return {};
}

StandIn::StandIn()
    : m_server(std::make_unique<httplib::Server>())
{
    // Recorded before routing, so a request is on the list before its answer leaves.
    m_server->set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
        Recorded recorded{request.method, request.path, request.body, {}};
        for (const auto& [key, value] : request.headers)
            recorded.headers.emplace_back(key, value);
        std::lock_guard lock(m_mutex);
        m_requests.push_back(std::move(recorded));
        // Unhandled passes the request on to the routes.
        return httplib::Server::HandlerResponse::Unhandled;
    });
}

StandIn::~StandIn()
{
    m_server->stop();
    // Without a start() there is no thread to join.
    if (m_thread.joinable())
        m_thread.join();
}

StandIn& StandIn::get(const std::string& pattern, Handler handler)
{
    m_server->Get(pattern, std::move(handler));
    return *this;
}

StandIn& StandIn::post(const std::string& pattern, Handler handler)
{
    m_server->Post(pattern, std::move(handler));
    return *this;
}

void StandIn::start()
{
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        throw std::runtime_error("stand-in cannot bind 127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // Returning earlier could let stop() run before the server listens, and the join would then
    // wait on.
    while (!m_server->is_running())
        std::this_thread::yield();
}

std::string StandIn::url() const { return "http://127.0.0.1:" + std::to_string(m_port); }

std::vector<StandIn::Recorded> StandIn::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

} // namespace folvyn::test
