/*
 * Carries a request to OpenAI or Gemini and brings back JSON or an error fit to show the user. The
 * usual path is a client with a time-out, a request built with the key header, then exchange,
 * which sends it, waits out rate limits, turns a refused status into a sentence and parses the
 * body. Failures gain context on the way up, and exchange masks the key last, so the added context
 * is covered too. The service addresses and timing sit in one process-wide setting behind a mutex,
 * which callers read as a copy.
 */
#include "ai/service.hpp"

#include "base/secrets.hpp"
#include "base/unicode.hpp"
#include "store/json_value.hpp"

#include <algorithm>
#include <charconv>
#include <mutex>
#include <thread>
#include <utility>

namespace folvyn::ai {

namespace {

// Guards service_setting; held just for the copy or the move, never during a request.
std::mutex service_lock;
AiService service_setting;

constexpr std::size_t error_excerpt_chars = 300;

const char* const zero_quota_hint =
    " \u2014 this key is not entitled to that model at all: the quota is zero, not used up, so waiting will "
    "not help. Press Load beside the model box in Settings to list the models your key can actually call, "
    "and pick one. Free Gemini keys get the Flash models but not the Pro ones.";

// The hint that api_error_text puts between the status and the provider's message. The message is
// searched only for 429, where a quota of zero needs different advice from one that is used up:
// waiting cannot cure it.
std::string_view status_hint(long status, std::string_view message)
{
    switch (status) {
    case 400:
        return " \u2014 the model may have rejected the prompt or the requested size";
    case 401:
    case 403:
        return " \u2014 check the API key in Settings";
    case 429:
        if (message.find("limit: 0") != std::string_view::npos)
            return zero_quota_hint;
        return " \u2014 rate limited or out of quota";
    default:
        return "";
    }
}

// The first `count` characters of valid UTF-8 text.
std::string first_chars(std::string_view text, std::size_t count)
{
    // Counts code points, not bytes, so the cut never falls inside a multi-byte character: 2
    // characters of "éab" are the 3 bytes of "éa".
    std::size_t pos = 0;
    for (std::size_t n = 0; n < count && pos < text.size(); ++n)
        next_code_point(text, pos);
    return std::string(text.substr(0, pos));
}

// Refuses control characters except tab, so a key holding a line break cannot end its header early
// and start another one. The cast to unsigned char keeps bytes from 0x80 up from looking negative,
// and they pass.
bool is_header_value(std::string_view value)
{
    return std::none_of(value.begin(), value.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        return (u < 0x20 && u != '\t') || u == 0x7f;
    });
}

// Sets found anew on each call, so one flag can serve several lookups. A member that is present
// with the value 0 counts as found; a negative, fractional or text value does not, and yields 0.
std::uint64_t unsigned_member(const Json& object, const char* key, bool& found)
{
    auto it = object.find(key);
    found = it != object.end() && it->is_number_unsigned();
    return found ? it->get<std::uint64_t>() : 0;
}

} // namespace

AiService ai_service()
{
    // The copy is made before the lock is released, so callers hold a consistent snapshot that a
    // later set_ai_service does not change.
    std::lock_guard lock(service_lock);
    return service_setting;
}

void set_ai_service(AiService service)
{
    std::lock_guard lock(service_lock);
    service_setting = std::move(service);
}

std::string api_base(AiProvider provider)
{
    AiService service = ai_service();
    std::string base = provider == AiProvider::open_ai ? service.openai_url : service.gemini_url;
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base;
}

std::string_view provider_title(AiProvider provider) { return provider == AiProvider::open_ai ? "OpenAI" : "Gemini"; }

AiClient http_client_with_timeout(std::uint32_t seconds)
{
    AiService service = ai_service();
    try {
        // A time-out in the service setting wins over the caller's seconds. The stop flag and the
        // retry count keep their defaults, no flag and no retries, until the caller sets them on
        // the returned client.
        return AiClient{net::HttpClient({service.ca_file}),
            service.time_out.value_or(std::chrono::milliseconds(std::chrono::seconds(seconds)))};
    } catch (...) {
        rethrow_with_context("could not start the HTTP client");
    }
}

