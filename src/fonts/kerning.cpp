/*
 * Looks up the kerning of a glyph pair straight from the bytes of a font. The constructor walks
 * the tables once into an Index: the GPOS "kern" feature first, and the legacy "kern" table only
 * when no such feature is listed. The index keeps glyph ranges and subtable headers but no kerning
 * values; it holds views into the font bytes, and pair_units reads the values through them on each
 * call. Reads go through View, whose empty results end a walk or drop a subtable, and coverage and
 * class entries are charged to one shared budget before they are stored.
 */
#include "fonts/kerning.hpp"

#include <algorithm>
#include <bit>
#include <optional>
#include <vector>

namespace folvyn::fonts {

namespace {

// The parameter takes exactly four characters and the terminator, so a literal of another length
// does not compile. Each char passes through uint8_t because a negative one would spread its sign
// into the higher bytes. tag("kern") is 0x6b65726e, which is what u32 reads from those four bytes.
constexpr std::uint32_t tag(const char (&t)[5])
{
    return (std::uint32_t(std::uint8_t(t[0])) << 24) | (std::uint32_t(std::uint8_t(t[1])) << 16) |
        (std::uint32_t(std::uint8_t(t[2])) << 8) | std::uint32_t(std::uint8_t(t[3]));
}

} // namespace

// The parts of the index. Its type is the header's (KerningTables::Index),
// so the types it holds have names of their own too, not this file's
// alone: a class other files can name holds no type only one file knows.
namespace kerning_index {

// A bounds-checked big-endian view of font bytes. A view taken at an offset
// beyond the end is empty, so every later read of it fails.
class View {
public:
    View() = default;
    explicit View(std::span<const std::uint8_t> bytes)
        : m_bytes(bytes)
    {
    }

    std::size_t size() const { return m_bytes.size(); }
    bool has(std::size_t offset, std::size_t length) const
    {
        // Subtracts rather than adding offset and length, since that sum could wrap for a huge
        // offset; the first test keeps the subtraction from going below zero. With 10 bytes,
        // offset 8 and length 2 pass, while offset 9 and length 2 fail because only 1 byte is
        // left.
        return offset <= m_bytes.size() && length <= m_bytes.size() - offset;
    }
    std::optional<std::uint8_t> u8(std::size_t offset) const
    {
        if (!has(offset, 1))
            return std::nullopt;
        return m_bytes[offset];
    }
    std::optional<std::uint16_t> u16(std::size_t offset) const
    {
        if (!has(offset, 2))
            return std::nullopt;
        return std::uint16_t((m_bytes[offset] << 8) | m_bytes[offset + 1]);
    }
    std::optional<std::int16_t> i16(std::size_t offset) const
    {
        auto v = u16(offset);
        if (!v)
            return std::nullopt;
        // Reinterprets the bits as two's complement: 0xffce becomes -50.
        return static_cast<std::int16_t>(*v);
    }
    std::optional<std::uint32_t> u32(std::size_t offset) const
    {
        if (!has(offset, 4))
            return std::nullopt;
        // Each byte is widened before its shift, as a byte of 0x80 or more shifted by 24 would not
        // fit a signed int.
        return (std::uint32_t(m_bytes[offset]) << 24) | (std::uint32_t(m_bytes[offset + 1]) << 16) |
            (std::uint32_t(m_bytes[offset + 2]) << 8) | std::uint32_t(m_bytes[offset + 3]);
    }
    View from(std::size_t offset) const
    {
        if (offset > m_bytes.size())
            return {};
        return View(m_bytes.subspan(offset));
    }
    // A stretch that does not fit whole gives an empty view, not a shortened one.
    View slice(std::size_t offset, std::size_t length) const
    {
        if (!has(offset, length))
            return {};
        return View(m_bytes.subspan(offset, length));
    }

private:
    std::span<const std::uint8_t> m_bytes;
};

struct Range {
    std::uint16_t start = 0;
    std::uint16_t end = 0;
    std::uint16_t value = 0; // coverage index of `start`, or a class
};

// Glyph ranges sorted by start; the value of the first range (in table order)
// holding a glyph wins among ranges that start at the same glyph.
class RangeMap {
public:
    std::vector<Range> ranges;

