/*
 * Builds PNG, BMP and TIFF files in memory from explicit fields and takes 8-bit RGB PNGs apart
 * again, throwing std::runtime_error when the container or the inflated size is wrong. When
 * writing, make_png filters the rows, deflates them as one zlib stream and passes slices of it to
 * put_chunk, which adds length and CRC. When reading, read_rgb_png takes the chunk list from
 * png_chunks, joins the IDAT payloads, inflates them and undoes the filters from the top row down,
 * since each row is predicted from restored samples. The functions share only the constant
 * signature, so tests can call them in any order.
 */
#include "fixtures.hpp"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace fixtures {

void put_u32_be(Bytes& out, std::uint32_t v)
{
    // Counting the shift down puts the most significant byte first, as PNG lengths, sizes and CRCs
    // need: 0x01020304 is appended as 01 02 03 04.
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(std::uint8_t(v >> s));
}

void put_u16_le(Bytes& out, std::uint16_t v)
{
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

void put_u32_le(Bytes& out, std::uint32_t v)
{
    // Counting the shift up puts the low byte first, as BMP and TIFF "II" files need: 54 becomes
    // 36 00 00 00 in hex.
    for (int s = 0; s < 32; s += 8)
        out.push_back(std::uint8_t(v >> s));
}

namespace {

void put_chunk(Bytes& out, const char* type, const Bytes& data)
{
    put_u32_be(out, std::uint32_t(data.size()));
    // The CRC covers type and data but not the length, so those two are joined first. Exactly four
    // characters of type are read; a shorter string would be overrun.
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    put_u32_be(out, std::uint32_t(crc32(0, body.data(), uInt(body.size()))));
}

Bytes ihdr(std::uint32_t w, std::uint32_t h, std::uint8_t depth, std::uint8_t type)
{
    Bytes d;
    put_u32_be(d, w);
    put_u32_be(d, h);
    // With the two sizes before them, these five bytes make the 13 that IHDR must have. The zeros
    // select deflate, the standard filter set and no interlace.
    d.insert(d.end(), {depth, type, 0, 0, 0});
    return d;
}

const Bytes png_signature{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

std::uint32_t be32(const std::uint8_t* p)
{
    // Each byte is widened before the shift because a promoted int would overflow at p[0] << 24
    // once p[0] reaches 0x80. The caller makes sure that four bytes are readable.
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

int paeth(int a, int b, int c)
{
    // The prediction is whichever neighbour lies closest to a + b - c, with ties going to a, then
    // b. For a = 10, b = 20, c = 5 the estimate is 25, the distances are 15, 5 and 20, and b wins.
    // Writer and reader must break ties alike or the samples drift apart.
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

} // namespace

Bytes make_png(const PngSpec& spec)
{
    const std::size_t channels = spec.color_type == 0 ? 1
        : spec.color_type == 2                        ? 3
        : spec.color_type == 3                        ? 1
        : spec.color_type == 4                        ? 2
                                                      : 4;
    // Rounds up to whole bytes: three 1-bit grey pixels take (3 + 7) / 8 = 1 byte, two 8-bit RGB
    // pixels (48 + 7) / 8 = 6.
    const std::size_t row_bytes = (spec.width * channels * spec.bit_depth + 7) / 8;
    // Each row filtered byte by byte as a PNG writer does it, with the
    // left neighbour one pixel back and zero outside the picture.
    const std::size_t bpp = spec.bit_depth == 8 ? channels : 1;
    // spec.raw must hold height x row_bytes bytes, as the index is not checked. The int result
    // lets the differences below go negative.
    auto raw = [&](std::size_t y, std::size_t i) -> int { return spec.raw[y * row_bytes + i]; };
    Bytes filtered;
    for (std::uint32_t y = 0; y < spec.height; ++y) {
        filtered.push_back(spec.filter);
        for (std::size_t i = 0; i < row_bytes; ++i) {
            const int a = i >= bpp ? raw(y, i - bpp) : 0, b = y > 0 ? raw(y - 1, i) : 0;
            const int c = i >= bpp && y > 0 ? raw(y - 1, i - bpp) : 0;
            const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            // Indexed by the filter number, so spec.filter has to be 0 to 4.
            const int predicted[] = {0, a, b, (a + b) / 2, pa <= pb && pa <= pc ? a : pb <= pc ? b : c};
            // The difference wraps modulo 256: sample 5 with prediction 10 is stored as 251, and
            // the reader's 251 + 10 = 261 wraps back to 5.
            filtered.push_back(std::uint8_t(raw(y, i) - predicted[spec.filter]));
        }
    }
    // compressBound gives the worst-case length. compress takes size as the capacity and sets it
    // to the bytes used, to which the buffer is then cut.
    uLongf size = compressBound(uLong(filtered.size()));
    Bytes compressed(size);
    compress(compressed.data(), &size, filtered.data(), uLong(filtered.size()));
    compressed.resize(size);
    Bytes out = png_signature;
    put_chunk(out, "IHDR", ihdr(spec.width, spec.height, spec.bit_depth, spec.color_type));
    // PNG wants the palette before its transparency table and both before the image data, so the
    // order of these writes matters.
    if (!spec.palette.empty())
        put_chunk(out, "PLTE", spec.palette);
    if (!spec.trns.empty())
        put_chunk(out, "tRNS", spec.trns);
    for (const auto& [type, data] : spec.extra)
        put_chunk(out, type.c_str(), data);
    // The + 1 keeps the step above zero and leaves no extra tail chunk: 100 bytes in 3 parts give
    // a step of 34 and chunks of 34, 34 and 32. idat_parts is a divisor and must not be 0.
    const std::size_t part = compressed.size() / spec.idat_parts + 1;
    for (std::size_t at = 0; at < compressed.size(); at += part)
        put_chunk(out, "IDAT", Bytes(compressed.begin() + std::ptrdiff_t(at),
                                   compressed.begin() + std::ptrdiff_t(std::min(at + part, compressed.size()))));
    put_chunk(out, "IEND", {});
    return out;
}

Bytes deflate_zeros(std::size_t size)
{
    z_stream z{};
    if (deflateInit(&z, Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("deflateInit failed");
    // One block of 1 MiB is fed again and again, so the input memory stays the same however large
    // size is.
    const Bytes zeros(1 << 20, 0);
    Bytes out;
    Bytes buffer(1 << 16);
    std::size_t left = size;
    int flush = Z_NO_FLUSH;
    do {
        const std::size_t take = std::min(left, zeros.size());
        z.next_in = const_cast<Bytef*>(zeros.data());
        z.avail_in = uInt(take);
        left -= take;
        // Z_FINISH goes with the last block. For size 0 that is the first, empty block, which
        // still yields a complete stream because both loops test at the end.
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        // A completely filled buffer may mean that more output is waiting, so deflate is called
        // again until it leaves room.
        do {
            z.next_out = buffer.data();
            z.avail_out = uInt(buffer.size());
            deflate(&z, flush);
            out.insert(out.end(), buffer.data(), buffer.data() + (buffer.size() - z.avail_out));
        } while (z.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&z);
    return out;
}

Bytes make_png_header_only(std::uint32_t width, std::uint32_t height, std::uint8_t bit_depth, std::uint8_t color_type)
{
    Bytes out = png_signature;
    // The dimensions reach only the header, so huge values cost no memory here. Lengths and CRCs
    // are still right, and png_chunks accepts the result.
    put_chunk(out, "IHDR", ihdr(width, height, bit_depth, color_type));
    put_chunk(out, "IDAT", {0x78, 0x9C, 0x03, 0x00});
    put_chunk(out, "IEND", {});
    return out;
}

std::vector<PngChunk> png_chunks(std::span<const std::uint8_t> file)
{
    if (file.size() < 8 || !std::equal(png_signature.begin(), png_signature.end(), file.begin()))
        throw std::runtime_error("no PNG signature");
    std::vector<PngChunk> chunks;
    std::size_t at = 8;
    // 12 bytes is the smallest chunk: length, type and CRC around no data. A shorter remainder
    // ends the loop and is caught by the check after it.
    while (at + 12 <= file.size()) {
        const std::uint32_t length = be32(file.data() + at);
        // The length comes from the file, so it is checked before any slice is taken with it.
        if (at + 12 + length > file.size())
            throw std::runtime_error("chunk runs past the end");
        PngChunk chunk;
        chunk.type.assign(reinterpret_cast<const char*>(file.data() + at + 4), 4);
        chunk.data.assign(file.begin() + std::ptrdiff_t(at + 8), file.begin() + std::ptrdiff_t(at + 8 + length));
        const std::uint32_t crc = be32(file.data() + at + 8 + length);
        // A wrong CRC is recorded instead of thrown, which lets a test inspect the damaged chunk.
        // The sum starts at the type, hence length + 4.
        chunk.crc_ok = crc == std::uint32_t(crc32(0, file.data() + at + 4, uInt(length + 4)));
        chunks.push_back(std::move(chunk));
        at += 12 + length;
    }
    if (at != file.size())
        throw std::runtime_error("bytes after the last chunk");
    return chunks;
}

ReadPng read_rgb_png(std::span<const std::uint8_t> file)
{
    const std::vector<PngChunk> chunks = png_chunks(file);
    if (chunks.empty() || chunks.front().type != "IHDR" || chunks.front().data.size() != 13)
        throw std::runtime_error("IHDR is not first");
    const Bytes& h = chunks.front().data;
    ReadPng png;
    png.width = be32(h.data());
    png.height = be32(h.data() + 4);
    if (h[8] != 8 || h[9] != 2 || h[10] != 0 || h[11] != 0 || h[12] != 0)
        throw std::runtime_error("not 8-bit RGB without interlace");
    // The zlib stream may be cut at any byte, so the payloads are joined in file order before
    // inflating.
    Bytes compressed;
    for (const PngChunk& c : chunks)
        if (c.type == "IDAT")
            compressed.insert(compressed.end(), c.data.begin(), c.data.end());
    const std::size_t row_bytes = std::size_t(png.width) * 3;
    // Each row carries one filter byte: a 2 x 2 picture needs (6 + 1) x 2 = 14 bytes. Longer data
    // makes uncompress fail, shorter data fails the size comparison.
    Bytes raw((row_bytes + 1) * png.height);
    uLongf size = uLongf(raw.size());
    if (uncompress(raw.data(), &size, compressed.data(), uLong(compressed.size())) != Z_OK || size != raw.size())
        throw std::runtime_error("IDAT does not inflate to the image size");
    png.rgb.resize(row_bytes * png.height);
    for (std::uint32_t y = 0; y < png.height; ++y) {
        const std::uint8_t filter = raw[y * (row_bytes + 1)];
        png.filters.push_back(filter);
        const std::uint8_t* in = raw.data() + y * (row_bytes + 1) + 1;
        std::uint8_t* out = png.rgb.data() + y * row_bytes;
        const std::uint8_t* up = y > 0 ? out - row_bytes : nullptr;
        for (std::size_t i = 0; i < row_bytes; ++i) {
            // Neighbours come from the restored output, three bytes back for the same channel of
            // the pixel to the left. Outside the picture they count as 0.
            const int a = i >= 3 ? out[i - 3] : 0, b = up ? up[i] : 0, c = (up && i >= 3) ? up[i - 3] : 0;
            int predictor = 0;
            switch (filter) {
            case 0:
                predictor = 0;
                break;
            case 1:
                predictor = a;
                break;
            case 2:
                predictor = b;
                break;
            case 3:
                predictor = (a + b) / 2;
                break;
            case 4:
                predictor = paeth(a, b, c);
                break;
            default:
                throw std::runtime_error("bad filter type");
            }
            out[i] = std::uint8_t(in[i] + predictor);
        }
    }
    return png;
}

std::uint64_t filtered_row_cost(const Bytes& rgb, std::uint32_t width, std::uint32_t y, int filter)
{
    const std::size_t row_bytes = std::size_t(width) * 3;
    const std::uint8_t* row = rgb.data() + y * row_bytes;
    const std::uint8_t* up = y > 0 ? row - row_bytes : nullptr;
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < row_bytes; ++i) {
        const int a = i >= 3 ? row[i - 3] : 0, b = up ? up[i] : 0, c = (up && i >= 3) ? up[i - 3] : 0;
        int predictor = 0;
        switch (filter) {
        case 1:
            predictor = a;
            break;
        case 2:
            predictor = b;
            break;
        case 3:
            predictor = (a + b) / 2;
            break;
        case 4:
            predictor = paeth(a, b, c);
            break;
        default:
            predictor = 0;
        }
        const std::uint8_t v = std::uint8_t(row[i] - predictor);
        // Reads the byte as signed and adds its magnitude: 251 stands for -5 and adds 5, while 128
        // adds 128.
        sum += v < 128 ? v : 256 - v;
    }
    return sum;
}

Bytes make_bmp(std::span<const std::uint8_t> dib, std::uint32_t pixel_offset_in_dib)
{
    Bytes out{'B', 'M'};
    put_u32_le(out, std::uint32_t(14 + dib.size()));
    put_u32_le(out, 0);
    // The file stores the offset from its own start, the parameter counts from the DIB: 40 becomes
    // 54.
    put_u32_le(out, 14 + pixel_offset_in_dib);
    out.insert(out.end(), dib.begin(), dib.end());
    return out;
}

Bytes make_tiff(std::vector<TiffEntry> entries, std::span<const std::uint8_t> pixel_data)
{
    // TIFF wants the entries in ascending tag order. The list was passed by value, so the caller's
    // stays as it was.
    std::sort(entries.begin(), entries.end(), [](const TiffEntry& a, const TiffEntry& b) { return a.tag < b.tag; });
    Bytes out{'I', 'I', 0x2A, 0x00};
    const std::uint32_t ifd_at = 8;
    // Entry count, 12 bytes per entry and the offset of the next directory. Three entries take 2 +
    // 36 + 4 = 42 bytes, so the pixels start at 8 + 42 = 50.
    const std::uint32_t ifd_size = 2 + 12 * std::uint32_t(entries.size()) + 4;
    const std::uint32_t data_at = ifd_at + ifd_size;
    put_u32_le(out, ifd_at);
    put_u16_le(out, std::uint16_t(entries.size()));
    for (TiffEntry e : entries) {
        if (e.tag == 273 || e.tag == 324) // strip or tile offsets point at the pixel data after the directory
            e.value = data_at;
        put_u16_le(out, e.tag);
        put_u16_le(out, e.type);
        put_u32_le(out, e.count);
        // A single SHORT sits in the first two bytes of the four-byte field, with the padding
        // after it. Other entries write value as given, be it a number or an offset.
        if (e.type == 3 && e.count == 1) {
            put_u16_le(out, std::uint16_t(e.value));
            put_u16_le(out, 0);
        } else {
            put_u32_le(out, e.value);
        }
    }
    // A zero offset ends the chain of directories.
    put_u32_le(out, 0);
    out.insert(out.end(), pixel_data.begin(), pixel_data.end());
    return out;
}

void write_file(const std::string& path, std::span<const std::uint8_t> bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // One check covers both steps, since a failed open leaves the stream in a failed state and the
    // write then does nothing.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

} // namespace fixtures