void with_bearer_key(net::Request& request, std::string_view key)
{
    request.headers.emplace_back("Authorization", "Bearer " + std::string(key));
}

void with_gemini_key(net::Request& request, std::string_view key)
{
    request.headers.emplace_back("x-goog-api-key", std::string(key));
}

void with_provider_key(net::Request& request, AiProvider provider, std::string_view key)
{
    if (provider == AiProvider::open_ai)
        with_bearer_key(request, key);
    else
        with_gemini_key(request, key);
}

void with_json_body(net::Request& request, const Json& body)
{
    request.body = json_compact(body);
    // Header names are case-insensitive, so "content-type" set by a caller must also stop a second
    // one from being added.
    bool has_type = std::any_of(request.headers.begin(), request.headers.end(), [](const auto& header) {
        std::string name = header.first;
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        return name == "content-type";
    });
    if (!has_type)
        request.headers.emplace_back("Content-Type", "application/json");
}

net::Request ai_request(
    const AiClient& client, std::string method, std::string url, AiProvider provider, std::string_view key)
{
    net::Request request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.time_out = client.time_out;
    // Connecting may not take longer than the whole request is allowed, which matters when a short
    // time-out is set.
    request.connect_time_out = std::min(request.connect_time_out, client.time_out);
    request.follow_redirects = false;
    // Just the pointer is passed on; the flag must stay alive until the request has ended.
    request.stop = client.stop;
    with_provider_key(request, provider, key);
    return request;
}

namespace {

constexpr auto longest_rate_limit_pause = std::chrono::seconds(60);

// The pause a 429 asks for: Retry-After in whole seconds, else the doubling
// pause of the attempt; never more than a minute.
std::chrono::milliseconds rate_limit_pause(const net::Response& response, int attempt)
{
    // With the default of 5 seconds, attempts 0 to 3 give 5, 10, 20 and 40 seconds, and attempt 4
    // gives 80, which the last line cuts to 60. Limiting the exponent to 10 keeps the shift and
    // the product small however many retries are allowed.
    std::chrono::milliseconds pause = ai_service().rate_limit_pause * (1 << std::min(attempt, 10));
    if (std::optional<std::string> after = response.header("Retry-After")) {
        const std::string_view text = trim_white_space(*after);
        std::uint64_t seconds = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
        // The whole text must be a number. "30" gives 30 seconds and "120" is cut to 60, while a
        // date such as HTTP also permits, or a number too large for 64 bits, leaves the doubling
        // pause in place.
        if (error == std::errc() && end == text.data() + text.size() && !text.empty())
            pause = std::chrono::seconds(std::min<std::uint64_t>(seconds, longest_rate_limit_pause.count()));
    }
    return std::min<std::chrono::milliseconds>(pause, longest_rate_limit_pause);
}

// Sleeps for the pause in short steps; false when the stop flag ended it.
bool pause_unless_stopped(const AiClient& client, std::chrono::milliseconds pause)
{
    const auto until = std::chrono::steady_clock::now() + pause;
    while (std::chrono::steady_clock::now() < until) {
        if (client.stop && client.stop->load())
            return false;
        // Time may pass the deadline between the loop test and this line, so the rest can be
        // negative; the clamp makes that zero. Its upper bound of 100 ms is about how long a
        // raised stop flag can go unnoticed.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        std::this_thread::sleep_for(std::clamp(left, std::chrono::milliseconds(0), std::chrono::milliseconds(100)));
    }
    return true;
}

} // namespace

net::Response send_request(const AiClient& client, const net::Request& request)
{
    // Checked once before the first attempt, since the same request is sent each time. The error
    // names the header but not its value, which may be the key.
    for (const auto& [name, value] : request.headers) {
        if (!is_header_value(value))
            throw Error("the " + name + " header is not a valid header value");
    }
    for (int attempt = 0;; ++attempt) {
        net::Response response = client.http.send(request);
        // The count is of repeats, not sends: with rate_limit_retries at 2 a request goes out at
        // most three times, and the third 429 is returned as the response. Other statuses, errors
        // included, are returned at once for the caller to judge.
        if (response.status != 429 || attempt >= client.rate_limit_retries)
            return response;
        if (!pause_unless_stopped(client, rate_limit_pause(response, attempt)))
            throw Error("stopped while waiting out the service's rate limit");
    }
}