    // Must run after the last range is added and before find, whose binary search needs the order.
    // The sort is stable so that ranges with the same start stay in table order, which decides the
    // winner among them.
    void finish()
    {
        std::stable_sort(
            ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.start < b.start; });
    }
    // For a coverage the value plus the distance from the range's start; for
    // a class table `offset` is false and the value itself.
    std::optional<std::uint32_t> find(std::uint16_t glyph, bool offset) const
    {
        // upper_bound gives the first range starting after the glyph, so the candidate is the one
        // before it. The walk back then reaches the first range with that same start. Ranges with
        // a smaller start are not tried, even when one of them would hold the glyph.
        auto it = std::upper_bound(
            ranges.begin(), ranges.end(), glyph, [](std::uint16_t g, const Range& r) { return g < r.start; });
        if (it == ranges.begin())
            return std::nullopt;
        --it;
        while (it != ranges.begin() && std::prev(it)->start == it->start)
            --it;
        if (glyph > it->end)
            return std::nullopt;
        // For a range 10 to 12 with value 5, glyph 11 gives 6 as a coverage index and 5 as a
        // class.
        return offset ? std::uint32_t(it->value) + (glyph - it->start) : std::uint32_t(it->value);
    }
};

struct PairSubtable {
    // Offsets inside the subtable count from the start of this view, so it has to begin at the
    // pair subtable itself, past any extension wrapper.
    View table;
    std::uint16_t format = 0;
    std::uint16_t value_format1 = 0;
    std::uint16_t value_format2 = 0;
    RangeMap coverage;
    RangeMap class1;
    RangeMap class2;
};

struct KernSubtable {
    View table; // from the subtable's header to the end of the kern table
    std::uint16_t format = 0;
    std::size_t header = 0; // bytes of the subtable header
    bool sorted = true; // format 0 pairs in ascending order
};

} // namespace kerning_index

using kerning_index::KernSubtable;
using kerning_index::PairSubtable;
using kerning_index::Range;
using kerning_index::RangeMap;
using kerning_index::View;

namespace {

// The table with this tag of the font at face index 0, or an empty view.
View find_table(View font, std::uint32_t wanted)
{
    // In a collection the first font's directory lies at the offset stored in byte 12; a single
    // font has it at byte 0. Only the directory is read relative to `start`: table offsets count
    // from the beginning of the file in both cases.
    std::size_t start = 0;
    if (font.u32(0) == tag("ttcf")) {
        auto first = font.u32(12);
        if (!first)
            return {};
        start = *first;
    }
    auto count = font.u16(start + 4);
    if (!count)
        return {};
    for (std::size_t i = 0; i < *count; ++i) {
        const std::size_t record = start + 12 + 16 * i;
        auto t = font.u32(record);
        auto offset = font.u32(record + 8);
        auto length = font.u32(record + 12);
        if (!t || !offset || !length)
            return {};
        if (*t == wanted)
            return font.slice(*offset, *length);
    }
    return {};
}

// Each of the low eight format bits that is set stands for one 2-byte field, so format 0x0005
// makes a 4-byte record and format 0 an empty one.
std::size_t value_record_size(std::uint16_t format) { return 2 * std::size_t(std::popcount(unsigned(format & 0xff))); }

// The x advance's offset inside a value record, when the record has one.
std::optional<std::size_t> x_advance_offset(std::uint16_t format)
{
    if (!(format & 0x0004))
        return std::nullopt;
    // Fields are stored in the order of their bits, so only the two bits below 0x0004 can put a
    // field ahead of the advance: format 0x0004 gives offset 0, 0x0005 gives 2 and 0x0007 gives 4.
    return 2 * std::size_t(std::popcount(unsigned(format & 0x0003)));
}

} // namespace

struct KerningTables::Index {
    bool has_kern_feature = false;
    std::vector<PairSubtable> pairs;
    std::vector<KernSubtable> kern;
    std::size_t budget = kerning_index_budget;

    // Takes the whole amount or nothing. A refused table leaves the budget as it was, so a smaller
    // one met later can still fit. Entries already paid for are not given back when their subtable
    // is dropped afterwards.
    bool spend(std::size_t entries)
    {
        if (entries > budget)
            return false;
        budget -= entries;
        return true;
    }

