#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace folvyn::shell_core {

// One file of the embedded interface: its key ("/index.html") and where its
// brotli stream lies in the table's blob.
struct AssetEntry {
    std::string_view key;
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};

// A "'sha256-…'" policy source of an inline script of one page.
struct PageScriptHash {
    std::string_view page;
    std::string_view hash;
};

// The embedded interface: every file compressed as one raw brotli stream
// (RFC 7932), the policy hashes of the script files, and the hashes of the
// inline scripts of each page. Views only: the data is constant for the run.
struct AssetTable {
    std::span<const AssetEntry> entries; // sorted by key, byte order
    std::span<const std::uint8_t> blob;
    std::span<const std::string_view> script_hashes;
    std::span<const PageScriptHash> page_hashes;

    // The compressed stream of a key (exact match, case included).
    std::optional<std::span<const std::uint8_t>> compressed(std::string_view key) const;
    bool contains(std::string_view key) const { return compressed(key).has_value(); }

    // The uncompressed bytes, or nullopt when the key is absent or its stream
    // does not decompress. Decompresses on every call; nothing is cached.
    std::optional<std::vector<std::uint8_t>> read(std::string_view key) const;
};

// Decompresses one brotli stream; nullopt when it is not a complete, valid stream.
std::optional<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> stream);

} // namespace folvyn::shell_core
