#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace folvyn {

// A random version-4 UUID: 36 lower-case characters with hyphens.
std::string uuid_v4();
// The same text made of these bytes, with the version and variant bits set:
// for an id derived from something rather than drawn at random.
std::string uuid_v4_text(std::span<const std::uint8_t, 16> bytes);
// True for text of the form uuid_v4 writes (36 lower-case hexadecimal digits
// and hyphens), as in the names of the program's own work files.
bool is_uuid_text(std::string_view text);

using Sha256 = std::array<std::uint8_t, 32>;
Sha256 sha256(std::span<const std::uint8_t> bytes);
Sha256 sha256(std::string_view text);
std::string hex_lower(std::span<const std::uint8_t> bytes);

// Standard base64 with padding (RFC 4648 section 4).
std::string base64_encode(std::span<const std::uint8_t> bytes);
std::string base64_encode(std::string_view text);
// Accepts padded standard base64 only; nullopt on anything else.
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);

// Unpredictable bytes from the system's CSPRNG.
void random_bytes(std::span<std::uint8_t> out);

} // namespace folvyn
