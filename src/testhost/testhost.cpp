/*
 * Serves the program's pages, commands, shell services and events over HTTP on 127.0.0.1. Each
 * request first passes admit(), which checks host, origin and token, and then goes to one of the
 * routes. Commands and services are posted to one serial thread while the serving thread waits for
 * the reply; events go the other way, through the hub into open streams. bind() must come before
 * url() and listen(), since it settles the port and creates the header deadline. stop() ends the
 * event streams before it stops the server.
 */
#include "testhost/testhost.hpp"

#include "app/serial_thread.hpp"
#include "base/error.hpp"
#include "base/ids.hpp"
#include "json/json_parse.hpp"
#include "shell_core/clipboard.hpp"
#include "shell_core/file_editor.hpp"
#include "shell_core/app_protocol.hpp"
#include "shell_core/asset_protocol.hpp"
#include "shell_core/bridge.hpp"
#include "shell_core/services.hpp"
#include "testhost/access.hpp"
#include "testhost/event_stream.hpp"
#include "testhost/header_deadline.hpp"
#include "testhost/scripted_desktop.hpp"

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <future>
#include <thread>

#include <unistd.h>

namespace folvyn::testhost {

namespace fs = std::filesystem;

namespace {

// An open event stream holds one of these threads for as long as it lasts.
constexpr std::size_t serving_threads = 32;

// The server's thread pool, telling the header deadline of each connection
// before a thread takes it.
class DeadlineQueue : public httplib::TaskQueue {
public:
    explicit DeadlineQueue(HeaderDeadline& deadline)
        : m_deadline(deadline)
        , m_pool(serving_threads)
    {
    }
    void enqueue(std::function<void()> fn) override
    {
        // Must come before the hand-over: once the pool has the connection, a thread may already
        // be reading its headers.
        m_deadline.accepted();
        m_pool.enqueue(std::move(fn));
    }
    void shutdown() override { m_pool.shutdown(); }

private:
    HeaderDeadline& m_deadline;
    httplib::ThreadPool m_pool;
};
constexpr std::string_view bridge_path = "/__folvyn/bridge.js";
// Used both to register the asset route and to cut the prefix off the target, so the two stay in
// step.
constexpr std::string_view asset_prefix = "/__folvyn/asset";

void send_answer(httplib::Response& response, const shell_core::HttpAnswer& answer)
{
    response.status = answer.status;
    for (const auto& [name, value] : answer.headers)
        response.set_header(name, value);
    response.set_content(reinterpret_cast<const char*>(answer.body.data()), answer.body.size(), answer.content_type);
}

// A file is sent in pieces from its open descriptor, never held whole.
void send_asset(httplib::Response& response, shell_core::AssetAnswer answer)
{
    // Without an open file the head is the whole answer, body included.
    if (!answer.file)
        return send_answer(response, answer.head);
    response.status = answer.head.status;
    for (const auto& [name, value] : answer.head.headers)
        response.set_header(name, value);
    // std::function needs a callable it can copy, and the body is sent after this function has
    // returned; the shared pointer serves both and closes the file with the last copy.
    auto file = std::make_shared<UniqueFd>(std::move(answer.file));
    std::uint64_t first = answer.first;
    // Offsets count from the start of the answer's body, so the file position is first + offset.
    // For first 1000 and count 200000, full reads start at 1000, 66536, 132072 and 197608, and the
    // last one takes 3392 bytes.
    response.set_content_provider(std::size_t(answer.count), answer.head.content_type,
        [file, first](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            std::vector<char> piece(std::min<std::size_t>(length, 64 * 1024));
            ssize_t got;
            do
                got = pread(file->get(), piece.data(), piece.size(), off_t(first + offset));
            while (got < 0 && errno == EINTR);
            if (got <= 0)
                return false; // a read error or a file cut short ends the answer
            return sink.write(piece.data(), std::size_t(got));
        });
}

void send_envelope(httplib::Response& response, const app::Reply& reply)
{
    // No status is set, so an error reply leaves with the same status as a success and only the
    // envelope tells them apart.
    response.set_header("Cache-Control", "no-store");
    response.set_content(shell_core::reply_envelope(reply), "application/json");
}

// The arguments of a bridge request: an empty body is an empty object;
// none when the body is not JSON.
std::optional<Json> request_args(const httplib::Request& request)
{
    if (request.body.empty())
        return Json::object();
    try {
        return parse_json_value(request.body); // the command channel's nesting limit
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

shell_core::UserFolders user_folders(const HostOptions& options)
{
    // The three user folders are derived from the home option rather than asked of the system, so
    // another home moves them all.
    return {options.app_data, options.home / "Desktop", options.home / "Documents", options.home / "Downloads",
        options.home};
}

} // namespace

std::string with_bridge_script(std::string_view html)
{
    std::string tag = "<script src=\"" + std::string(bridge_path) + "\"></script>";
    std::string text(html);
    // Lowering byte by byte keeps the length, so a position found in this copy is valid in the
    // original text.
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    auto head = lower.find("<head");
    // 5 is the length of "<head": in "<header>" the next character is 'e', so the search goes on,
    // while '>' or a space ends it.
    while (head != std::string::npos && head + 5 < lower.size() && lower[head + 5] != '>' && lower[head + 5] != ' ')
        head = lower.find("<head", head + 5); // not "<header"
    if (head != std::string::npos) {
        auto close = lower.find('>', head);
        // Placed directly after the opening tag, the script is loaded and run before any script
        // further down the page.
        if (close != std::string::npos)
            return text.insert(close + 1, tag);
    }
    // A page without a complete head tag gets the script in front of everything else.
    return tag + text;
}

struct TestHost::Impl {
    app::App& app;
    commands::Dispatcher dispatcher;
    // Held by reference, like the app: both must outlive the host.
    const shell_core::AssetTable& assets;
    shell_core::AppConfig config;
    HostOptions options;
    std::string token = shell_core::random_token();
    // Shared because the app holds the hub as a window and each command message carries it too.
    std::shared_ptr<EventHub> events = std::make_shared<EventHub>();
    ScriptedDesktop desktop;
    std::shared_ptr<shell_core::MemoryClipboard> clipboard = std::make_shared<shell_core::MemoryClipboard>();
    std::shared_ptr<shell_core::RecordingFileEditor> editor = std::make_shared<shell_core::RecordingFileEditor>();
    shell_core::ShellServices services;
    std::vector<shell_core::PathRule> asset_rules;
    httplib::Server server;
    int port = 0;
    // Null until bind(), as it needs the real port; admit() tests for that.
    std::unique_ptr<HeaderDeadline> header_deadline; // once bound
    std::atomic<bool> query_token_spent{false};
    // Synchronous commands and shell services run here one at a time, as
    // on the window's command thread.
    app::SerialThread serial{"commands"};

    // In this list `options` is the member, already filled from `o`. It must stay declared before
    // services and asset_rules, which are built from it.
    Impl(app::App& a, commands::Dispatcher d, const shell_core::AssetTable& t, shell_core::AppConfig c, HostOptions o)
        : app(a)
        , dispatcher(std::move(d))
        , assets(t)
        , config(c)
        , options(std::move(o))
        , services(desktop, shell_core::open_path_rules(user_folders(options)))
        , asset_rules(shell_core::asset_path_rules(options.app_data))
    {
        // From here on, events the app emits to its windows reach the open streams.
        app.add_window(events);
        app.manage<shell_core::Clipboard>(clipboard);
        app.manage<shell_core::FileEditor>(editor);
    }

    // The port is 0 until bind() has run, and the Host header of each request is compared with
    // this text.
    std::string own_host() const { return "127.0.0.1:" + std::to_string(port); }

    // Runs start on the serial thread with a channel that answers once, and
    // waits for that answer.
    app::Reply on_serial_thread(std::function<void(const std::shared_ptr<app::ReplyChannel>&)> start)
    {
        // Shared so that the promise lives as long as the channel, which a command may keep after
        // its start has returned.
        auto promise = std::make_shared<std::promise<app::Reply>>();
        std::future<app::Reply> answer = promise->get_future();
        auto channel =
            std::make_shared<app::ReplyChannel>([promise](app::Reply reply) { promise->set_value(std::move(reply)); });
        // Must not be reached from the serial thread itself: the posted work would wait behind its
        // own caller and the reply would never come.
        serial.post([start = std::move(start), channel] { start(channel); });
        // Only this serving thread waits for the reply. The serial thread is free again once
        // `start` returns, even if the answer comes later from elsewhere.
        return answer.get();
    }

    app::Reply invoke(std::string name, app::Payload payload)
    {
        return on_serial_thread(
            [this, name = std::move(name), payload = std::move(payload)](const auto& channel) mutable {
                // The captured name and payload are moved out, which is why the lambda is mutable
                // and may run only once.
                dispatcher.invoke(app, app::CommandMessage{std::move(name), std::move(payload), channel, events});
            });
    }

    app::Reply call_service(std::string service, std::string operation, Json args)
    {
        return on_serial_thread([this, service = std::move(service), operation = std::move(operation),
                                    args = std::move(args)](const auto& channel) {
            services.call(service, operation, args, [channel](app::Reply reply) { channel->send(std::move(reply)); });
        });
    }

    // The token in the query is taken once, from the first page request;
    // that request is sent on to the same page without its query, so the
    // token leaves the page's address (and its history) at once.
    httplib::Server::HandlerResponse admit(const httplib::Request& request, httplib::Response& response)
    {
        if (header_deadline)
            header_deadline->headers_read(std::uint16_t(request.remote_port));
        // Presented holds only views, so these copies must stay alive until check_access() has
        // returned.
        std::string query_token = request.get_param_value("token");
        std::string cookie = request.get_header_value("Cookie");
        std::string host = request.get_header_value("Host");
        std::string origin = request.get_header_value("Origin");
        std::string header_token = request.get_header_value("X-Folvyn-Token");
        Access access = check_access({host, origin, query_token, cookie, header_token}, own_host(), token);
        // exchange() returns the old value: the first request sees false and passes, later ones
        // see true and are refused. As it is atomic, two requests at once cannot both pass. A
        // request with the cookie is granted earlier and never gets here.
        if (access == Access::granted_set_cookie && query_token_spent.exchange(true))
            access = Access::refused;
        if (access == Access::refused) {
            response.status = 403;
            response.set_content("Forbidden", "text/plain");
            // Handled ends the request here; no route sees it.
            return httplib::Server::HandlerResponse::Handled;
        }
        if (access == Access::granted_set_cookie)
            response.set_header(
                "Set-Cookie", std::string(token_cookie) + "=" + token + "; Path=/; HttpOnly; SameSite=Strict");
        // Also holds for a request granted by its cookie, so reloading the first address is
        // redirected instead of refused. Only GET is sent on, because a 303 is followed with a GET
        // and would lose a body.
        if (request.has_param("token") && request.method == "GET") {
            response.set_header("Cache-Control", "no-store");
            response.set_redirect(request.path, 303);
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    }

    void routes();
};

void TestHost::Impl::routes()
{
    server.set_payload_max_length(shell_core::max_call_bytes);
    // One request per connection: the header deadline covers every request.
    server.set_keep_alive_max_count(1);
    // The server calls this when it starts listening, by which time bind() has created the
    // deadline, and it owns the queue it gets.
    server.new_task_queue = [this] { return new DeadlineQueue(*header_deadline); };
    server.set_default_headers({{"X-Content-Type-Options", "nosniff"}});
    // Runs ahead of every route, so the test controls below need the token as well.
    server.set_pre_routing_handler(
        [this](const httplib::Request& request, httplib::Response& response) { return admit(request, response); });

    server.Get(std::string(bridge_path), [](const httplib::Request&, httplib::Response& response) {
        response.set_content(shell_core::testhost_bridge_script(), "text/javascript");
    });
    server.Post(R"(/__folvyn/invoke/([^/]+))", [this](const httplib::Request& request, httplib::Response& response) {
        std::string name = request.matches[1];
        // A binary body goes to the command as raw bytes; any other content type is parsed as
        // JSON.
        if (request.get_header_value("Content-Type").starts_with("application/octet-stream"))
            return send_envelope(response, invoke(name, app::Bytes(request.body.begin(), request.body.end())));
        std::optional<Json> args = request_args(request);
        // A body that cannot be parsed is answered with an error envelope, and the command is not
        // run.
        if (!args)
            return send_envelope(response, shell_core::error_reply(shell_core::malformed_message_text));
        send_envelope(response, invoke(name, std::move(*args)));
    });
    server.Post(
        R"(/__folvyn/service/([^/]+)/([^/]+))", [this](const httplib::Request& request, httplib::Response& response) {
            std::optional<Json> args = request_args(request);
            if (!args)
                return send_envelope(response, shell_core::error_reply(shell_core::malformed_message_text));
            send_envelope(response, call_service(request.matches[1], request.matches[2], std::move(*args)));
        });
    server.Get("/__folvyn/events", [this](const httplib::Request&, httplib::Response& response) {
        // Subscribed before the answer starts, so events emitted while the headers go out are
        // already queued.
        auto subscriber = events->subscribe();
        response.set_header("Cache-Control", "no-store");
        response.set_chunked_content_provider(
            "text/event-stream",
            [subscriber](size_t, httplib::DataSink& sink) {
                // The wait has a limit so that a quiet stream still writes something every 15
                // seconds; a failed write is how a departed reader is noticed.
                std::optional<std::deque<std::string>> batch = subscriber->next_batch(std::chrono::seconds(15));
                // No batch means the hub closed the stream, and returning false ends the answer.
                if (!batch)
                    return false;
                // Event stream readers skip lines that begin with a colon; 14 is the length of the
                // text, both line breaks included.
                if (batch->empty()) // a comment line keeps the connection checked
                    return sink.write(": keep-alive\n\n", 14);
                for (const std::string& frame : *batch) {
                    if (!sink.write(frame.data(), frame.size()))
                        return false;
                }
                return true;
            },
            [this, subscriber](bool) { events->unsubscribe(subscriber); });
    });
    server.Get(std::string(asset_prefix) + "/.*", [this](const httplib::Request& request, httplib::Response& response) {
        // The raw target keeps the percent-encoding of the path.
        std::string_view target = request.target;
        // "/__folvyn/asset/a%20b" becomes "/a%20b", still encoded for the asset handler.
        target.remove_prefix(asset_prefix.size());
        std::string range = request.get_header_value("Range");
        // The asset handler answers byte ranges itself; without this the
        // server would cut its partial answer a second time.
        const_cast<httplib::Request&>(request).ranges.clear();
        send_asset(response, shell_core::answer_asset_request(target, range, asset_rules, ""));
    });

    // Test control: scripted dialog answers, what was shown and opened, and events.
    server.Post("/__test/dialog-answers", [this](const httplib::Request& request, httplib::Response& response) {
        // With the last argument false, a bad body gives a discarded value instead of an
        // exception.
        Json answers = Json::parse(request.body, nullptr, false);
        if (answers.is_discarded()) {
            response.status = 400;
            return;
        }
        desktop.queue_answers(answers);
        response.set_content("{}", "application/json");
    });
    server.Get("/__test/record", [this](const httplib::Request&, httplib::Response& response) {
        Json record = desktop.record();
        // The desktop records dialogs, opened addresses and revealed paths; opened editor files
        // are kept by the editor and joined in here.
        record["edited"] = Json::array();
        for (const std::filesystem::path& path : editor->opened())
            record["edited"].push_back(path.string());
        response.set_content(json_compact(record), "application/json");
    });
    server.Get("/__test/clipboard", [this](const httplib::Request&, httplib::Response& response) {
        // All three keys are present in every answer: text and png stay null, and files an empty
        // array, when there is nothing to show.
        Json state = {{"text", nullptr}, {"png", nullptr}, {"files", Json::array()}};
        if (auto text = clipboard->text())
            state["text"] = *text;
        if (auto png = clipboard->png())
            state["png"] = base64_encode(*png);
        for (const auto& file : clipboard->files())
            state["files"].push_back(file.string());
        response.set_content(json_compact(state), "application/json");
    });
    server.Post("/__test/clipboard", [this](const httplib::Request& request, httplib::Response& response) {
        Json body = Json::parse(request.body, nullptr, false);
        // Text wins when the body holds both a text and a png.
        if (body.is_object() && body.contains("text") && body["text"].is_string()) {
            clipboard->set_text(body["text"].get<std::string>());
        } else if (body.is_object() && body.contains("png") && body["png"].is_string()) {
            auto png = base64_decode(body["png"].get<std::string>());
            // The picture is decoded before the clipboard is touched, so bad base64 leaves its
            // contents as they were.
            if (!png) {
                response.status = 400;
                return;
            }
            clipboard->set_png(*png);
        } else {
            response.status = 400;
            return;
        }
        response.set_content("{}", "application/json");
    });
    server.Post("/__test/emit", [this](const httplib::Request& request, httplib::Response& response) {
        Json body = Json::parse(request.body, nullptr, false);
        if (body.is_discarded() || !body.is_object() || !body.contains("event") || !body["event"].is_string()) {
            response.status = 400;
            return;
        }
        // Sent through the app rather than straight to the hub, so a test event takes the app's
        // own path; a missing payload is sent as null.
        app.emit(body["event"].get<std::string>(), json_compact(body.value("payload", Json())));
        response.set_content("{}", "application/json");
    });

    // Routes are tried in the order they were added, so this pattern, which matches any path, must
    // stay the last GET route.
    server.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        shell_core::HttpAnswer answer =
            shell_core::answer_app_request(assets, request.path, config.content_security_policy);
        // Only pages that were found get the script; other answers keep their bytes unchanged.
        if (answer.status == 200 && answer.content_type == "text/html") {
            std::string html = with_bridge_script(
                std::string_view(reinterpret_cast<const char*>(answer.body.data()), answer.body.size()));
            answer.body.assign(html.begin(), html.end());
        }
        answer.headers.emplace_back("Cache-Control", "no-store");
        send_answer(response, answer);
    });
}

TestHost::TestHost(app::App& app, commands::Dispatcher dispatcher, const shell_core::AssetTable& assets,
    shell_core::AppConfig config, HostOptions options)
    : m_impl(std::make_unique<Impl>(app, std::move(dispatcher), assets, config, std::move(options)))
{
    // The handlers keep a pointer to Impl, which stays valid when m_impl is moved because the
    // object itself stays in place on the heap.
    m_impl->routes();
}

TestHost::~TestHost() { stop(); }

void TestHost::bind()
{
    int port = m_impl->options.port;
    // With port 0 the system picks a free one, and the assignment inside the condition stores it
    // in `port` for the lines below.
    bool bound = port == 0 ? (port = m_impl->server.bind_to_any_port("127.0.0.1")) > 0
                           : m_impl->server.bind_to_port("127.0.0.1", port);
    if (!bound)
        throw Error("cannot listen on 127.0.0.1:" + std::to_string(m_impl->options.port));
    m_impl->port = port;
    // Created only now because the watcher tells the host's connections from other sockets by the
    // real port.
    m_impl->header_deadline = std::make_unique<HeaderDeadline>(std::uint16_t(port), m_impl->options.header_time_limit);
}

// Of use only after bind(). The token in it admits one request; after that the browser relies on
// the cookie.
std::string TestHost::url() const { return "http://" + m_impl->own_host() + "/?token=" + m_impl->token; }

// Blocks the calling thread until stop() is called from another one.
void TestHost::listen() { m_impl->server.listen_after_bind(); }

void TestHost::stop()
{
    // Streams go first: each holds a serving thread that may be waiting up to 15 seconds for
    // events, and the server waits for its threads before listen() returns.
    m_impl->events->close_all();
    m_impl->server.stop();
}

} // namespace folvyn::testhost