void rethrow_send_failure(const AiClient& client, const net::Request& request, AiProvider provider)
{
    const std::string title(provider_title(provider));
    try {
        // Throws the exception in flight again so that the handlers below can sort it by type.
        throw;
    } catch (const net::BodyTooLarge&) {
        // A cap that is a whole number of MiB is shown as such, any other in bytes: 8388608 reads
        // "8 MiB", while 1500000 shifts down to 1, does not shift back to itself, and reads
        // "1500000 bytes".
        const std::size_t mib = request.max_body_bytes >> 20;
        const std::string cap = mib << 20 == request.max_body_bytes
            ? std::to_string(mib) + " MiB"
            : std::to_string(request.max_body_bytes) + " bytes";
        throw Error(title + " answered, but the reply was larger than " + cap + " and was not read");
    } catch (...) {
        // Stopping surfaces as a failed send or a broken-off pause, so the flag is asked rather
        // than the exception type; otherwise the user's own stop would be reported as an
        // unreachable service.
        if (client.stop && client.stop->load())
            throw Error("stopped");
        rethrow_with_context("could not reach the " + title + " API");
    }
}

net::Response post_json(
    const AiClient& client, std::string url, AiProvider provider, std::string_view key, const Json& body)
{
    net::Request request = ai_request(client, "POST", std::move(url), provider, key);
    with_json_body(request, body);
    return send_request(client, request);
}

Error api_error_text(const net::Response& response, std::string_view label, std::string_view key)
{
    // Made valid first, because first_chars relies on valid UTF-8.
    const std::string text = to_valid_utf8(response.body);
    std::string message;
    bool from_json = false;
    try {
        Json value = store::parse_json_value(text);
        if (value.is_object()) {
            // Both providers' errors are looked for in one shape, {"error": {"message": "..."}}.
            // When any part is missing or of another type, from_json stays false and the raw body
            // is used.
            auto error = value.find("error");
            if (error != value.end() && error->is_object()) {
                auto inner = error->find("message");
                if (inner != error->end() && inner->is_string()) {
                    message = inner->get<std::string>();
                    from_json = true;
                }
            }
        }
    } catch (const std::exception&) {
        // Not the service's error shape: the body is shown as it came.
    }
    // Masked before the cut, so that no piece of the key is left at its end.
    if (!from_json)
        message = first_chars(mask_key(text, key), error_excerpt_chars);
    // A message taken from JSON goes in at full length; just a raw body is cut to the excerpt. The
    // hint is chosen from that same message.
    std::string sentence = std::string(label) + " failed (" + std::to_string(response.status) + " " +
        std::string(status_reason(response.status)) + ")" + std::string(status_hint(response.status, message)) + ": " +
        message;
    // This pass is what masks a message that came from JSON, which was not masked above.
    return Error(mask_key(sentence, key));
}

Json response_json(const net::Response& response) { return store::parse_json_value(response.body); }

Usage parse_usage(const Json& reply)
{
    Usage usage;
    if (!reply.is_object())
        return usage;
    bool found = false;
    auto gemini = reply.find("usageMetadata");
    // Any non-null usageMetadata settles the reply as Gemini's, and "usage" is then not looked at,
    // even if the counts turn out to be missing and stay at their defaults.
    if (gemini != reply.end() && !gemini->is_null()) {
        if (gemini->is_object()) {
            usage.input_tokens = unsigned_member(*gemini, "promptTokenCount", found);
            usage.output_tokens = unsigned_member(*gemini, "candidatesTokenCount", found);
        }
        return usage;
    }
    auto openai = reply.find("usage");
    if (openai == reply.end() || !openai->is_object())
        return usage;
    // OpenAI's counts come under two pairs of names. The second is tried when the first is absent,
    // not when it is 0, and input and output are decided separately.
    usage.input_tokens = unsigned_member(*openai, "prompt_tokens", found);
    if (!found)
        usage.input_tokens = unsigned_member(*openai, "input_tokens", found);
    usage.output_tokens = unsigned_member(*openai, "completion_tokens", found);
    if (!found)
        usage.output_tokens = unsigned_member(*openai, "output_tokens", found);
    return usage;
}

