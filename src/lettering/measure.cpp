/*
 * Turns text into pixel widths and pen positions, and splits it into up to three lines that fit a
 * given width. A string is decoded to code points, and each one passes through the pen, which asks
 * the font for kerning, a glyph index and an advance. The font answers from caches it fills from
 * the FreeType face on first request, so even its const methods change state. Line breaking runs
 * on the same pen through a table of word-run widths that is filled row by row as candidate splits
 * ask for it.
 */
#include "lettering/measure.hpp"

#include "base/unicode.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <unicode/uchar.h>

#include <cmath>
#include <functional>
#include <limits>

namespace folvyn::lettering {

namespace {

FT_Face face_of(const fonts::LoadedFont& loaded) { return reinterpret_cast<FT_Face>(loaded.face.get()); }

// The left character fills the high 32 bits, so the order of a pair matters: "AV" gives 0x41 above
// 0x56 and "VA" gives the reverse, and no two pairs share a key.
std::uint64_t pair_key(char32_t left, char32_t right) { return (std::uint64_t(left) << 32) | std::uint64_t(right); }

// The clamp comes before the cast because converting a double outside the 64-bit range is
// undefined. The limit also leaves room to subtract two such edges without overflow. Negative
// values go down, so -0.3 becomes -1.
std::int64_t floor_px(float v) { return static_cast<std::int64_t>(std::clamp(std::floor(double(v)), -1e15, 1e15)); }

std::int64_t ceil_px(float v) { return static_cast<std::int64_t>(std::clamp(std::ceil(double(v)), -1e15, 1e15)); }

// One step of a run: kerning against the previous character, then the
// character's advance and the tracking. measure_text_run, the width alone
// and the break table all advance the pen through this, so their widths are
// the same to the last bit.
struct Pen {
    const CoverFont& font;
    double size;
    double tracking_px;
    double pen = 0;
    // Last character that printed. It is empty at the start of a run, so the first character is
    // never kerned.
    std::optional<char32_t> previous;

    // Returns where the character starts: after its kerning, before its advance. With size 100,
    // tracking 2 px and a pair kerning of -0.08, a first glyph of advance 60 starts at 0 and
    // leaves the pen at 62; the second then starts at 62 - 8 = 54.
    double step(char32_t c)
    {
        // An invisible character adds no advance and no tracking, and the
        // characters on either side of it kern as if it were not there.
        if (prints_nothing(c))
            return pen;
        if (previous)
            pen += size * font.pair_kerning(*previous, c);
        const double start = pen;
        pen += double(font.glyph_metrics(font.glyph_index(c), size).advance) + tracking_px;
        previous = c;
        return start;
    }
};

} // namespace

std::size_t FontKeyHash::operator()(const FontKey& key) const noexcept
{
    // The large odd multiplier spreads small weights over the high bits, so weights of one family
    // land on different hashes.
    return std::hash<std::string>()(key.family) ^ (std::size_t(key.weight) * 0x9e3779b97f4a7c15ull);
}

// Font-unit box of a glyph, y pointing up. `outline` stays false for a glyph with no extent, such
// as a space, and for one that failed to load; glyph_metrics then reports an advance but an empty
// bitmap.
struct CoverFont::Unscaled {
    std::int64_t advance = 0;
    std::int64_t xmin = 0;
    std::int64_t xmax = 0;
    std::int64_t ymin = 0;
    std::int64_t ymax = 0;
    bool outline = false;
};

CoverFont::CoverFont(fonts::LoadedFont loaded, std::string family, std::uint32_t weight)
    : m_loaded(std::move(loaded))
    , m_family(std::move(family))
    , m_weight(weight)
{
}

// Defaulted here, after Unscaled is defined, because destroying the map of unique_ptr<Unscaled>
// needs the complete type. Moving these defaults into the header would not compile.
CoverFont::~CoverFont() = default;
CoverFont::CoverFont(CoverFont&&) noexcept = default;
CoverFont& CoverFont::operator=(CoverFont&&) noexcept = default;

CoverFont new_cover_font(fonts::LoadedFont loaded, std::string family, std::uint32_t weight)
{
    return CoverFont(std::move(loaded), std::move(family), weight);
}

// A view into the loaded bytes, not a copy: it must not outlive them. Empty when the font carries
// no bytes.
std::span<const std::uint8_t> CoverFont::data() const
{
    if (!m_loaded.bytes)
        return {};
    return *m_loaded.bytes;
}

std::uint16_t CoverFont::units_per_em() const { return face_of(m_loaded)->units_per_EM; }

std::uint16_t CoverFont::glyph_index(char32_t c) const
{
    auto it = m_glyphs.find(c);
    if (it != m_glyphs.end())
        return it->second;
    const FT_UInt g = FT_Get_Char_Index(face_of(m_loaded), FT_ULong(c));
    // Indices are kept in 16 bits; a larger one is treated as a missing glyph instead of being cut
    // down to some other glyph's number. Misses are cached as 0 too, so they are looked up once.
    const auto glyph = static_cast<std::uint16_t>(g <= 0xffff ? g : 0);
    m_glyphs.emplace(c, glyph);
    return glyph;
}

// Loads a glyph once and keeps the result. A failed load is cached as well, with all zeros, so it
// is not retried and the glyph takes no advance. The returned reference stays valid while more
// glyphs are added, since each entry has its own allocation.
const CoverFont::Unscaled& CoverFont::unscaled(std::uint16_t glyph) const
{
    auto it = m_metrics.find(glyph);
    if (it != m_metrics.end())
        return *it->second;
    auto metrics = std::make_unique<Unscaled>();
    FT_Face face = face_of(m_loaded);
    // Font units, straight from the outline and hmtx: no scaling, no hinting.
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE) == 0) {
        const FT_Glyph_Metrics& m = face->glyph->metrics;
        metrics->advance = m.horiAdvance;
        metrics->xmin = m.horiBearingX;
        metrics->xmax = std::int64_t(m.horiBearingX) + m.width;
        metrics->ymax = m.horiBearingY;
        // FreeType gives the top edge and a height, so the bottom is their difference: a top of
        // 700 and a height of 720 put it at -20, below the baseline.
        metrics->ymin = std::int64_t(m.horiBearingY) - m.height;
        metrics->outline = m.width != 0 || m.height != 0;
    }
    return *m_metrics.emplace(glyph, std::move(metrics)).first->second;
}

