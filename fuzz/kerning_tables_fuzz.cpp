// libFuzzer target for the kerning reader (GPOS pair adjustments and the
// legacy "kern" table): the bytes as a font. Indexing must stay within its
// entry budget and every read within the bytes (an exact-size copy, so the
// sanitiser sees any step past the end); each answer must be one a table can
// hold: a legacy table gives one 16-bit value, GPOS a sum of at most one
// 16-bit value per indexed subtable. The same question gets the same answer
// twice, and a second index of the same bytes agrees with the first.
#include "fonts/kerning.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>

namespace {

using folvyn::fonts::KerningTables;

// Glyph ids asked about: the low ones small fonts kern, both ends of the
// range, and ids the fuzzer can steer from the input's last bytes.
constexpr std::uint16_t fixed_glyphs[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 36, 57, 255, 256, 65534, 65535};

bool fits_table(std::int64_t units, bool gpos)
{
    const std::int64_t most =
        gpos ? std::int64_t(32768) * std::int64_t(folvyn::fonts::kerning_index_budget) : 32768;
    return units >= -most && units < most;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::unique_ptr<std::uint8_t[]> font(new std::uint8_t[size]);
    if (size)
        std::memcpy(font.get(), data, size);
    const std::span<const std::uint8_t> bytes(font.get(), size);
    const KerningTables tables(bytes);
    const KerningTables again(bytes);
    if (tables.has_kern_feature() != again.has_kern_feature())
        std::abort();
    std::uint16_t steered[2] = {0, 0};
    if (size >= 4) {
        steered[0] = std::uint16_t((data[size - 4] << 8) | data[size - 3]);
        steered[1] = std::uint16_t((data[size - 2] << 8) | data[size - 1]);
    }
    auto ask = [&](std::uint16_t left, std::uint16_t right) {
        const std::int64_t units = tables.pair_units(left, right);
        if (!fits_table(units, tables.has_kern_feature()) || tables.pair_units(left, right) != units ||
            again.pair_units(left, right) != units)
            std::abort();
    };
    for (std::uint16_t left : fixed_glyphs) {
        for (std::uint16_t right : fixed_glyphs)
            ask(left, right);
    }
    for (std::uint16_t glyph : fixed_glyphs) {
        ask(steered[0], glyph);
        ask(glyph, steered[1]);
    }
    ask(steered[0], steered[1]);
    return 0;
}
