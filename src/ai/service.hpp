#pragma once

#include "base/error.hpp"
#include "base/url.hpp"
#include "json/json_text.hpp"
#include "net/http.hpp"
#include "settings/ai_log.hpp"
#include "settings/enums.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The request pattern shared by every call to the OpenAI and Gemini HTTP
// APIs: a fresh client with a whole-request time-out, the user's key in a
// header, one explanatory sentence for a refused request, the body read as
// JSON and the token counts taken from it.
namespace folvyn::ai {

using settings::AiProvider;
using settings::Usage;

// Where the two services are reached. The program never changes it; tests
// point it at loopback stand-ins and shorten the time-outs.
struct AiService {
    std::string openai_url = "https://api.openai.com";
    std::string gemini_url = "https://generativelanguage.googleapis.com";
    std::optional<std::string> ca_file;
    // When set, replaces the whole-request time-out of every AI request.
    std::optional<std::chrono::milliseconds> time_out;
    // The first pause after a "429 Too Many Requests" that names no
    // Retry-After; it doubles with each further one.
    std::chrono::milliseconds rate_limit_pause{std::chrono::seconds(5)};
};
AiService ai_service();
void set_ai_service(AiService service);

// The base address of a provider's API, without a trailing slash.
std::string api_base(AiProvider provider);
// "OpenAI" or "Gemini".
std::string_view provider_title(AiProvider provider);

// One client per request; its time-out covers the exchange from connecting
// until the body has been read.
struct AiClient {
    net::HttpClient http;
    std::chrono::milliseconds time_out;
    // When set, its turning true ends the request in flight ("stopped").
    const std::atomic<bool>* stop = nullptr;
    // How often a request answered "429 Too Many Requests" is sent again,
    // after the pause the service asks for (Retry-After, at most a minute)
    // or a doubling one of its own. 0: the 429 is the answer.
    int rate_limit_retries = 0;
};
AiClient http_client_with_timeout(std::uint32_t seconds);

// Key styles: OpenAI "Authorization: Bearer <key>", Gemini "x-goog-api-key".
void with_bearer_key(net::Request& request, std::string_view key);
void with_gemini_key(net::Request& request, std::string_view key);
void with_provider_key(net::Request& request, AiProvider provider, std::string_view key);
// Compact JSON body; Content-Type application/json unless one is set already.
void with_json_body(net::Request& request, const Json& body);

// A request to the provider's API with its key header; redirects are never
// followed (the key header would travel to the next host).
net::Request ai_request(
    const AiClient& client, std::string method, std::string url, AiProvider provider, std::string_view key);
// Sends (again after a 429, as the client allows); a transport failure (a
// key that is not a valid header value included) throws Error with the
// transport's text.
net::Response send_request(const AiClient& client, const net::Request& request);

// Turns the failure of send_request in flight (call in a catch block) into
// the user's sentence: "stopped" when the client's stop flag ended it,
// "<provider> answered, but the reply was larger than <n> MiB" for a reply
// over the size cap (the service did answer, and may have charged for it),
// else "could not reach the <provider> API" with the cause.
[[noreturn]] void rethrow_send_failure(const AiClient& client, const net::Request& request, AiProvider provider);
net::Response post_json(
    const AiClient& client, std::string url, AiProvider provider, std::string_view key, const Json& body);

// The sentence for a refused request: "<label> failed (<status> <reason>)<hint>: <message>".
// Anything in the provider's text that matches the key is masked.
Error api_error_text(const net::Response& response, std::string_view label, std::string_view key);
// The whole body as one JSON value (nesting limited); throws the parser's error.
Json response_json(const net::Response& response);
Usage parse_usage(const Json& reply);

// The standard exchange: send, refuse a non-2xx status with api_error_text,
// read the body as JSON. Transport errors become "could not reach the
// <provider> API", unreadable bodies "unreadable <provider> reply", each with
// the cause attached. No message of the error carries the key.
Json exchange(const AiClient& client, const net::Request& request, AiProvider provider, std::string_view label,
    std::string_view key);

// Every byte outside the URL's unreserved set as %XX (model ids in paths).
using folvyn::percent_encode;
// The text with every run of at least 12 characters (or the whole key when it
// is shorter) that also occurs in the key replaced by "[hidden key]".
std::string mask_key(std::string_view text, std::string_view key);
// Rethrows the exception in flight (call in a catch block) with the key
// masked in every message of its chain (rethrow_with_secrets_masked).
[[noreturn]] void rethrow_with_key_masked(std::string_view key);
// "Not Found" for 404 and so on; "<unknown status code>" for others.
std::string_view status_reason(long status);

// Whole milliseconds since the start.
std::uint64_t elapsed_ms(std::chrono::steady_clock::time_point start);

} // namespace folvyn::ai