    bool read_range_records(View table, std::uint16_t count, RangeMap& out);
    bool read_coverage(View table, RangeMap& out);
    bool read_class_def(View table, RangeMap& out);
    void read_gpos(View gpos);
    void read_lookup(View lookup_list, std::uint16_t index);
    void read_pair_subtable(View subtable);
    void read_kern(View kern);
    std::optional<std::int64_t> kern_value(const KernSubtable& sub, std::uint16_t left, std::uint16_t right) const;
};

// Format 2 of a coverage or class table: `count` range records of start,
// end and value from byte 4; a record that ends before it starts is left out.
bool KerningTables::Index::read_range_records(View table, std::uint16_t count, RangeMap& out)
{
    // The size test covers all records at once, which is what lets the loop dereference its reads
    // unchecked. It comes before spend so that a truncated table costs no budget.
    if (!table.has(4, 6 * std::size_t(count)) || !spend(count))
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = 4 + 6 * i;
        const Range r{*table.u16(at), *table.u16(at + 2), *table.u16(at + 4)};
        if (r.start <= r.end)
            out.ranges.push_back(r);
    }
    return true;
}

bool KerningTables::Index::read_coverage(View table, RangeMap& out)
{
    auto format = table.u16(0);
    auto count = table.u16(2);
    if (!format || !count)
        return false;
    if (*format == 1) {
        if (!table.has(4, 2 * std::size_t(*count)) || !spend(*count))
            return false;
        // Runs of consecutive glyphs are folded into one range. Glyphs 10, 11, 12, 20 become 10 to
        // 12 with value 0 and 20 to 20 with value 3, and find recovers the index of glyph 11 as 0
        // + 1. The budget is charged by listed glyphs, not by the ranges that result.
        for (std::uint16_t i = 0; i < *count; ++i) {
            const std::uint16_t g = *table.u16(4 + 2 * std::size_t(i));
            Range* last = out.ranges.empty() ? nullptr : &out.ranges.back();
            if (last && last->end != 0xffff && g == last->end + 1 && last->value + (g - last->start) == i)
                last->end = g;
            else
                out.ranges.push_back({g, g, i});
        }
    } else if (*format == 2) {
        if (!read_range_records(table, *count, out))
            return false;
    } else {
        return false;
    }
    out.finish();
    return true;
}

bool KerningTables::Index::read_class_def(View table, RangeMap& out)
{
    auto format = table.u16(0);
    if (format == 1) {
        auto first = table.u16(2);
        auto count = table.u16(4);
        if (!first || !count || !table.has(6, 2 * std::size_t(*count)) || !spend(*count))
            return false;
        // The second condition stops at glyph 0xffff; past it the cast to 16 bits would wrap and
        // assign classes to glyphs from 0 up.
        for (std::size_t i = 0; i < *count && *first + i <= 0xffff; ++i) {
            const auto g = std::uint16_t(*first + i);
            out.ranges.push_back({g, g, *table.u16(6 + 2 * i)});
        }
    } else if (format == 2) {
        auto count = table.u16(2);
        if (!count || !read_range_records(table, *count, out))
            return false;
    } else {
        return false;
    }
    out.finish();
    return true;
}

// Builds the subtable in a local and adds it to `pairs` only once every part has been read, so
// pair_units never meets one with a missing coverage or a half-read class table.
void KerningTables::Index::read_pair_subtable(View subtable)
{
    PairSubtable pair;
    pair.table = subtable;
    auto format = subtable.u16(0);
    auto coverage = subtable.u16(2);
    auto vf1 = subtable.u16(4);
    auto vf2 = subtable.u16(6);
    if (!format || !coverage || !vf1 || !vf2 || *coverage == 0 || (*format != 1 && *format != 2))
        return;
    pair.format = *format;
    pair.value_format1 = *vf1;
    pair.value_format2 = *vf2;
    // The subtable itself costs one entry, so even those with an empty coverage count against the
    // budget.
    if (!spend(1) || !read_coverage(subtable.from(*coverage), pair.coverage))
        return;
    if (pair.format == 2) {
        auto c1 = subtable.u16(8);
        auto c2 = subtable.u16(10);
        // An absent class table (offset 0) puts every glyph in class 0.
        if (!c1 || !c2 || (*c1 && !read_class_def(subtable.from(*c1), pair.class1)) ||
            (*c2 && !read_class_def(subtable.from(*c2), pair.class2)))
            return;
    }
    pairs.push_back(std::move(pair));
}