namespace {

Json exchange_unmasked(const AiClient& client, const net::Request& request, AiProvider provider, std::string_view label,
    std::string_view key)
{
    const std::string title(provider_title(provider));
    net::Response response;
    try {
        response = send_request(client, request);
    } catch (...) {
        // Does not return, so the code below always has a response that was really received.
        rethrow_send_failure(client, request, provider);
    }
    if (response.status < 200 || response.status > 299)
        throw api_error_text(response, label, key);
    try {
        return response_json(response);
    } catch (...) {
        rethrow_with_context("unreadable " + title + " reply");
    }
}

} // namespace

Json exchange(const AiClient& client, const net::Request& request, AiProvider provider, std::string_view label,
    std::string_view key)
{
    try {
        return exchange_unmasked(client, request, provider, label, key);
    } catch (...) {
        // Wraps the whole exchange, so transport, status and parse errors all leave through the
        // one mask.
        rethrow_with_key_masked(key);
    }
}

void rethrow_with_key_masked(std::string_view key)
{
    // The masking helpers take a list of secrets, so the single key is wrapped in an array of one.
    const std::string secrets[] = {std::string(key)};
    rethrow_with_secrets_masked(secrets);
}

std::string mask_key(std::string_view text, std::string_view key)
{
    const std::string secrets[] = {std::string(key)};
    return mask_secrets(text, secrets);
}

// The phrase is looked up from the number, so error sentences read the same whatever reason text a
// server sends.
std::string_view status_reason(long status)
{
    switch (status) {
    case 100:
        return "Continue";
    case 101:
        return "Switching Protocols";
    case 102:
        return "Processing";
    case 103:
        return "Early Hints";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 202:
        return "Accepted";
    case 203:
        return "Non Authoritative Information";
    case 204:
        return "No Content";
    case 205:
        return "Reset Content";
    case 206:
        return "Partial Content";
    case 207:
        return "Multi-Status";
    case 208:
        return "Already Reported";
    case 226:
        return "IM Used";
    case 300:
        return "Multiple Choices";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 304:
        return "Not Modified";
    case 305:
        return "Use Proxy";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 402:
        return "Payment Required";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 406:
        return "Not Acceptable";
    case 407:
        return "Proxy Authentication Required";
    case 408:
        return "Request Timeout";
    case 409:
        return "Conflict";
    case 410:
        return "Gone";
    case 411:
        return "Length Required";
    case 412:
        return "Precondition Failed";
    case 413:
        return "Payload Too Large";
    case 414:
        return "URI Too Long";
    case 415:
        return "Unsupported Media Type";
    case 416:
        return "Range Not Satisfiable";
    case 417:
        return "Expectation Failed";
    case 418:
        return "I'm a teapot";
    case 421:
        return "Misdirected Request";
    case 422:
        return "Unprocessable Entity";
    case 423:
        return "Locked";
    case 424:
        return "Failed Dependency";
    case 426:
        return "Upgrade Required";
    case 428:
        return "Precondition Required";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 451:
        return "Unavailable For Legal Reasons";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    case 505:
        return "HTTP Version Not Supported";
    case 506:
        return "Variant Also Negotiates";
    case 507:
        return "Insufficient Storage";
    case 508:
        return "Loop Detected";
    case 510:
        return "Not Extended";
    case 511:
        return "Network Authentication Required";
    default:
        return "<unknown status code>";
    }
}

std::uint64_t elapsed_ms(std::chrono::steady_clock::time_point start)
{
    // The steady clock never runs backwards, so for a start taken earlier the difference is not
    // negative and the cast to unsigned is sound. Part milliseconds are dropped: 1999 microseconds
    // give 1.
    auto elapsed = std::chrono::steady_clock::now() - start;
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

} // namespace folvyn::ai
