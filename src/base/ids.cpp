/*
 * Produces random and derived identifiers, SHA-256 digests, and hex and base64 text, with OpenSSL
 * doing the cryptographic work. A new UUID goes from random_bytes through uuid_v4_text to
 * hex_lower, so random and derived ids share one layout. No function here keeps state of its own
 * between calls.
 */
#include "base/ids.hpp"

#include "base/error.hpp"

#include <algorithm>

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

namespace folvyn {

void random_bytes(std::span<std::uint8_t> out)
{
    // RAND_bytes answers 1 only on success; throwing otherwise keeps unfilled bytes from becoming
    // an id.
    if (RAND_bytes(out.data(), static_cast<int>(out.size())) != 1)
        throw Error("the system random number generator failed");
}

std::string uuid_v4()
{
    std::array<std::uint8_t, 16> b;
    random_bytes(b);
    return uuid_v4_text(b);
}

std::string uuid_v4_text(std::span<const std::uint8_t, 16> bytes)
{
    std::array<std::uint8_t, 16> b;
    std::ranges::copy(bytes, b.begin());
    // The version and variant replace the top bits of bytes 6 and 8: 0xff becomes 0x4f and 0xbf.
    // Inputs that differ only in these six bits therefore give the same text.
    b[6] = (b[6] & 0x0f) | 0x40;
    b[8] = (b[8] & 0x3f) | 0x80;
    std::string hex = hex_lower(b);
    return hex.substr(0, 8) + '-' + hex.substr(8, 4) + '-' + hex.substr(12, 4) + '-' + hex.substr(16, 4) + '-' +
        hex.substr(20);
}

bool is_uuid_text(std::string_view text)
{
    if (text.size() != 36)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        // Only the shape is checked, not the version or variant digit; upper-case hex fails.
        if (hyphen ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

Sha256 sha256(std::span<const std::uint8_t> bytes)
{
    Sha256 digest;
    SHA256(bytes.data(), bytes.size(), digest.data());
    return digest;
}

Sha256 sha256(std::string_view text)
{
    return sha256(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::string hex_lower(std::span<const std::uint8_t> bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (auto b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::string base64_encode(std::span<const std::uint8_t> bytes)
{
    // Each started group of three bytes takes four characters: 4 bytes give 4 * (6 / 3) = 8. The
    // NUL that EVP_EncodeBlock adds lands on the string's own terminator.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(), static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

std::string base64_encode(std::string_view text)
{
    return base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    // '=' passes only as the last character or the last two, so "TQ=A" is refused. White space
    // must be refused here because EVP_DecodeBlock trims it at the ends.
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
            (c == '=' && i + 2 >= text.size() && (i + 1 == text.size() || text[i + 1] == '='));
        if (!ok)
            return std::nullopt;
    }
    std::vector<std::uint8_t> out(text.size() / 4 * 3);
    int n =
        EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (n < 0)
        return std::nullopt;
    // EVP_DecodeBlock counts padding as zero bytes: "TQ==" gives n = 3, and taking off 2 leaves
    // the one real byte.
    size_t padding = text.ends_with("==") ? 2 : text.ends_with("=") ? 1 : 0;
    out.resize(static_cast<size_t>(n) - padding);
    return out;
}

} // namespace folvyn