// Scales the edges first and then rounds them outwards, so the pixel box covers the whole outline.
// At size 50 with 1000 units per em, edges 30 and 590 become 1.5 and 29.5, giving xmin 1 and width
// 29. Rounding the width by itself could lose a column.
GlyphMetrics CoverFont::glyph_metrics(std::uint16_t glyph, double size) const
{
    const Unscaled& u = unscaled(glyph);
    const float scale = float(size) / float(std::max<std::uint16_t>(units_per_em(), 1));
    GlyphMetrics out;
    out.advance = float(u.advance) * scale;
    if (!u.outline)
        return out;
    out.xmin = floor_px(float(u.xmin) * scale);
    out.width = ceil_px(float(u.xmax) * scale) - out.xmin;
    out.ymin = floor_px(float(u.ymin) * scale);
    out.height = ceil_px(float(u.ymax) * scale) - out.ymin;
    return out;
}

std::optional<std::pair<std::int32_t, std::int32_t>> CoverFont::line_metrics_units() const
{
    FT_Face face = face_of(m_loaded);
    // Both values at zero count as "no metrics", which makes line_metrics use its fallback
    // proportions. A single zero is passed on as a real value.
    if (face->ascender == 0 && face->descender == 0)
        return std::nullopt;
    return std::pair<std::int32_t, std::int32_t>(face->ascender, face->descender);
}

// The kerning tables are built only when a pair first needs them, meaning both characters have
// glyphs. A pair with a missing glyph kerns by 0, and that result is cached like any other.
double CoverFont::pair_kerning(char32_t left, char32_t right) const
{
    const std::uint64_t key = pair_key(left, right);
    auto it = m_kerning.find(key);
    if (it != m_kerning.end())
        return it->second;
    double value = 0;
    const std::uint16_t l = glyph_index(left);
    const std::uint16_t r = glyph_index(right);
    if (l != 0 && r != 0) {
        if (!m_tables)
            m_tables = std::make_unique<fonts::KerningTables>(data());
        value = kerning_in_ems(m_tables->pair_units(l, r), units_per_em());
    }
    m_kerning.emplace(key, value);
    return value;
}

const CoverFont& font_for_key(const FontTable& table, const FontKey& key) { return table.at(key); }