void KerningTables::Index::read_lookup(View lookup_list, std::uint16_t index)
{
    auto count = lookup_list.u16(0);
    if (!count || index >= *count)
        return;
    auto offset = lookup_list.u16(2 + 2 * std::size_t(index));
    if (!offset)
        return;
    const View lookup = lookup_list.from(*offset);
    auto type = lookup.u16(0);
    auto subtables = lookup.u16(4);
    if (!type || !subtables || (*type != 2 && *type != 9))
        return;
    for (std::size_t i = 0; i < *subtables; ++i) {
        auto sub_offset = lookup.u16(6 + 2 * i);
        if (!sub_offset)
            return;
        View subtable = lookup.from(*sub_offset);
        if (*type == 9) {
            // Extension positioning: format 1, the wrapped lookup type, a 32-bit offset.
            auto ext_format = subtable.u16(0);
            auto ext_type = subtable.u16(2);
            auto ext_offset = subtable.u32(4);
            // An optional that holds nothing compares unequal to any number, so unreadable fields
            // fail here too. Only this subtable is skipped; the others of the lookup are still
            // read.
            if (ext_format != 1 || ext_type != 2 || !ext_offset)
                continue;
            // The 32-bit offset counts from the extension subtable, not from the lookup.
            subtable = subtable.from(*ext_offset);
        }
        read_pair_subtable(subtable);
    }
}

void KerningTables::Index::read_gpos(View gpos)
{
    auto feature_offset = gpos.u16(6);
    auto lookup_offset = gpos.u16(8);
    if (!feature_offset || !lookup_offset)
        return;
    const View features = gpos.from(*feature_offset);
    const View lookups = gpos.from(*lookup_offset);
    auto count = features.u16(0);
    if (!count)
        return;
    // Several feature records can list the same lookup. Each is read once, because pair_units adds
    // up every stored subtable and a repeat would count its kerning twice. The size covers every
    // 16-bit index, so no range check is needed.
    std::vector<bool> seen(0x10000, false);
    for (std::size_t i = 0; i < *count; ++i) {
        const std::size_t record = 2 + 6 * i;
        auto t = features.u32(record);
        auto offset = features.u16(record + 4);
        if (!t || !offset)
            return;
        if (*t != tag("kern"))
            continue;
        // Set as soon as the feature is listed, whether or not its lookups yield a usable
        // subtable. From then on the legacy table is ignored and pairs without a GPOS value get 0.
        has_kern_feature = true;
        const View feature = features.from(*offset);
        auto listed = feature.u16(2);
        for (std::size_t j = 0; listed && j < *listed; ++j) {
            auto lookup_index = feature.u16(4 + 2 * j);
            if (!lookup_index)
                break;
            if (seen[*lookup_index])
                continue;
            seen[*lookup_index] = true;
            read_lookup(lookups, *lookup_index);
        }
    }
}

void KerningTables::Index::read_kern(View kern)
{
    auto version = kern.u16(0);
    if (!version)
        return;
    // Apple's version is a 32-bit 1.0, seen here as the halves 1 and 0; Microsoft's is a 16-bit 0.
    const bool apple = *version == 1 && kern.u16(2) == 0;
    if (!apple && *version != 0)
        return;
    std::size_t count = apple ? kern.u32(4).value_or(0) : kern.u16(2).value_or(0);
    std::size_t at = apple ? 8 : 4;
    const std::size_t header = apple ? 8 : 6;
    for (std::size_t i = 0; i < count && kern.has(at, header); ++i) {
        const std::size_t length = apple ? *kern.u32(at) : *kern.u16(at + 2);
        const std::uint16_t coverage = *kern.u16(at + 4);
        // The two layouts disagree on the coverage word: Apple flags vertical subtables with the
        // top bit and keeps the format in the low byte, Microsoft flags horizontal ones with the
        // lowest bit and keeps the format in the high byte. A Microsoft word of 0x0201 is thus
        // horizontal, format 2.
        const bool horizontal = apple ? !(coverage & 0x8000) : (coverage & 0x0001);
        const bool variation = apple && (coverage & 0x2000);
        const std::uint16_t format = apple ? (coverage & 0xff) : (coverage >> 8);
        KernSubtable sub{kern.from(at), format, header, true};
        std::size_t next = length;
        if (format == 0) {
            // The 16-bit length of a large Microsoft format 0 subtable
            // overflows; the pair count decides its real extent.
            const std::size_t pairs = sub.table.u16(header).value_or(0);
            // With a 6-byte header, 10921 pairs take 6 + 8 + 65526 = 65540 bytes, which a 16-bit
            // length stores as 4; the larger figure keeps the walk from landing inside the pairs.
            next = std::max(next, header + 8 + 6 * pairs);
            std::uint32_t previous = 0;
            for (std::size_t p = 0; p < pairs && sub.table.has(header + 8 + 6 * p, 6); ++p) {
                const std::uint32_t key = *sub.table.u32(header + 8 + 6 * p);
                // Equal keys still count as sorted, since the binary search in kern_value finds
                // the first of them, just as the linear scan does.
                if (p > 0 && key < previous)
                    sub.sorted = false;
                previous = key;
            }
        }
        // spend comes last so that only subtables that are kept are charged.
        if (horizontal && !variation && (format == 0 || format == 2 || format == 3) && spend(1))
            this->kern.push_back(sub);
        // A step shorter than the header, such as a length of 0, would read the same bytes again,
        // up to `count` times.
        if (next < header)
            return;
        at += next;
    }
}

