/*
 * Sends work to the Cindral relay as JSON over HTTP, follows the job to its end and brings back
 * the pictures it made. wait_for_cindral_job posts the request, takes the job id from the reply
 * and long-polls that id, with read_cindral_job turning replies into jobs or errors.
 * fetch_cindral_picture then takes an image entry from the finished job and gets its bytes by
 * download or from a local file. Both routes apply the same size limit, and the bytes must look
 * like an image before they are handed on. The relay address is worked out afresh from the
 * settings, so nothing is shared between calls.
 */
#include "cindral/client.hpp"

#include "ai/service.hpp"
#include "base/error.hpp"
#include "base/fd.hpp"
#include "base/ids.hpp"
#include "json/record_text_reader.hpp"
#include "base/unicode.hpp"
#include "base/url.hpp"
#include "imgops/sniff.hpp"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace folvyn::cindral {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view default_address = "http://127.0.0.1:7777";
// Longer than the 45000 ms that the wait address asks for, so a long poll with nothing new to
// report can come back before the client gives up on it.
constexpr auto request_time_out = std::chrono::seconds(60);
constexpr std::size_t title_limit = 200;
constexpr std::size_t source_limit = 100;
constexpr std::size_t job_start_limit = 200;

bool is_success(long status) { return status >= 200 && status <= 299; }

// The id is percent-encoded so that a character such as "/" or "?" in it cannot change the path.
// The tail is appended as it stands because it may carry a query of its own, as
// "/wait?timeout=45000" does.
std::string job_path(const std::string& base, const std::string& id, std::string_view tail)
{
    return base + "/api/jobs/" + ai::percent_encode(id) + std::string(tail);
}

// The cancel request's own outcome never matters.
void cancel_job(const net::HttpClient& client, const std::string& base, const std::string& id)
{
    // This request carries no stop flag. It is often sent because the flag is already set, and
    // passing the flag on would end the cancel request as well.
    try {
        client.send(relay_request("POST", job_path(base, id, "/cancel")));
    } catch (const std::exception&) {
        // The job is given up either way.
    }
}

std::string reference_name(std::size_t position, std::string_view mime)
{
    std::string_view extension = mime == "image/jpeg" ? "jpg" : mime == "image/webp" ? "webp" : "png";
    return "reference-" + std::to_string(position) + "." + std::string(extension);
}