double kerning_in_ems(std::int64_t units, std::uint32_t units_per_em)
{
    // The sign is kept, so -80 units at 1000 per em give -0.08, which pulls the pair together.
    return double(units) / double(units_per_em == 0 ? 1 : units_per_em);
}

double pair_kerning(const CoverFont& font, char32_t left, char32_t right) { return font.pair_kerning(left, right); }

std::u32string decode_utf8(std::string_view text)
{
    // Holds the repaired text while `text` points into it, so it has to live until the loop below
    // is done.
    std::string valid;
    if (!is_valid_utf8(text)) {
        valid = to_valid_utf8(text);
        text = valid;
    }
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();)
        out.push_back(next_code_point(text, pos));
    return out;
}

bool prints_nothing(char32_t c)
{
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

bool needs_shaping(char32_t c)
{
    // The direction marks are of class R or AL too, but print nothing.
    if (prints_nothing(c))
        return false;
    const auto code = static_cast<UChar32>(c);
    const UCharDirection direction = u_charDirection(code);
    if (direction == U_RIGHT_TO_LEFT || direction == U_RIGHT_TO_LEFT_ARABIC)
        return true;
    // Direction alone misses scripts such as Mongolian, whose letters join but are not of a
    // right-to-left class.
    const auto joining = static_cast<UJoiningType>(u_getIntPropertyValue(code, UCHAR_JOINING_TYPE));
    return joining == U_JT_DUAL_JOINING || joining == U_JT_RIGHT_JOINING || joining == U_JT_LEFT_JOINING;
}

// There is one position per decoded character, invisible ones included: those get the current pen
// position, so indices match decode_utf8 of the same text.
TextRun measure_text_run(const CoverFont& font, std::string_view text, double size, double tracking)
{
    Pen pen{font, size, size * tracking};
    TextRun run;
    for (char32_t c : decode_utf8(text))
        run.positions.push_back(pen.step(c));
    run.width = pen.pen;
    return run;
}

double measure_text_width(const CoverFont& font, std::string_view text, double size, double tracking)
{
    Pen pen{font, size, size * tracking};
    for (char32_t c : decode_utf8(text))
        pen.step(c);
    return pen.pen;
}

// Font descenders are normally negative, hence the sign change: 900 and -250 units at 1000 per em
// and size 40 give 36 and 10. A font without metrics gets a split of 0.8 and 0.2 of the size.
LineMetrics line_metrics(const CoverFont& font, double size)
{
    const auto units = font.line_metrics_units();
    if (!units)
        return {0.8 * size, 0.2 * size};
    const float scale = float(size) / float(std::max<std::uint16_t>(font.units_per_em(), 1));
    return {double(float(units->first) * scale), double(-(float(units->second) * scale))};
}

std::vector<std::string> split_words(std::string_view text)
{
    std::vector<std::string> words;
    std::string current;
    for (char32_t c : decode_utf8(text)) {
        if (is_white_space(c)) {
            if (!current.empty())
                words.push_back(std::move(current));
            // Brings the moved-from string back to a known empty state before it is reused. Runs
            // of white space add no empty words.
            current.clear();
        } else {
            append_utf8(current, c);
        }
    }
    if (!current.empty())
        words.push_back(std::move(current));
    return words;
}

std::vector<std::string> explicit_lines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The start may equal the size, for an empty text or one ending in a line feed; that last
    // piece is blank and dropped, and the next start is past the end, which stops the loop.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view piece = trim_white_space(text.substr(start, end - start));
        if (!piece.empty())
            lines.emplace_back(piece);
        start = end + 1;
    }
    return lines;
}

namespace {

// Widths of every run of whole words, measured at most once: row i is filled
// in one pass over words i.. (the pen of words i..j-1 continues into word j),
// and only rows a choice needs are allocated.
class WordWidths {
public:
    // Keeps references to the font and the words, so both must outlive this object. Rows start
    // empty, and emptiness is what marks a row as not yet measured.
    WordWidths(const CoverFont& font, const std::vector<std::u32string>& words, double size, double tracking)
        : m_font(font)
        , m_words(words)
        , m_size(size)
        , m_tracking(tracking)
        , m_rows(words.size() + 1)
    {
    }

