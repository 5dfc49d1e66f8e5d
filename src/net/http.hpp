#pragma once

#include "base/error.hpp"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace folvyn::net {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct MultipartPart {
    std::string name;
    std::string data;
    std::optional<std::string> file_name; // sent as a file part when set
    std::optional<std::string> content_type; // e.g. "image/png"
};

struct Request {
    std::string method = "GET";
    std::string url;
    Headers headers;
    std::string body; // ignored when multipart is not empty
    std::vector<MultipartPart> multipart; // multipart/form-data body
    std::chrono::milliseconds time_out{std::chrono::minutes(5)}; // the whole exchange
    std::chrono::milliseconds connect_time_out{std::chrono::seconds(30)};
    bool follow_redirects = false;
    bool use_proxy = true; // false: never go through a proxy from the environment
    std::size_t max_body_bytes = 64u << 20;
    // Checked while the transfer runs; when it turns true the request ends with an Error.
    const std::atomic<bool>* stop = nullptr;
};

struct Response {
    long status = 0;
    Headers headers; // names as received
    std::string body;

    // The first header of this name, compared without regard to ASCII case.
    std::optional<std::string> header(std::string_view name) const;
};

// The reply's body was larger than the request's max_body_bytes: by its
// stated length (nothing was read) or while it streamed in.
class BodyTooLarge : public Error {
public:
    using Error::Error;
};

struct ClientOptions {
    // A CA bundle to trust instead of the system's (loopback stand-ins in tests).
    std::optional<std::string> ca_file;
    // Where to connect instead, per "HOST:PORT:CONNECT-TO-HOST:CONNECT-TO-PORT"
    // (libcurl's connect-to form): the address, the TLS name check and the
    // Host header stay those of the URL, so a loopback stand-in can answer
    // for a named host in tests.
    std::vector<std::string> connect_to;
};

// A blocking HTTP(S) client over libcurl. Any status is a Response; only
// transport failures (connection, time-out, TLS, size cap, stop) throw
// folvyn::Error with libcurl's own text as the cause. Thread-safe: each call
// uses its own handle.
class HttpClient {
public:
    explicit HttpClient(ClientOptions options = {});
    Response send(const Request& request) const;

private:
    ClientOptions m_options;
};

// The scheme and host of an http(s) URL (parse_url of base), both in lower
// case, or nullopt when it does not parse or has another scheme.
struct UrlOrigin {
    std::string scheme;
    std::string host;
};
std::optional<UrlOrigin> url_origin(std::string_view url);
// The host of an http(s) URL in lower case, or nullopt when it does not parse.
std::optional<std::string> url_host(std::string_view url);
// True when host equals domain or ends with "." + domain (ASCII case ignored).
bool host_matches(std::string_view host, std::string_view domain);

} // namespace folvyn::net
