#pragma once

// A loopback stand-in of the web-font service over TLS: the style-sheet
// endpoint "/css2", font files under "/s/", and the catalogue
// "/metadata/fonts". Its certificate is made for 127.0.0.1 when the stand-in
// starts and becomes the font client's only trusted CA while it runs.

#include "fonts/fonts.hpp"
#include "support/temp_dir.hpp"

#include <httplib.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace folvyn::test {

class FontServiceStandIn {
public:
    struct Seen {
        std::string path;
        std::string query; // the raw query of the request line
        std::string user_agent;
    };
    using Reply = std::function<void(const httplib::Request&, httplib::Response&)>;

    FontServiceStandIn()
    {
        const std::string key = (m_dir / "key.pem").string();
        const std::string cert = (m_dir / "cert.pem").string();
        const std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
                                    " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout " +
            key + " -out " + cert + " >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            throw std::runtime_error("openssl could not make the test certificate");
        m_server = std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str());
        m_server->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            Reply reply;
            {
                std::lock_guard lock(m_lock);
                std::string query = request.target.find('?') == std::string::npos
                    ? ""
                    : request.target.substr(request.target.find('?') + 1);
                m_seen.push_back({request.path, query, request.get_header_value("User-Agent")});
                reply = request.path == "/css2" ? m_css : request.path == "/metadata/fonts" ? m_catalogue : m_file;
            }
            if (reply)
                reply(request, response);
            else
                response.status = 404;
        });
        m_port = m_server->bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server->listen_after_bind(); });
        while (!m_server->is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        fonts::set_font_service({url() + "/css2", url() + "/metadata/fonts", cert});
        fonts::clear_font_failure_memory();
    }

    ~FontServiceStandIn()
    {
        m_server->stop();
        m_thread.join();
        fonts::set_font_service({});
        fonts::clear_font_failure_memory();
    }

    std::string url() const { return "https://127.0.0.1:" + std::to_string(m_port); }

    void on_css(Reply reply)
    {
        std::lock_guard lock(m_lock);
        m_css = std::move(reply);
    }
    void on_file(Reply reply)
    {
        std::lock_guard lock(m_lock);
        m_file = std::move(reply);
    }
    void on_catalogue(Reply reply)
    {
        std::lock_guard lock(m_lock);
        m_catalogue = std::move(reply);
    }

    // A style sheet naming one font file of this stand-in for every request,
    // and that file's bytes.
    void serve_font(std::string bytes)
    {
        std::string font_url = url() + "/s/font/v1/file.ttf";
        on_css([font_url](const httplib::Request&, httplib::Response& response) {
            response.set_content(
                "/* latin */\n@font-face {\n  src: url(" + font_url + ") format('truetype');\n}\n", "text/css");
        });
        on_file([bytes = std::move(bytes)](
                    const httplib::Request&, httplib::Response& response) { response.set_content(bytes, "font/ttf"); });
    }

    std::vector<Seen> seen() const
    {
        std::lock_guard lock(m_lock);
        return m_seen;
    }
    std::size_t count(std::string_view path) const
    {
        std::lock_guard lock(m_lock);
        return std::size_t(std::count_if(m_seen.begin(), m_seen.end(), [&](const Seen& s) { return s.path == path; }));
    }

private:
    TempDir m_dir;
    std::unique_ptr<httplib::SSLServer> m_server;
    std::thread m_thread;
    int m_port = 0;
    mutable std::mutex m_lock;
    std::vector<Seen> m_seen;
    Reply m_css;
    Reply m_file;
    Reply m_catalogue;
};

// The bytes of a real font that is not built in under the names the tests use.
inline std::string sample_font_bytes()
{
    auto bytes = *fonts::builtin_font_data("Sigmar", 400);
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

} // namespace folvyn::test
