/*
 * Finds embedded files by binary search and decompresses them with brotli. Both contains and read
 * go through compressed, so an entry whose span leaves the blob counts as absent for both.
 * contains does not try the stream, so read can still fail for a key it reports.
 */
#include "shell_core/asset_table.hpp"

#include "base/cptr.hpp"

#include <brotli/decode.h>

#include <algorithm>

namespace folvyn::shell_core {

std::optional<std::span<const std::uint8_t>> AssetTable::compressed(std::string_view key) const
{
    auto it = std::lower_bound(
        entries.begin(), entries.end(), key, [](const AssetEntry& entry, std::string_view k) { return entry.key < k; });
    if (it == entries.end() || it->key != key)
        return std::nullopt;
    // Widening first keeps the two 32-bit values from wrapping when added in a 64-bit size_t.
    if (std::size_t(it->offset) + it->size > blob.size())
        return std::nullopt;
    return blob.subspan(it->offset, it->size);
}

std::optional<std::vector<std::uint8_t>> AssetTable::read(std::string_view key) const
{
    auto stream = compressed(key);
    if (!stream)
        return std::nullopt;
    return brotli_decompress(*stream);
}

std::optional<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> stream)
{
    CPtr<BrotliDecoderState, BrotliDecoderDestroyInstance> decoder(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
    if (!decoder)
        return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(std::max<std::size_t>(stream.size(), 64));
    std::size_t available_in = stream.size();
    const std::uint8_t* next_in = stream.data();
    for (;;) {
        // A full buffer doubles: a 10-byte stream starts with room for at least 64 bytes, then
        // 128.
        if (out.size() == out.capacity())
            out.reserve(out.capacity() * 2);
        std::size_t used = out.size();
        out.resize(out.capacity());
        std::size_t available_out = out.size() - used;
        std::uint8_t* next_out = out.data() + used;
        BrotliDecoderResult result =
            BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
        // Cuts the unwritten tail, so the size is again the number of bytes produced.
        out.resize(out.size() - available_out);
        // Bytes left after the stream's end make it invalid.
        if (result == BROTLI_DECODER_RESULT_SUCCESS)
            return available_in == 0 ? std::optional(std::move(out)) : std::nullopt;
        // The decoder had all the input from the first call, so wanting more means a truncated
        // stream.
        if (result == BROTLI_DECODER_RESULT_ERROR || result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT)
            return std::nullopt;
    }
}

} // namespace folvyn::shell_core