// An empty result means this subtable does not hold the pair and lets pair_units try the next one;
// a stored value of 0 is a result and ends the search.
std::optional<std::int64_t> KerningTables::Index::kern_value(
    const KernSubtable& sub, std::uint16_t left, std::uint16_t right) const
{
    const View t = sub.table;
    const std::size_t h = sub.header;
    if (sub.format == 0) {
        const std::size_t stated = t.u16(h).value_or(0);
        // Cut to the pairs that fit in the bytes, which is what makes the unchecked dereference in
        // key_at valid.
        const std::size_t pairs = std::min(stated, t.size() < h + 8 ? 0 : (t.size() - h - 8) / 6);
        // Left and right glyph lie next to each other in a pair record, so one big-endian u32 read
        // gives this same key: left 3 and right 5 make 0x00030005.
        const std::uint32_t key = (std::uint32_t(left) << 16) | right;
        auto key_at = [&](std::size_t p) { return *t.u32(h + 8 + 6 * p); };
        if (sub.sorted) {
            std::size_t lo = 0;
            std::size_t hi = pairs;
            while (lo < hi) {
                const std::size_t mid = lo + (hi - lo) / 2;
                if (key_at(mid) < key)
                    lo = mid + 1;
                else
                    hi = mid;
            }
            if (lo < pairs && key_at(lo) == key)
                return *t.i16(h + 8 + 6 * lo + 4);
            return std::nullopt;
        }
        for (std::size_t p = 0; p < pairs; ++p) {
            if (key_at(p) == key)
                return *t.i16(h + 8 + 6 * p + 4);
        }
        return std::nullopt;
    }
    if (sub.format == 2) {
        auto left_table = t.u16(h + 2);
        auto right_table = t.u16(h + 4);
        auto array = t.u16(h + 6);
        if (!left_table || !right_table || !array)
            return std::nullopt;
        auto class_of = [&](std::size_t table, std::uint16_t glyph) -> std::uint32_t {
            auto first = t.u16(table);
            auto count = t.u16(table + 2);
            if (!first || !count || glyph < *first || glyph - *first >= *count)
                return 0;
            return t.u16(table + 4 + 2 * std::size_t(glyph - *first)).value_or(0);
        };
        const std::uint32_t row = class_of(*left_table, left);
        const std::uint32_t column = class_of(*right_table, right);
        // Classes in this format are stored as byte offsets: the left one already includes the
        // array's position and the right one is added to it. A left glyph outside its class table
        // gets 0, which falls below a nonzero array offset and so means no pair.
        if (row < *array)
            return std::nullopt;
        auto v = t.i16(std::size_t(row) + column);
        if (!v)
            return std::nullopt;
        return *v;
    }
    // Format 3: class indices into a table of value indices.
    auto glyphs = t.u16(h);
    auto values = t.u8(h + 2);
    auto left_classes = t.u8(h + 3);
    auto right_classes = t.u8(h + 4);
    if (!glyphs || !values || !left_classes || !right_classes || left >= *glyphs || right >= *glyphs)
        return std::nullopt;
    // Four arrays follow one another: values, left classes, right classes, indices. With an 8-byte
    // header, 4 values and 100 glyphs they start at 14, 22, 122 and 222; left class 1 and right
    // class 2 of 3 right classes then read the index at 222 + 1 * 3 + 2 = 227.
    const std::size_t value_at = h + 6;
    const std::size_t left_at = value_at + 2 * std::size_t(*values);
    const std::size_t right_at = left_at + *glyphs;
    const std::size_t index_at = right_at + *glyphs;
    auto lc = t.u8(left_at + left);
    auto rc = t.u8(right_at + right);
    if (!lc || !rc || *lc >= *left_classes || *rc >= *right_classes)
        return std::nullopt;
    auto vi = t.u8(index_at + std::size_t(*lc) * *right_classes + *rc);
    if (!vi || *vi >= *values)
        return std::nullopt;
    auto v = t.i16(value_at + 2 * std::size_t(*vi));
    if (!v)
        return std::nullopt;
    return *v;
}

