/*
 * Performs blocking HTTP requests through libcurl and answers questions about URLs and host names.
 * Each send builds its own easy handle and a Transfer on the stack, and libcurl hands that
 * Transfer back to the body, header and progress callbacks while the request runs. A callback
 * can't throw through C code, so it sets a flag and aborts, and send turns the flag into an
 * exception afterwards. An HTTP error status such as 404 isn't an exception: it comes back in the
 * Response.
 */
#include "net/http.hpp"

#include "base/cptr.hpp"
#include "base/error.hpp"
#include "base/url.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>

namespace folvyn::net {

namespace {

using Easy = CPtr<CURL, curl_easy_cleanup>;
using Slist = CPtr<curl_slist, curl_slist_free_all>;
using Mime = CPtr<curl_mime, curl_mime_free>;

// Runs from the HttpClient constructor, so libcurl is set up before send asks for a handle, and
// once even if several threads create clients together.
void global_init()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// ASCII-style case folding for header and host names. The size test must come first, because
// std::equal reads as many characters from b as a has.
bool iequals(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        // std::tolower is undefined for negative values, which a plain char can hold.
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

struct Transfer {
    Response response;
    std::size_t max_body_bytes = 0;
    bool too_large = false;
    // Borrowed from the request, so the flag must outlive the call to send. Null means the
    // transfer can't be stopped early.
    const std::atomic<bool>* stop = nullptr;
    bool stopped = false;
};

size_t on_body(char* data, size_t size, size_t count, void* user)
{
    auto& transfer = *static_cast<Transfer*>(user);
    size_t bytes = size * count;
    // Counts bytes after decompression, so a small compressed reply can't grow past the cap. With
    // a cap of 10 and 8 bytes held, a chunk of 3 is refused whole, while a chunk of 2 just fits.
    if (transfer.response.body.size() + bytes > transfer.max_body_bytes) {
        transfer.too_large = true;
        return 0; // makes libcurl fail the transfer with a write error
    }
    transfer.response.body.append(data, bytes);
    return bytes;
}

size_t on_header(char* data, size_t size, size_t count, void* user)
{
    auto& transfer = *static_cast<Transfer*>(user);
    std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        transfer.response.headers.clear(); // a new response (after 100 Continue or a redirect)
        return line.size();
    }
    // The blank line that ends the headers has no colon and is skipped. "Content-Type:
    // text/html\r\n" is stored as "Content-Type" and "text/html".
    auto colon = line.find(':');
    if (colon != std::string_view::npos) {
        auto value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' '))
            value.remove_suffix(1);
        transfer.response.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
    }
    return line.size();
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto& transfer = *static_cast<Transfer*>(user);
    if (transfer.stop && transfer.stop->load()) {
        transfer.stopped = true;
        return 1;
    }
    return 0;
}

// The value goes through C varargs without conversion, so callers must pass the exact type the
// option expects: 1L rather than 1, or a curl_off_t for the _LARGE options.
void set(CURL* easy, CURLoption option, auto value)
{
    CURLcode code = curl_easy_setopt(easy, option, value);
    if (code != CURLE_OK)
        throw Error(curl_easy_strerror(code));
}

} // namespace

// Ignores case and returns a copy of the first match; repeats of a header can be read only from
// headers.
std::optional<std::string> Response::header(std::string_view name) const
{
    for (const auto& [key, value] : headers) {
        if (iequals(key, name))
            return value;
    }
    return std::nullopt;
}

HttpClient::HttpClient(ClientOptions options)
    : m_options(std::move(options))
{
    global_init();
}

