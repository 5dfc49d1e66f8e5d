/*
 * Plays the relay's side of the Cindral job protocol over real HTTP, so a client can be run
 * against scripted answers. A test fills in the replies, calls start(), points its client at url()
 * and afterwards reads back what arrived. The handlers run on the server's threads while the test
 * reads from its own, so the script and the logs are shared under m_mutex, and the readers return
 * copies.
 */
#pragma once

#include "base/ids.hpp"
#include "cindral/client.hpp"
#include "support/standin.hpp"

#include <httplib.h>

#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace folvyn::test {

// A Cindral relay on 127.0.0.1: the job submission answers `submit`, each
// wait request the next scripted reply (the last one repeats), and cancel
// requests are counted. Tests add their own routes before start().
class RelayStandIn {
public:
    struct Reply {
        int status = 200;
        std::string body;
        std::chrono::milliseconds delay{0};
    };

    // Set before start(), since a test writes this field without the lock. The id holds a space
    // and a slash on purpose: a client has to escape it to build the wait and cancel paths, and
    // the logged raw targets show whether it did.
    Reply submit{200, R"({"id":"j 1/x","status":"queued"})"};
    // Read once, in start(); changing it later has no effect. When false the route is not
    // registered here at all.
    bool cancel_route = true;

    // Replaces the whole script, and may be called while the server runs because it takes the
    // lock.
    RelayStandIn& waits(std::vector<Reply> replies)
    {
        std::lock_guard lock(m_mutex);
        m_waits.assign(replies.begin(), replies.end());
        return *this;
    }
    StandIn& server() { return m_server; }

    void start()
    {
        auto& server = m_server.server();
        server.Post("/api/jobs", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(m_mutex);
            m_submitted.push_back(req.body);
            res.status = submit.status;
            res.set_content(submit.body, "application/json");
        });
        server.Get("/api/jobs/(.+)/wait", [this](const httplib::Request& req, httplib::Response& res) {
            // Stays as it is when the script is empty, so a wait nobody planned for shows up as a
            // 500.
            Reply reply{500, "{\"error\":\"no scripted reply\"}"};
            {
                std::lock_guard lock(m_mutex);
                m_wait_targets.push_back(req.target);
                if (!m_waits.empty()) {
                    reply = m_waits.front();
                    // The last reply stays in the queue: a script of A, B answers A, B, B and so
                    // on.
                    if (m_waits.size() > 1)
                        m_waits.pop_front();
                }
            }
            // Sleeps after the lock is released, so a slow wait does not hold up a cancel request
            // or a test reading the logs.
            std::this_thread::sleep_for(reply.delay);
            res.status = reply.status;
            res.set_content(reply.body, "application/json");
        });
        if (cancel_route) {
            server.Post("/api/jobs/(.+)/cancel", [this](const httplib::Request& req, httplib::Response& res) {
                std::lock_guard lock(m_mutex);
                m_cancel_targets.push_back(req.target);
                res.set_content("{}", "application/json");
            });
        }
        m_server.start();
    }

    std::string url() const { return m_server.url(); }
    std::vector<std::string> submitted() const
    {
        std::lock_guard lock(m_mutex);
        return m_submitted;
    }
    std::vector<std::string> wait_targets() const
    {
        std::lock_guard lock(m_mutex);
        return m_wait_targets;
    }
    std::size_t cancels() const
    {
        std::lock_guard lock(m_mutex);
        return m_cancel_targets.size();
    }
    std::size_t requests_to(const std::string& suffix) const
    {
        std::size_t count = 0;
        for (const auto& each : m_server.requests())
            count += each.path.ends_with(suffix) ? 1 : 0;
        return count;
    }

private:
    mutable std::mutex m_mutex;
    std::deque<Reply> m_waits;
    std::vector<std::string> m_submitted;
    std::vector<std::string> m_wait_targets;
    std::vector<std::string> m_cancel_targets;
    StandIn m_server; // last: stops serving before the script goes
};

// Picture bytes that pass the signature test: a PNG signature and padding.
inline std::vector<std::uint8_t> fake_png(std::size_t size = 200, std::uint8_t fill = 7)
{
    std::vector<std::uint8_t> bytes(size, fill);
    const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    // Overwrites the first 8 bytes without a check, so size must be at least 8. The default gives
    // the signature and 192 bytes of fill.
    std::copy(std::begin(signature), std::end(signature), bytes.begin());
    return bytes;
}

inline std::string download_body(const std::vector<std::uint8_t>& bytes)
{
    // Plain joining is enough: base64 text has no quote or backslash that JSON would need escaped.
    return "{\"data\":\"" + base64_encode(bytes) + "\"}";
}

} // namespace folvyn::test
