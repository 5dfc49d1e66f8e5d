/*
 * Decodes a baseline JPEG held in memory into interleaved 8-bit RGB. The reader walks the marker
 * segments in file order, collecting quantisation tables, the frame's size and components, and
 * Huffman tables, then decodes pixels at the first scan header and returns. Those segments must
 * therefore come before the scan. Within the scan, a bit reader feeds Huffman symbols to the
 * coefficient loop, each block goes through an inverse cosine transform into its component's
 * plane, and the planes are converted to RGB last. Unsupported or broken input that is detected
 * ends in an exception.
 */
#include "fixtures.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <stdexcept>

namespace fixtures {

namespace {

// Maps a coefficient's place in the stream to its row-major place in the block: the third one,
// index 2, lands at 8, which is row 1, column 0.
constexpr int zigzag[64] = {0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19, 26, 33, 40, 48, 41, 34, 27,
    20, 13, 6, 7, 14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31,
    39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The length is part of the key because the number alone is ambiguous while bits are still
// arriving: after reading a single 1 the value is 1, which must not match the two-bit code 01.
struct Huffman {
    // (code length, code) -> symbol
    std::map<std::pair<int, int>, std::uint8_t> codes;
};

struct Component {
    int id = 0;
    int quant = 0;
    int dc_table = 0;
    int ac_table = 0;
    // Running DC value of this component; the stream stores only differences from the block
    // before.
    int previous_dc = 0;
};

// Hands out the entropy-coded bits, most significant first. It only views the file's bytes, so
// they must outlive it.
class BitReader {
public:
    BitReader(std::span<const std::uint8_t> data, std::size_t at)
        : m_data(data)
        , m_at(at)
    {
    }
    int bit()
    {
        if (m_count == 0) {
            if (m_at >= m_data.size())
                throw std::runtime_error("entropy data runs past the end");
            m_byte = m_data[m_at++];
            // In entropy data 0xFF is a data byte only when 0x00 follows; with another byte after
            // it, it would start a marker.
            if (m_byte == 0xFF) {
                if (m_at >= m_data.size() || m_data[m_at] != 0x00)
                    throw std::runtime_error("marker inside entropy data");
                ++m_at; // stuffed zero byte (T.81 F.1.2.3)
            }
            m_count = 8;
        }
        --m_count;
        return (m_byte >> m_count) & 1;
    }
    // Asking for 0 bits consumes nothing and gives 0, which size-0 DC differences rely on.
    int bits(int n)
    {
        int v = 0;
        for (int i = 0; i < n; ++i)
            v = (v << 1) | bit();
        return v;
    }
    // Lengthens the code one bit at a time until the table knows it; 16 bits is the longest code
    // JPEG allows.
    std::uint8_t symbol(const Huffman& table)
    {
        int code = 0;
        for (int length = 1; length <= 16; ++length) {
            code = (code << 1) | bit();
            auto found = table.codes.find({length, code});
            if (found != table.codes.end())
                return found->second;
        }
        throw std::runtime_error("bad Huffman code");
    }

private:
    std::span<const std::uint8_t> m_data;
    std::size_t m_at;
    std::uint8_t m_byte = 0;
    int m_count = 0;
};

// T.81 F.2.2.1: the magnitude category's extra bits to a signed value.
int extend(int value, int size) { return size == 0 ? 0 : value < (1 << (size - 1)) ? value - (1 << size) + 1 : value; }

// Direct inverse DCT, rows of the input being vertical frequency. A block with only in[0] = 80
// gives 80 * 0.5 / 4 = 10 everywhere, so a lone DC value contributes an eighth of itself to each
// sample.
void idct(const double in[64], double out[64])
{
    static const auto cosines = [] {
        std::array<double, 64> c{};
        for (int x = 0; x < 8; ++x)
            for (int u = 0; u < 8; ++u)
                c[x * 8 + u] = (u == 0 ? std::sqrt(0.5) : 1.0) * std::cos((2 * x + 1) * u * std::numbers::pi / 16);
        return c;
    }();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            double sum = 0;
            for (int v = 0; v < 8; ++v)
                for (int u = 0; u < 8; ++u)
                    sum += cosines[x * 8 + u] * cosines[y * 8 + v] * in[v * 8 + u];
            out[y * 8 + x] = sum / 4;
        }
}

// Clamps before rounding so the cast cannot wrap: -3 becomes 0 and 300 becomes 255.
std::uint8_t clamp_byte(double v) { return std::uint8_t(std::lround(std::clamp(v, 0.0, 255.0))); }

} // namespace

ReadJpeg read_baseline_jpeg(std::span<const std::uint8_t> file)
{
    if (file.size() < 4 || file[0] != 0xFF || file[1] != 0xD8)
        throw std::runtime_error("no SOI");
    std::array<std::array<int, 64>, 4> quant{};
    std::map<int, Huffman> dc, ac;
    std::vector<Component> components;
    ReadJpeg out;
    std::size_t at = 2;
    while (at + 4 <= file.size()) {
        if (file[at] != 0xFF)
            throw std::runtime_error("expected a marker");
        const std::uint8_t marker = file[at + 1];
        // Big-endian, and counts its own two bytes but not the marker. A length of 67 leaves 65
        // bytes of content.
        const std::size_t length = (std::size_t(file[at + 2]) << 8) | file[at + 3];
        const std::uint8_t* seg = file.data() + at + 4;
        const std::size_t seg_size = length - 2;
        if (marker == 0xDB) {
            // One table takes 65 bytes: a precision and number byte, then 64 entries in zigzag
            // order, stored here in row-major order.
            for (std::size_t p = 0; p < seg_size; p += 65) {
                if (seg[p] >> 4)
                    throw std::runtime_error("16-bit quantisation table");
                for (int i = 0; i < 64; ++i)
                    quant[seg[p] & 3][zigzag[i]] = seg[p + 1 + i];
            }
        } else if (marker == 0xC0) {
            if (seg[0] != 8)
                throw std::runtime_error("not 8-bit");
            out.height = (seg[1] << 8) | seg[2];
            out.width = (seg[3] << 8) | seg[4];
            for (int c = 0; c < seg[5]; ++c) {
                // 0x11 means one block per component at each position, which the scan loop below
                // assumes.
                if (seg[7 + c * 3] != 0x11)
                    throw std::runtime_error("subsampled component");
                components.push_back({seg[6 + c * 3], seg[8 + c * 3]});
            }
        } else if (marker == 0xC4) {
            for (std::size_t p = 0; p < seg_size;) {
                // Codes are not stored, only how many exist per length, so they are rebuilt by
                // counting up and doubling at each new length. With two codes of length 2 and one
                // of length 3, they are 00, 01 and then (2 << 1) = 100.
                Huffman table;
                int code = 0, total = 0;
                std::size_t value_at = p + 17;
                for (int length = 1; length <= 16; ++length) {
                    for (int i = 0; i < seg[p + length]; ++i)
                        table.codes[{length, code++}] = seg[value_at++];
                    total += seg[p + length];
                    code <<= 1;
                }
                ((seg[p] >> 4) ? ac : dc)[seg[p] & 15] = table;
                p += 17 + std::size_t(total);
            }
        } else if ((marker & 0xF0) == 0xC0 && marker != 0xC4 && marker != 0xCC) {
            // Reached by 0xC1 to 0xCF except 0xC4 and 0xCC, for instance progressive frames
            // (0xC2).
            throw std::runtime_error("not a baseline frame");
        } else if (marker == 0xDA) {
            for (int c = 0; c < seg[0]; ++c) {
                for (Component& comp : components)
                    if (comp.id == seg[1 + c * 2]) {
                        comp.dc_table = seg[2 + c * 2] >> 4;
                        comp.ac_table = seg[2 + c * 2] & 15;
                    }
            }
            BitReader bits(file, at + 2 + length);
            // Rounds up to whole blocks: a width of 17 needs 3 blocks, so plane rows hold 24
            // samples.
            const std::uint32_t blocks_x = (out.width + 7) / 8, blocks_y = (out.height + 7) / 8;
            std::vector<std::vector<double>> planes(
                components.size(), std::vector<double>(std::size_t(blocks_x) * 8 * blocks_y * 8));
            for (std::uint32_t by = 0; by < blocks_y; ++by)
                for (std::uint32_t bx = 0; bx < blocks_x; ++bx)
                    for (std::size_t ci = 0; ci < components.size(); ++ci) {
                        Component& comp = components[ci];
                        double coefficients[64] = {};
                        const int dc_size = bits.symbol(dc.at(comp.dc_table));
                        // The symbol gives the bit count of the difference. With size 3, bits 101
                        // mean 5 and bits 010 mean 2 - 8 + 1 = -5.
                        comp.previous_dc += extend(bits.bits(dc_size), dc_size);
                        coefficients[0] = comp.previous_dc * quant[comp.quant][0];
                        for (int k = 1; k < 64;) {
                            const std::uint8_t rs = bits.symbol(ac.at(comp.ac_table));
                            const int run = rs >> 4, size = rs & 15;
                            if (size == 0) {
                                // Size 0 with run 15 stands for sixteen zeros; with another run it
                                // ends the block, leaving the rest zero.
                                if (run != 15)
                                    break; // end of block
                                k += 16;
                                continue;
                            }
                            k += run;
                            // Must precede the zigzag lookup: k = 60 with a run of 5 would index
                            // entry 65.
                            if (k > 63)
                                throw std::runtime_error("coefficient index past 63");
                            coefficients[zigzag[k]] = extend(bits.bits(size), size) * quant[comp.quant][zigzag[k]];
                            ++k;
                        }
                        double samples[64];
                        idct(coefficients, samples);
                        for (int y = 0; y < 8; ++y)
                            for (int x = 0; x < 8; ++x)
                                planes[ci][(std::size_t(by) * 8 + y) * blocks_x * 8 + bx * 8 + x] =
                                    samples[y * 8 + x] + 128;
                    }
            out.rgb.resize(std::size_t(out.width) * out.height * 3);
            for (std::uint32_t y = 0; y < out.height; ++y)
                for (std::uint32_t x = 0; x < out.width; ++x) {
                    // Plane rows have the padded width while output rows have the real one, so the
                    // padding is dropped here.
                    const std::size_t i = std::size_t(y) * blocks_x * 8 + x;
                    std::uint8_t* p = out.rgb.data() + (std::size_t(y) * out.width + x) * 3;
                    const double Y = planes[0][i];
                    if (components.size() == 1) {
                        p[0] = p[1] = p[2] = clamp_byte(Y);
                        continue;
                    }
                    // Chroma is centred on 128, so a pixel with both at 128 comes out grey.
                    const double cb = planes[1][i] - 128, cr = planes[2][i] - 128;
                    p[0] = clamp_byte(Y + 1.402 * cr);
                    p[1] = clamp_byte(Y - 0.344136 * cb - 0.714136 * cr);
                    p[2] = clamp_byte(Y + 1.772 * cb);
                }
            return out;
        }
        // The 2 is the marker itself, which the length leaves out.
        at += 2 + length;
    }
    throw std::runtime_error("no scan");
}

} // namespace fixtures