    // Width of words i up to but not including j, set with single spaces between them, the same
    // way join_words writes them.
    double operator()(std::size_t i, std::size_t j)
    {
        if (m_rows[i].empty())
            fill_row(i);
        return m_rows[i][j];
    }

private:
    void fill_row(std::size_t i)
    {
        std::vector<double>& row = m_rows[i];
        // Cells at or before column i are never filled. NaN there fails every "fits" comparison,
        // so an empty range cannot pass as a narrow line.
        row.assign(m_words.size() + 1, std::numeric_limits<double>::quiet_NaN());
        Pen pen{m_font, m_size, m_size * m_tracking};
        for (std::size_t w = i; w < m_words.size(); ++w) {
            if (w > i)
                pen.step(U' ');
            for (char32_t c : m_words[w])
                pen.step(c);
            row[w + 1] = pen.pen;
        }
    }

    const CoverFont& m_font;
    const std::vector<std::u32string>& m_words;
    double m_size;
    double m_tracking;
    std::vector<std::vector<double>> m_rows;
};

std::string join_words(const std::vector<std::string>& words, std::size_t from, std::size_t to)
{
    std::string out;
    for (std::size_t w = from; w < to; ++w) {
        if (w > from)
            out += ' ';
        out += words[w];
    }
    return out;
}

} // namespace

// Two or more explicit lines are taken as they stand or refused, never broken again. Otherwise the
// words are rejoined with single spaces, and a text without words gives an empty list, not a
// failure.
std::optional<std::vector<std::string>> break_lines(
    const CoverFont& font, std::string_view text, double size, double max_width, std::size_t max_lines, double tracking)
{
    const std::vector<std::string> lines = explicit_lines(text);
    if (lines.size() >= 2) {
        if (lines.size() > max_lines)
            return std::nullopt;
        for (const std::string& line : lines) {
            // Written as a negated "<=" so that a NaN width is refused as well.
            if (!(measure_text_width(font, line, size, tracking) <= max_width))
                return std::nullopt;
        }
        return lines;
    }
    const std::vector<std::string> words = split_words(text);
    const std::size_t n = words.size();
    if (n == 0)
        return std::vector<std::string>{};
    // Tests (n + 1) squared against the budget by division, which cannot overflow. With 2^20
    // cells, 1023 words pass and 1024 do not.
    if ((n + 1) > break_table_budget / (n + 1))
        return std::nullopt;
    std::vector<std::u32string> decoded;
    decoded.reserve(n);
    for (const std::string& word : words)
        decoded.push_back(decode_utf8(word));
    WordWidths width(font, decoded, size, tracking);

    const std::size_t most = std::min({n, max_lines, std::size_t(3)});
    // Line counts are tried in rising order and the first with a fitting split wins. Within one
    // count, the split with the narrowest widest line is taken: 60/170 loses to 130/90. The strict
    // "<" in consider keeps the earliest split on a tie.
    for (std::size_t k = 1; k <= most; ++k) {
        std::optional<double> best;
        std::size_t best_i = 0;
        std::size_t best_j = 0;
        auto consider = [&](double widest, std::size_t i, std::size_t j) {
            if (widest <= max_width && (!best || widest < *best)) {
                best = widest;
                best_i = i;
                best_j = j;
            }
        };
        // A line wider than max_width makes its choice infeasible whatever
        // the others measure, so their rows need not be filled.
        auto fits = [&](double w) { return w <= max_width; };
        if (k == 1) {
            consider(width(0, n), 0, 0);
        } else if (k == 2) {
            for (std::size_t i = 1; i < n; ++i) {
                const double first = width(0, i);
                if (fits(first))
                    consider(std::max(first, width(i, n)), i, 0);
            }
        } else {
            // The bound leaves at least one word each for the second and third lines.
            for (std::size_t i = 1; i + 1 < n; ++i) {
                const double first = width(0, i);
                if (!fits(first))
                    continue;
                for (std::size_t j = i + 1; j < n; ++j) {
                    const double second = width(i, j);
                    if (fits(second))
                        consider(std::max({first, second, width(j, n)}), i, j);
                }
            }
        }
        if (!best)
            continue;
        if (k == 1)
            return std::vector<std::string>{join_words(words, 0, n)};
        if (k == 2)
            return std::vector<std::string>{join_words(words, 0, best_i), join_words(words, best_i, n)};
        return std::vector<std::string>{
            join_words(words, 0, best_i), join_words(words, best_i, best_j), join_words(words, best_j, n)};
    }
    return std::nullopt;
}

} // namespace folvyn::lettering
