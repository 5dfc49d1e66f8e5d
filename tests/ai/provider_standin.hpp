#pragma once

#include "ai/service.hpp"
#include "json/json_text.hpp"
#include "settings/settings.hpp"
#include "support/standin.hpp"

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace folvyn::test {

// An OpenAI- and Gemini-shaped API on 127.0.0.1 answering from a script of
// replies, one per request in order; every request is kept with its raw
// target, headers, body and (for forms) its parts in the order sent.
class ProviderStandIn {
public:
    struct Reply {
        int status = 200;
        std::string body;
        std::chrono::milliseconds delay{0};
        std::string location; // sent as Location when set
        bool held = false; // answered only when the stand-in goes (a reply that never comes in time)
        // Runs on the stand-in's thread once the request has come; the reply
        // waits for it (what happens while the client waits).
        std::function<void()> before;
    };
    struct Part {
        std::string name;
        std::string file_name;
        std::string content_type;
        std::string data;
    };
    struct Seen {
        std::string method;
        std::string target;
        httplib::Headers headers;
        std::string body;
        std::vector<Part> parts;
        std::string header(const std::string& name) const
        {
            auto it = headers.find(name);
            return it == headers.end() ? std::string() : it->second;
        }
        Json json() const { return Json::parse(body); }
    };

    explicit ProviderStandIn(std::chrono::milliseconds time_out = std::chrono::seconds(5))
    {
        auto& server = m_server.server();
        server.Post(
            ".*", [this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& read) {
                Seen seen{req.method, req.target, req.headers, {}, {}};
                if (req.is_multipart_form_data()) {
                    read(
                        [&](const httplib::MultipartFormData& file) {
                            seen.parts.push_back({file.name, file.filename, file.content_type, {}});
                            return true;
                        },
                        [&](const char* data, size_t size) {
                            seen.parts.back().data.append(data, size);
                            return true;
                        });
                } else {
                    read([&](const char* data, size_t size) {
                        seen.body.append(data, size);
                        return true;
                    });
                }
                answer(std::move(seen), res);
            });
        server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            answer(Seen{req.method, req.target, req.headers, req.body, {}}, res);
        });
        m_server.start();
        ai::set_ai_service({m_server.url(), m_server.url(), std::nullopt, time_out});
    }
    ~ProviderStandIn()
    {
        {
            std::lock_guard lock(m_mutex);
            m_going = true;
        }
        m_changed.notify_all();
        ai::set_ai_service({});
    }

    // Waits until `count` requests have come.
    void wait_for_requests(std::size_t count)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_seen.size() >= count; });
    }

    ProviderStandIn& reply(int status, std::string body)
    {
        std::lock_guard lock(m_mutex);
        m_script.push_back({status, std::move(body)});
        return *this;
    }
    ProviderStandIn& reply(const Json& body) { return reply(200, json_compact(body)); }
    ProviderStandIn& reply_with(Reply scripted)
    {
        std::lock_guard lock(m_mutex);
        m_script.push_back(std::move(scripted));
        return *this;
    }

    std::vector<Seen> seen() const
    {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }
    Seen last() const
    {
        auto all = seen();
        return all.empty() ? Seen{} : all.back();
    }
    std::string url() const { return m_server.url(); }

private:
    void answer(Seen seen, httplib::Response& res)
    {
        Reply scripted{500, "{\"error\":{\"message\":\"no scripted reply\"}}"};
        {
            std::lock_guard lock(m_mutex);
            m_seen.push_back(std::move(seen));
            if (!m_script.empty()) {
                scripted = std::move(m_script.front());
                m_script.pop_front();
            }
        }
        m_changed.notify_all();
        if (scripted.before)
            scripted.before();
        if (scripted.held) {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_going; });
        }
        if (scripted.delay.count() > 0)
            std::this_thread::sleep_for(scripted.delay);
        res.status = scripted.status;
        if (!scripted.location.empty())
            res.set_header("Location", scripted.location);
        res.set_content(scripted.body, "application/json");
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_going = false;
    std::deque<Reply> m_script;
    std::vector<Seen> m_seen;
    StandIn m_server; // last: stops serving before the script goes
};

// Settings with both keys set (with white space around them).
inline settings::AppSettings keyed_settings(settings::AiProvider provider)
{
    settings::AppSettings s = settings::default_settings();
    s.openai_key = "  sk-openai-test-key-0123456789  ";
    s.gemini_key = "\tAIza-gemini-test-key-0123456789 ";
    s.image_provider = provider;
    s.vision_provider = provider;
    s.text_provider = provider;
    return s;
}
// The tool results a request sent back to the model (OpenAI form), in order.
inline std::vector<std::string> tool_results(const Json& body)
{
    std::vector<std::string> out;
    for (const Json& message : body["messages"]) {
        if (message["role"] == "tool")
            out.push_back(message["content"].get<std::string>());
    }
    return out;
}

inline constexpr const char* openai_key = "sk-openai-test-key-0123456789";
inline constexpr const char* gemini_key = "AIza-gemini-test-key-0123456789";

} // namespace folvyn::test
