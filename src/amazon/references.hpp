#pragma once

// Reference pictures: a listing's own pictures saved in
// "<app data>/inspiration/<ASIN>" as "<ASIN>-<kind>-<NN>.<ext>".

#include "json/record.hpp"
#include "net/http.hpp"
#include "research/records.hpp"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace folvyn::amazon {

// One saved (or kept) picture.
struct ReferenceImage {
    std::string path;
    std::uint64_t bytes = 0;
    std::string source; // the address as given
    std::string kind; // "page" or "cover"
    bool operator==(const ReferenceImage&) const = default;
};

// The listing-image hosts a reference address may name (a host ends in one).
inline constexpr std::string_view image_host_suffixes[] = {".media-amazon.com", ".ssl-images-amazon.com"};

// At most this many addresses of one list are considered.
inline constexpr std::size_t max_reference_addresses = 24;
// A body larger than this is dropped while it streams in.
inline constexpr std::uint64_t max_reference_bytes = 20u << 20;
// A picture whose header states a larger side is not kept: listing pictures
// are a few thousand pixels, and the planner decodes what is kept here.
inline constexpr std::uint32_t max_reference_side = 10'000;

// Whether an address may be fetched: "https://", a host of lower-case letters,
// digits, '-' and '.' that ends in an image-host suffix (no port, no user
// part), and "/images/I/" after the scheme.
bool is_listing_image_address(std::string_view address);

// Downloads the first 24 addresses one after another into the ASIN's folder.
// The folder is research::reference_dir_for_asin's. An address that is refused, fails, answers outside 2xx, redirects off the
// image hosts, is too large or is not a PNG, JPEG or WebP picture within the
// side limit is skipped; its position is not reused. A non-empty file already
// at the target name is kept without a request. Files are written through a
// temporary name. Fails with "invalid ASIN", "cannot create <folder>",
// "cannot write <path>" or "none of those images could be downloaded".
// `client` configures the HTTP client (a CA file and connection rules for
// loopback stand-ins).
std::vector<ReferenceImage> download_reference_images(const std::filesystem::path& app_data, std::string_view asin,
    std::span<const std::string> addresses, std::string_view kind, const net::ClientOptions& client = {});

// The reference pictures of an agent run's listings: the cover of each
// product until 2 covers are saved, and its first two gallery pictures until
// 6 are held; a product whose download fails adds nothing. At most 2 covers,
// then pages up to 8 pictures in all.
std::vector<ReferenceImage> idea_reference_images(const std::filesystem::path& app_data,
    const std::vector<research::ProductReport>& products, const net::ClientOptions& client = {});

// How the listing-image hosts are reached by the commands that save reference
// pictures. Tests point them at a loopback stand-in; the program never
// changes it.
net::ClientOptions image_host_client();
void set_image_host_client(net::ClientOptions options);

// The compact JSON array of the list: "path", "bytes", "source", "kind".
std::string serialize_reference_list(const std::vector<ReferenceImage>& list);

} // namespace folvyn::amazon

namespace folvyn {

template <>
struct RecordInfo<amazon::ReferenceImage> {
    static constexpr std::string_view name = "ReferenceImage";
    static constexpr auto fields = std::tuple {
        field("path", &amazon::ReferenceImage::path),
        field("bytes", &amazon::ReferenceImage::bytes),
        field("source", &amazon::ReferenceImage::source),
        field("kind", &amazon::ReferenceImage::kind),
    };
};

} // namespace folvyn
