#pragma once

// Pair kerning read from a font's own tables: the pair adjustments of the
// GPOS "kern" feature (lookup type 2, formats 1 and 2, also behind extension
// lookups) and the legacy "kern" table (Microsoft and Apple headers,
// subtable formats 0, 2 and 3). The font bytes are untrusted: every read is
// bounds-checked, offsets outside the data end a walk quietly, and the index
// built from them is held to a fixed budget of entries.
//
// OpenType spec: "GPOS — Glyph Positioning Table" (PairPos formats 1 and 2,
// Coverage and ClassDef tables, Extension positioning) and "kern — Kerning";
// Apple TrueType Reference Manual, "The 'kern' table".

#include <cstdint>
#include <memory>
#include <span>

namespace folvyn::fonts {

class KerningTables {
public:
    // Indexes the tables of the font at face index 0 (the first font of a
    // collection). Bytes that are not a font give tables without kerning.
    explicit KerningTables(std::span<const std::uint8_t> font);
    ~KerningTables();
    KerningTables(KerningTables&&) noexcept;
    KerningTables& operator=(KerningTables&&) noexcept;

    // The kerning of the glyph pair in font units: with a GPOS "kern"
    // feature, the sum of the x advances of the first glyph's value records
    // of every pair subtable that has the pair (0 when none has); otherwise
    // the value of the first horizontal, non-variation "kern" subtable that
    // holds the pair; otherwise 0. The font bytes must outlive this object.
    std::int64_t pair_units(std::uint16_t left, std::uint16_t right) const;

    bool has_kern_feature() const;

private:
    struct Index;
    std::unique_ptr<Index> m_index;
};

// The upper bound of coverage, class and pair entries one font may put into
// the index; tables beyond it are left out.
inline constexpr std::size_t kerning_index_budget = 1u << 21;

} // namespace folvyn::fonts
