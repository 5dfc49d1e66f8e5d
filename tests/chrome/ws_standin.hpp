#pragma once

// A scripted DevTools WebSocket on 127.0.0.1: it accepts one connection and
// runs the test's script on the raw socket, which upgrades it (or not) and
// then reads commands and writes whatever the test wants the browser to say.

#include "json/json_parse.hpp"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <functional>
#include <string>
#include <string_view>
#include <thread>

namespace folvyn::test {

namespace asio = boost::asio;
namespace websocket = boost::beast::websocket;
using tcp = asio::ip::tcp;
using Peer = websocket::stream<tcp::socket>;

// Reads the next command the client sent.
inline Json read_command(Peer& peer)
{
    boost::beast::flat_buffer buffer;
    peer.read(buffer);
    return parse_json_value(boost::beast::buffers_to_string(buffer.data()));
}

inline void say(Peer& peer, std::string_view text)
{
    peer.text(true);
    peer.write(asio::buffer(text.data(), text.size()));
}


// Reads until the client goes away, so the script ends with the connection.
inline void drain(tcp::socket& socket)
{
    char scratch[4096];
    boost::system::error_code error;
    while (!error)
        socket.read_some(asio::buffer(scratch), error);
}

class WsStandIn {
public:
    using Script = std::function<void(tcp::socket&)>;

    explicit WsStandIn(Script script)
        : m_acceptor(m_context, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0))
    {
        m_port = m_acceptor.local_endpoint().port();
        m_thread = std::thread([this, script = std::move(script)] {
            try {
                tcp::socket socket(m_context);
                m_acceptor.accept(socket);
                script(socket);
            } catch (const std::exception&) {
                // The client went away in the middle of the script; that is what some tests do.
            }
        });
    }

    // A script that upgrades the connection and then talks WebSocket.
    static Script upgraded(std::function<void(Peer&)> talk)
    {
        return [talk = std::move(talk)](tcp::socket& socket) {
            Peer peer(std::move(socket));
            peer.read_message_max(256u << 20);
            peer.accept();
            talk(peer);
        };
    }

    ~WsStandIn()
    {
        // A test that failed before connecting would leave accept() waiting.
        boost::system::error_code ignored;
        tcp::socket wake(m_context);
        wake.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), m_port), ignored);
        wake.close(ignored);
        m_thread.join();
        m_acceptor.close(ignored);
    }

    std::uint16_t port() const { return m_port; }
    std::string url() const { return "ws://127.0.0.1:" + std::to_string(m_port) + "/devtools/page/T1"; }

private:
    asio::io_context m_context;
    tcp::acceptor m_acceptor;
    std::uint16_t m_port = 0;
    std::thread m_thread;
};

} // namespace folvyn::test
