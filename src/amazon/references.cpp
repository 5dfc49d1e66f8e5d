/*
 * Saves listing pictures to disk and chooses the few that accompany an agent run. Each address
 * passes is_listing_image_address, is fetched with redirects checked hop by hop, and has its
 * picture header examined before a file is written. idea_reference_images runs that download per
 * product and swallows its failures, while a direct caller of download_reference_images sees them.
 * The only shared state is the client setting, which is read and replaced under a lock; the
 * download functions take their client options as an argument.
 */
#include "amazon/references.hpp"

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/path_type.hpp"
#include "base/url.hpp"
#include "imgops/codecs.hpp"
#include "imgops/decode.hpp"
#include "json/record_text_writer.hpp"
#include "research/store.hpp"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <system_error>

namespace folvyn::amazon {

namespace {

// Guards image_host_setting; both accessors below hold it while they touch the value.
std::mutex image_host_lock;
net::ClientOptions image_host_setting;

constexpr std::string_view https_prefix = "https://";
constexpr std::chrono::seconds download_time_out{45};
// Redirects are followed by hand so that each hop passes the address rules.
constexpr int max_redirects = 10;

// The extension a saved picture takes from its address.
std::string extension_of_address(std::string_view address)
{
    // Only the text after the last dot counts, compared case-sensitively: "a.b.png" gives "png",
    // while "a.PNG" and "a.png?x=1" fall back to "jpg".
    const std::size_t dot = address.rfind('.');
    if (dot != std::string_view::npos) {
        const std::string_view tail = address.substr(dot + 1);
        if (tail == "jpg" || tail == "jpeg" || tail == "png" || tail == "webp")
            return std::string(tail);
    }
    return "jpg";
}

// The next address of a redirect: an absolute one as it stands, a path
// beginning with "/" on the same host; anything else is not followed.
std::optional<std::string> redirect_target(std::string_view from, const std::string& location)
{
    if (location.starts_with(https_prefix))
        return location;
    // "//host/path" also begins with a slash but names another host, so it must not be joined to
    // the current one.
    if (!location.starts_with("/") || location.starts_with("//"))
        return std::nullopt;
    const std::size_t host_end = from.find('/', https_prefix.size());
    return std::string(from.substr(0, host_end)) + location;
}

// The body of a picture address, or nullopt when it cannot be had: a failed
// request, a status outside 2xx, a redirect off the image hosts, a body over
// the size cap.
std::optional<std::string> fetch_picture(const net::HttpClient& client, std::string address)
{
    // Hop 0 is the first request, so at most 11 requests are sent: the original and ten redirects.
    for (int hop = 0; hop <= max_redirects; ++hop) {
        net::Request request;
        request.url = address;
        request.time_out = download_time_out;
        request.max_body_bytes = max_reference_bytes;
        net::Response response;
        try {
            response = client.send(request);
        } catch (const std::exception&) {
            return std::nullopt;
        }
        if (response.status >= 300 && response.status < 400) {
            const std::optional<std::string> location = response.header("Location");
            if (!location)
                return std::nullopt;
            std::optional<std::string> next = redirect_target(address, *location);
            // The new address must pass the same check as the first one, otherwise a redirect
            // could lead the client to any host.
            if (!next || !is_listing_image_address(*next))
                return std::nullopt;
            address = std::move(*next);
            continue;
        }
        if (response.status < 200 || response.status > 299)
            return std::nullopt;
        return std::move(response.body);
    }
    // Reached only when the eleventh answer was still a redirect.
    return std::nullopt;
}

// Whether the bytes are a PNG, JPEG or WebP picture whose header states sides
// and a raster within the limits. Nothing is decoded.
bool acceptable_picture(std::string_view body)
{
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
    // The format is told from the leading bytes, not from the address's extension. The min keeps
    // first() within a body shorter than 16 bytes, where a larger count would be undefined.
    const std::optional<imgops::ImageFormat> format = imgops::detect_format(bytes.first(std::min<std::size_t>(16, bytes.size())));
    if (!format)
        return false;
    // The raster limit is 10,000 x 10,000 x 4 = 400,000,000, so a picture has to respect the total
    // as well as the side limit.
    const imgops::DecodeLimits limits{max_reference_side, std::uint64_t(max_reference_side) * max_reference_side * 4};
    try {
        imgops::detail::HeaderInfo header;
        switch (*format) {
        case imgops::ImageFormat::png:
            header = imgops::detail::png_header(bytes, limits);
            break;
        case imgops::ImageFormat::jpeg:
            header = imgops::detail::jpeg_header(bytes, limits);
            break;
        case imgops::ImageFormat::webp:
            header = imgops::detail::webp_header(bytes, limits);
            break;
        // A format that detect_format knows but this list does not name is refused.
        default:
            return false;
        }
        imgops::detail::check_decode_limits(header, limits, 4);
        return header.width > 0 && header.height > 0;
    } catch (const std::exception&) {
        // An exception from a header reader or the limit check means "not acceptable", so one bad
        // picture does not end the whole download.
        return false;
    }
}

std::string two_digits(std::size_t position)
{
    // 24 bytes hold the 20 digits of the largest 64-bit value and the terminator. The width is a
    // minimum: 3 gives "03" and 24 gives "24".
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%02zu", position);
    return buffer;
}

} // namespace

net::ClientOptions image_host_client()
{
    // The returned copy is made before the lock is released, so a concurrent set_image_host_client
    // cannot change it halfway.
    std::lock_guard lock(image_host_lock);
    return image_host_setting;
}

void set_image_host_client(net::ClientOptions options)
{
    // Copies handed out earlier keep the old options; only later calls of image_host_client see
    // the new ones.
    std::lock_guard lock(image_host_lock);
    image_host_setting = std::move(options);
}

bool is_listing_image_address(std::string_view address)
{
    if (!address.starts_with(https_prefix))
        return false;
    const std::string_view rest = address.substr(https_prefix.size());
    const std::string_view host = rest.substr(0, rest.find('/'));
    // Refusing other characters also rules out ':' and '@', so a port or user part already fails
    // here, as does an upper-case host.
    for (char c : host) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'))
            return false;
    }
    bool on_image_host = false;
    // Each suffix begins with a dot, so "m.media-amazon.com" matches but "notmedia-amazon.com"
    // does not.
    for (std::string_view suffix : image_host_suffixes)
        on_image_host = on_image_host || host.ends_with(suffix);
    if (!on_image_host || rest.find("/images/I/") == std::string_view::npos)
        return false;
    // The text check above reads the host up to the first "/"; the request
    // goes to what a URL parser reads, which must be the same host.
    const std::optional<UrlParts> parts = parse_url(address);
    return parts && parts->scheme == "https" && parts->host == host && !parts->port && !parts->has_userinfo;
}