Response HttpClient::send(const Request& request) const
{
    Easy easy(curl_easy_init());
    if (!easy)
        throw Error("cannot start an HTTP request");
    Transfer transfer;
    transfer.max_body_bytes = request.max_body_bytes;
    transfer.stop = request.stop;

    CURL* h = easy.get();
    set(h, CURLOPT_URL, request.url.c_str());
    set(h, CURLOPT_PROTOCOLS_STR, "http,https");
    set(h, CURLOPT_NOSIGNAL, 1L);
    set(h, CURLOPT_TIMEOUT_MS, static_cast<long>(request.time_out.count()));
    set(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connect_time_out.count()));
    set(h, CURLOPT_FOLLOWLOCATION, request.follow_redirects ? 1L : 0L);
    set(h, CURLOPT_MAXREDIRS, 10L);
    // A stated length above the cap ends the transfer before the body is read.
    set(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_body_bytes));
    if (!request.use_proxy)
        set(h, CURLOPT_PROXY, "");
    if (m_options.ca_file)
        set(h, CURLOPT_CAINFO, m_options.ca_file->c_str());
    Slist connect_to;
    for (const std::string& rule : m_options.connect_to) {
        curl_slist* next = curl_slist_append(connect_to.get(), rule.c_str());
        if (!next)
            throw Error("cannot build the connection rules");
        // The new head already includes the old nodes, so ownership is released first; reset alone
        // would free them. If the append fails, connect_to still owns the old list.
        connect_to.release();
        connect_to.reset(next);
    }
    if (connect_to)
        set(h, CURLOPT_CONNECT_TO, connect_to.get());
    set(h, CURLOPT_ACCEPT_ENCODING, ""); // every encoding libcurl can decode
    set(h, CURLOPT_WRITEFUNCTION, on_body);
    set(h, CURLOPT_WRITEDATA, &transfer);
    set(h, CURLOPT_HEADERFUNCTION, on_header);
    set(h, CURLOPT_HEADERDATA, &transfer);
    set(h, CURLOPT_XFERINFOFUNCTION, on_progress);
    set(h, CURLOPT_XFERINFODATA, &transfer);
    set(h, CURLOPT_NOPROGRESS, 0L);

    Slist headers;
    for (const auto& [name, value] : request.headers) {
        std::string line = name + ": " + value;
        curl_slist* next = curl_slist_append(headers.get(), line.c_str());
        if (!next)
            throw Error("cannot build the request headers");
        headers.release();
        headers.reset(next);
    }
    if (headers)
        set(h, CURLOPT_HTTPHEADER, headers.get());

    Mime mime;
    // Multipart parts win over body, which is then ignored.
    if (!request.multipart.empty()) {
        mime.reset(curl_mime_init(h));
        for (const auto& part : request.multipart) {
            curl_mimepart* p = curl_mime_addpart(mime.get());
            curl_mime_name(p, part.name.c_str());
            curl_mime_data(p, part.data.data(), part.data.size());
            if (part.file_name)
                curl_mime_filename(p, part.file_name->c_str());
            if (part.content_type)
                curl_mime_type(p, part.content_type->c_str());
        }
        set(h, CURLOPT_MIMEPOST, mime.get());
    } else if (request.method != "GET" || !request.body.empty()) {
        set(h, CURLOPT_POSTFIELDS, request.body.data());
        set(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }
    // Setting post fields or a mime body makes libcurl send POST, and a custom request changes
    // just the verb. PUT therefore sends its body as PUT, and a GET with a body stays GET.
    if (request.method != "GET" && request.method != "POST")
        set(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    else if (request.method == "GET" && request.multipart.empty() && !request.body.empty())
        set(h, CURLOPT_CUSTOMREQUEST, "GET");

    // The flags are tested before the general code, since an abort from a callback would otherwise
    // be reported as a plain write or callback error.
    CURLcode code = curl_easy_perform(h);
    auto host = url_host(request.url).value_or(request.url);
    if (transfer.too_large || code == CURLE_FILESIZE_EXCEEDED)
        throw BodyTooLarge(
            "the reply from " + host + " is larger than " + std::to_string(request.max_body_bytes) + " bytes");
    if (transfer.stopped)
        throw Error("the request to " + host + " was stopped");
    if (code != CURLE_OK)
        throw_with_cause("the request to " + host + " failed", curl_easy_strerror(code));
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &transfer.response.status);
    // A member isn't moved automatically on return, so the explicit move avoids copying the body.
    return std::move(transfer.response);
}

// Gives nothing for a URL that doesn't parse, has no host, or uses a scheme other than http and
// https.
std::optional<UrlOrigin> url_origin(std::string_view url)
{
    std::optional<UrlParts> parts = parse_url(url);
    if (!parts || (parts->scheme != "http" && parts->scheme != "https") || parts->host.empty())
        return std::nullopt;
    return UrlOrigin{std::move(parts->scheme), std::move(parts->host)};
}

std::optional<std::string> url_host(std::string_view url)
{
    if (std::optional<UrlOrigin> origin = url_origin(url))
        return std::move(origin->host);
    return std::nullopt;
}

// True for the domain itself and its subdomains. For "api.example.com" and "example.com", index 15
// - 11 - 1 = 3 holds the dot, so it matches; "badexample.com" has 'd' at index 2 and doesn't. The
// longer-than test guards the unsigned subtraction from wrapping.
bool host_matches(std::string_view host, std::string_view domain)
{
    if (host.size() == domain.size())
        return iequals(host, domain);
    return host.size() > domain.size() && host[host.size() - domain.size() - 1] == '.' &&
        iequals(host.substr(host.size() - domain.size()), domain);
}

} // namespace folvyn::net