// 127.0.0.0/8, ::1 and "localhost": a relay on this machine, whose saved
// file paths name files here.
bool is_loopback_host(std::string host)
{
    if (host == "localhost")
        return true;
    // An IPv6 host may come in its URL form, "[::1]"; inet_pton accepts the address only without
    // the brackets.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    in_addr v4{};
    if (::inet_pton(AF_INET, host.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return ::inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

unsigned effective_port(const UrlParts& url)
{
    if (url.port)
        return *url.port;
    return url.scheme == "https" ? 443 : url.scheme == "http" ? 80 : 0;
}

std::vector<std::uint8_t> read_local_picture(const settings::AppSettings& settings, const std::string& path)
{
    const std::optional<UrlParts> relay = parse_url(cindral_base_url(settings));
    const char* unavailable = "Cindral image is unavailable; update Cindral for Android download support";
    if (!relay || !is_loopback_host(relay->host))
        throw_with_cause(unavailable, "the relay is not on this machine, so its file paths do not name files here");
    // O_NOCTTY keeps a path that names a terminal from becoming the controlling terminal of the
    // process.
    const RegularFile file = open_regular_file(path, O_NOCTTY);
    if (file.error != 0)
        throw_with_cause(unavailable, std::generic_category().message(file.error));
    if (!file)
        throw_with_cause(unavailable, "not a regular file");
    // Refuses a file already known to be too large before a buffer of its size is allocated. The
    // loop below checks again, since the file can grow while it is read.
    if (file.size > picture_limit)
        throw Error("Cindral image is too large");
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.size));
    std::size_t filled = 0;
    for (;;) {
        // A full buffer is not yet the end of the file, so room is made for another read that can
        // return 0. For a 100-byte file the first read fills 100 bytes, the buffer grows to 65636
        // and the next read ends the loop. Growth stops at one byte past the limit, enough to
        // notice a file that is too large. The growth also keeps the read length above zero, since
        // a zero-length read would look like the end.
        if (filled == bytes.size())
            bytes.resize(std::min(bytes.size() + 65536, picture_limit + 1));
        const ssize_t got = ::read(file.fd.get(), bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw Error(std::generic_category().message(errno));
        if (got == 0)
            break;
        filled += static_cast<std::size_t>(got);
        if (filled > picture_limit)
            throw Error("Cindral image is too large");
    }
    // Cuts off the spare room added for the last read, so the result holds just the bytes of the
    // file.
    bytes.resize(filled);
    return bytes;
}

// Characters that parsers read differently (a backslash, blanks, controls)
// have no place in a download address.
bool plain_url_text(std::string_view url)
{
    return std::none_of(url.begin(), url.end(), [](char c) {
        // Compared as unsigned, because a plain char may be signed and bytes from 0x80 up would
        // then be negative and pass for controls.
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7f || c == '\\';
    });
}

std::vector<std::uint8_t> download_picture(const settings::AppSettings& settings, std::string_view reference)
{
    const std::string base = cindral_base_url(settings) + "/";
    const std::optional<UrlParts> origin = parse_url(base);
    if (!origin)
        throw Error("the relay address " + base + " is not an absolute URL");
    const std::string url = resolve_reference(base, reference);
    const std::optional<UrlParts> target = parse_url(url);
    if (!target)
        throw Error("the download address " + url + " is not an absolute URL");
    // The checks run on the resolved address, not on the reference, so a reference such as
    // "//elsewhere/x" is judged by the host it really leads to. They must come before the request
    // is sent.
    if (!plain_url_text(url) || target->has_userinfo || target->scheme != origin->scheme ||
        target->host != origin->host || effective_port(*target) != effective_port(*origin))
        throw Error("Cindral image download must use the configured local server");

    net::Request request = relay_request("GET", url);
    request.max_body_bytes = picture_limit;
    net::Response response;
    try {
        response = net::HttpClient().send(request);
    } catch (const net::BodyTooLarge&) {
        throw Error("Cindral image is too large");
    }
    if (response.status >= 400 && response.status <= 599)
        throw Error("the relay answered HTTP " + std::to_string(response.status) + " " +
            std::string(ai::status_reason(response.status)) + " for " + url);
    // Error statuses were handled above, and relay_request turns redirect following off, so a 302
    // ends here instead of leading to another address.
    if (!is_success(response.status))
        throw Error("Cindral image download was redirected");
    CindralDownload download;
    try {
        // The picture does not come as raw bytes: the body is a JSON record whose "data" holds it
        // in base64. The limit on the body therefore applies to the encoded text, which is about a
        // third longer than the picture.
        download = from_json_text<CindralDownload>(response.body);
    } catch (...) {
        rethrow_with_context("Cindral image download did not contain image data");
    }
    std::optional<std::vector<std::uint8_t>> bytes = base64_decode(download.data);
    if (!bytes)
        throw_with_cause("Invalid Cindral image encoding", "\"data\" is not padded standard base64");
    return std::move(*bytes);
}

} // namespace

std::string cindral_base_url(const settings::AppSettings& settings)
{
    std::string_view address = trim_white_space(settings.cindral_url);
    while (address.ends_with('/'))
        address.remove_suffix(1);
    return address.empty() ? std::string(default_address) : std::string(address);
}

net::Request relay_request(std::string method, std::string url)
{
    net::Request request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.time_out = request_time_out;
    request.follow_redirects = false;
    request.use_proxy = false;
    return request;
}

void cindral_job_labels(Json& request, std::string_view title)
{
    std::string clipped = clip_text(title, title_limit);
    if (!clipped.empty())
        request["title"] = std::move(clipped);
    request["source"] = clip_text("Folvyn", source_limit);
}

Json cindral_job_form(std::string_view provider, std::string_view model, std::string_view session,
    std::string_view title, std::string_view prompt, const std::vector<ai::ImageAttachment>& pictures)
{
    // The array is sent even when there are no pictures. Names count from 1, so a JPEG followed by
    // a WebP goes as "reference-1.jpg" and "reference-2.webp"; a type other than these two is
    // named "png".
    Json images = Json::array();
    for (std::size_t i = 0; i < pictures.size(); ++i)
        images.push_back(
            {{"name", reference_name(i + 1, pictures[i].mime_type)}, {"data", base64_encode(pictures[i].bytes)}});
    Json request = {{"provider", std::string(provider)}, {"prompt", std::string(prompt)}, {"images", std::move(images)},
        {"timeoutMs", 1'800'000}, {"meta", {{"from", "vellora-desk"}, {"kind", "text"}}}};
    cindral_job_labels(request, title);
    // A blank model or session is left out of the request altogether rather than sent as an empty
    // string.
    if (auto trimmed = trim_white_space(model); !trimmed.empty())
        request["model"] = std::string(trimmed);
    if (auto trimmed = trim_white_space(session); !trimmed.empty())
        request["session"] = std::string(trimmed);
    return request;
}

CindralJob read_cindral_job(const net::Response& response)
{
    // Repaired before parsing because the same text also goes into error messages, which must be
    // valid UTF-8 even when the body is not.
    const std::string body = to_valid_utf8(response.body);
    if (!is_success(response.status)) {
        std::string message = body;
        try {
            // If parsing throws, the assignment does not happen and message still holds the whole
            // body.
            message = from_json_text<CindralError>(body).error;
        } catch (const std::exception&) {
            // Not the relay's error record: the body itself is the message.
        }
        throw Error("HTTP " + std::to_string(response.status) + " " + std::string(ai::status_reason(response.status)) +
            ": " + message);
    }
    try {
        return from_json_text<CindralJob>(body);
    } catch (...) {
        rethrow_with_context(
            "Cindral answered something that is not a job: " + first_characters(body, job_start_limit));
    }
}

CindralJobResult wait_for_cindral_job(const settings::AppSettings& settings, const Json& request,
    const std::atomic<bool>* stop, const WaitOptions& options)
{
    const std::string base = cindral_base_url(settings);
    const net::HttpClient client;
    // Taken from the injected clock, as is the later limit check; the two readings are only
    // comparable when they come from the same clock.
    const auto start = options.now();

    // The submission carries no stop flag. A stop set meanwhile is noticed at the top of the first
    // round, when there is an id to cancel the job with.
    net::Request submit = relay_request("POST", base + "/api/jobs");
    submit.headers.emplace_back("Content-Type", "application/json");
    submit.body = json_compact(request);
    net::Response submitted;
    try {
        submitted = client.send(submit);
    } catch (const std::exception& e) {
        throw Error("Cindral is not answering at " + base + " (" + error_chain_text(e) + ") \u2014 start it first");
    }
    std::string id;
    try {
        id = read_cindral_job(submitted).id;
    } catch (...) {
        rethrow_with_context("Cindral refused the job");
    }

    const std::string wait_url = job_path(base, id, "/wait?timeout=45000");
    for (;;) {
        if (stop && stop->load()) {
            cancel_job(client, base, id);
            throw Error("stopped");
        }
        // Measured on the real clock even when options.now is replaced, because the pause below is
        // a real sleep.
        const auto asked = Clock::now();
        net::Request wait = relay_request("GET", wait_url);
        // A stop ends the long poll at once rather than after its 45 seconds.
        wait.stop = stop;
        net::Response waited;
        try {
            waited = client.send(wait);
        } catch (const std::exception& e) {
            // A stop makes the send fail like a lost connection would, so the flag is what tells
            // the two apart.
            if (stop && stop->load()) {
                cancel_job(client, base, id);
                throw Error("stopped");
            }
            throw Error("lost Cindral while waiting for the reply (" + error_chain_text(e) + ")");
        }
        CindralJob job = read_cindral_job(waited);
        if (job.status == "queued" || job.status == "running") {
            // Checked only while the job is unfinished, so a job that is done is still returned
            // when its reply arrives after the limit.
            if (options.now() - start > options.limit) {
                cancel_job(client, base, id);
                throw Error("Cindral took more than 30 minutes \u2014 gave up");
            }
            // With the default floor of 1000 ms, a reply after 200 ms is followed by a sleep of
            // 800 ms, and one after 45 seconds by none.
            if (const auto spent = Clock::now() - asked; spent < options.floor)
                std::this_thread::sleep_for(options.floor - spent);
            continue;
        }
        // A finished job without a result gives an empty one, and the callers decide whether that
        // is an error.
        if (job.status == "done")
            return job.result ? std::move(*job.result) : CindralJobResult{};
        if (job.status == "cancelled")
            throw Error("the job was cancelled in Cindral");
        // A status not named above also ends here, so an unknown word from the relay cannot keep
        // the loop going.
        throw Error("Cindral could not finish it (" + job.status + "): " + job.error.value_or("no reason given"));
    }
}

std::vector<std::uint8_t> fetch_cindral_picture(const settings::AppSettings& settings, const CindralJobImage& image)
{
    std::vector<std::uint8_t> bytes;
    try {
        // The download address wins when both are given, and the path is then not looked at.
        bytes = image.download_url ? download_picture(settings, *image.download_url)
                                   : read_local_picture(settings, image.path);
    } catch (...) {
        rethrow_with_context("Could not retrieve a Cindral image");
    }
    if (!imgops::looks_like_image(bytes))
        throw Error("Cindral returned a file that is not an image");
    return bytes;
}

std::string resolve_reference(std::string_view base, std::string_view reference)
{
    const auto colon = reference.find(':');
    const auto first_delimiter = reference.find_first_of("/?#");
    if (colon != std::string_view::npos && colon > 0 &&
        (first_delimiter == std::string_view::npos || colon < first_delimiter) &&
        std::isalpha(static_cast<unsigned char>(reference.front())))
        return std::string(reference); // has a scheme: absolute
    const auto scheme_end = base.find(':');
    const std::string_view scheme = base.substr(0, scheme_end + 1); // "http:"
    if (reference.starts_with("//"))
        return std::string(scheme) + std::string(reference);
    const auto authority_end = base.find_first_of("/?#", scheme.size() + 2);
    const std::string_view origin = base.substr(0, authority_end);
    if (reference.starts_with("/"))
        return std::string(origin) + std::string(reference);
    std::string_view directory = base.substr(0, base.find_first_of("?#"));
    if (reference.empty() || reference.starts_with("#"))
        return std::string(directory) + std::string(reference);
    if (reference.starts_with("?"))
        return std::string(directory) + std::string(reference);
    directory = directory.substr(0, directory.rfind('/') + 1);
    if (directory.size() <= origin.size())
        return std::string(origin) + "/" + std::string(reference);
    return std::string(directory) + std::string(reference);
}

} // namespace folvyn::cindral