std::vector<ReferenceImage> download_reference_images(const std::filesystem::path& app_data, std::string_view asin,
    std::span<const std::string> addresses, std::string_view kind, const net::ClientOptions& client_options)
{
    const std::filesystem::path folder = research::reference_dir_for_asin(app_data, asin);
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    // create_directories reports no error for a folder that already exists, so a repeated run
    // passes. The second test makes sure that the path really is a folder.
    if (code || path_type(folder) != PathType::folder)
        throw_with_cause("cannot create " + folder.string(), code ? system_error_text(code) : "not a folder");
    const net::HttpClient client(client_options);

    std::vector<ReferenceImage> saved;
    const std::size_t considered = std::min(addresses.size(), max_reference_addresses);
    for (std::size_t i = 0; i < considered; ++i) {
        const std::string& address = addresses[i];
        if (!is_listing_image_address(address))
            continue;
        // The number is the address's place in the list, not a count of saved files: the third
        // address of kind "page" is "<ASIN>-page-03.<ext>" even if the second was skipped. A later
        // run therefore finds the same name for an unchanged list.
        const std::filesystem::path target = join_plain_name(
            folder, std::string(asin) + "-" + std::string(kind) + "-" + two_digits(i + 1) + "." + extension_of_address(address));
        if (path_type(target, Links::own) == PathType::file) {
            const std::uintmax_t size = std::filesystem::file_size(target, code);
            // An empty file, or one whose size cannot be read, falls through and is downloaded
            // again.
            if (!code && size > 0) {
                saved.push_back({target.string(), size, address, std::string(kind)});
                continue;
            }
        }
        std::optional<std::string> body = fetch_picture(client, address);
        // The body is checked in memory before anything is written, so a refused one leaves no
        // file behind.
        if (!body || !acceptable_picture(*body))
            continue;
        try {
            write_file_atomic(target, std::string_view(*body));
        } catch (const std::exception&) {
            // Unlike a failed download, a failed write ends the whole call; pictures written
            // before it stay on disk.
            rethrow_with_context("cannot write " + target.string());
        }
        saved.push_back({target.string(), body->size(), address, std::string(kind)});
    }
    // A returned list thus holds at least one picture, and an empty address list also ends here.
    if (saved.empty())
        throw Error("none of those images could be downloaded");
    return saved;
}

std::vector<ReferenceImage> idea_reference_images(const std::filesystem::path& app_data,
    const std::vector<research::ProductReport>& products, const net::ClientOptions& client)
{
    constexpr std::size_t max_covers = 2;
    constexpr std::size_t enough_pages = 6;
    constexpr std::size_t max_pictures = 8;
    std::vector<ReferenceImage> covers;
    std::vector<ReferenceImage> pages;
    // A listing that gives nothing is passed over: the others still help.
    const auto gather = [&](std::vector<ReferenceImage>& into, const research::ProductReport& product,
                            std::span<const std::string> addresses, std::string_view kind) {
        try {
            // The download returns its whole list or throws, so a listing that fails contributes
            // nothing to the result.
            for (ReferenceImage& image : download_reference_images(app_data, product.asin, addresses, kind, client))
                into.push_back(std::move(image));
        } catch (const std::exception&) {
            // This listing gives no pictures; the others still help.
        }
    };
    for (const research::ProductReport& product : products) {
        // The single cover is passed as a span of one. Each call adds at most one picture, so the
        // test before it keeps covers at 2.
        if (covers.size() < max_covers && !product.cover_image.empty())
            gather(covers, product, std::span(&product.cover_image, 1), "cover");
        // The test runs before two more are added, so 5 held pages can become 7. The resize below
        // brings the total back within its limit.
        if (pages.size() < enough_pages && !product.images.empty())
            gather(pages, product, std::span(product.images).first(std::min<std::size_t>(2, product.images.size())), "page");
    }
    covers.resize(std::min(covers.size(), max_covers));
    // Pages fill what the covers leave: 2 covers allow 6 pages, and no covers allow 8. Taking the
    // smaller size means resize only shrinks and never adds blank entries.
    pages.resize(std::min(pages.size(), max_pictures - covers.size()));
    covers.insert(covers.end(), std::make_move_iterator(pages.begin()), std::make_move_iterator(pages.end()));
    return covers;
}

std::string serialize_reference_list(const std::vector<ReferenceImage>& list)
{
    // The keys and their order come from the RecordInfo specialisation in the header, so a change
    // there changes this text.
    return to_json_compact(list);
}

} // namespace folvyn::amazon