KerningTables::KerningTables(std::span<const std::uint8_t> font)
    : m_index(std::make_unique<Index>())
{
    const View bytes(font);
    m_index->read_gpos(find_table(bytes, tag("GPOS")));
    if (!m_index->has_kern_feature)
        m_index->read_kern(find_table(bytes, tag("kern")));
}

// Defined here, where Index is complete, because unique_ptr needs the full type to delete it. A
// moved-from object has no index left and may only be destroyed or assigned to.
KerningTables::~KerningTables() = default;
KerningTables::KerningTables(KerningTables&&) noexcept = default;
KerningTables& KerningTables::operator=(KerningTables&&) noexcept = default;

bool KerningTables::has_kern_feature() const { return m_index->has_kern_feature; }

std::int64_t KerningTables::pair_units(std::uint16_t left, std::uint16_t right) const
{
    if (m_index->has_kern_feature) {
        std::int64_t total = 0;
        for (const PairSubtable& sub : m_index->pairs)
            total += [&]() -> std::int64_t {
                // Format 1 uses the coverage index to pick the left glyph's pair set; format 2
                // only needs to know that the glyph is covered.
                auto covered = sub.coverage.find(left, true);
                if (!covered)
                    return 0;
                const std::size_t size1 = value_record_size(sub.value_format1);
                const std::size_t size2 = value_record_size(sub.value_format2);
                const auto x_offset = x_advance_offset(sub.value_format1);
                if (sub.format == 1) {
                    auto set_count = sub.table.u16(8);
                    if (!set_count || *covered >= *set_count)
                        return 0;
                    auto set_offset = sub.table.u16(10 + 2 * std::size_t(*covered));
                    if (!set_offset || *set_offset == 0)
                        return 0;
                    const View set = sub.table.from(*set_offset);
                    // A record is the second glyph followed by both value records. With formats
                    // 0x0004 and 0 it takes 4 bytes, so record 1 has its glyph at byte 6 of the
                    // set and its advance at byte 8.
                    const std::size_t record = 2 + size1 + size2;
                    const std::size_t count = set.u16(0).value_or(0);
                    for (std::size_t r = 0; r < count; ++r) {
                        auto second = set.u16(2 + r * record);
                        if (!second)
                            return 0;
                        if (*second == right)
                            return x_offset ? set.i16(4 + r * record + *x_offset).value_or(0) : 0;
                    }
                    return 0;
                }
                // Glyphs that no class range holds belong to class 0, which has a row and column
                // of its own in the matrix.
                const std::uint32_t c1 = sub.class1.find(left, false).value_or(0);
                const std::uint32_t c2 = sub.class2.find(right, false).value_or(0);
                auto count1 = sub.table.u16(12);
                auto count2 = sub.table.u16(14);
                if (!count1 || !count2 || c1 >= *count1 || c2 >= *count2 || !x_offset)
                    return 0;
                // The matrix is stored row by row, one row per left class. With 3 right classes,
                // 2-byte cells and no field before the advance, classes 1 and 2 read at 16 + (1 *
                // 3 + 2) * 2 = 26.
                const std::size_t at = 16 + (std::size_t(c1) * *count2 + c2) * (size1 + size2) + *x_offset;
                return sub.table.i16(at).value_or(0);
            }();
        return total;
    }
    for (const KernSubtable& sub : m_index->kern) {
        if (auto v = m_index->kern_value(sub, left, right))
            return *v;
    }
    return 0;
}

} // namespace folvyn::fonts
