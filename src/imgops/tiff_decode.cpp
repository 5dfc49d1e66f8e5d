// TIFF decoding through libtiff, reading from memory. Grey and RGB pictures
// with 8 or 16 bits per sample are read sample for sample (strips or tiles,
// interleaved or in planes), so 16-bit samples keep their precision until
// flattening and alpha is taken as the file's ExtraSamples tag declares it:
// associated (premultiplied) alpha is undone, unassociated alpha is kept as
// it is. Every other layout (palettes, YCbCr, CMYK, Lab, 1 to 4 bits) goes
// through libtiff's RGBA interface a band at a time. Rows come out in the
// order the file stores them; the orientation tag is not applied.

#include "imgops/codecs.hpp"

#include "base/error.hpp"

#include <tiffio.h>

#include <algorithm>
#include <memory>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace folvyn::imgops::detail {

namespace {

struct MemoryFile {
    const std::uint8_t* data = nullptr;
    toff_t size = 0;
    toff_t offset = 0;
    char message[512] = {};
};

tmsize_t mem_read(thandle_t handle, void* out, tmsize_t length)
{
    auto* file = static_cast<MemoryFile*>(handle);
    if (length <= 0 || file->offset >= file->size)
        return 0;
    const toff_t n = std::min<toff_t>(toff_t(length), file->size - file->offset);
    std::memcpy(out, file->data + file->offset, n);
    file->offset += n;
    return tmsize_t(n);
}

tmsize_t mem_write(thandle_t, void*, tmsize_t) { return -1; }

toff_t mem_seek(thandle_t handle, toff_t offset, int whence)
{
    auto* file = static_cast<MemoryFile*>(handle);
    toff_t base = 0;
    if (whence == SEEK_CUR)
        base = file->offset;
    else if (whence == SEEK_END)
        base = file->size;
    if (offset > std::numeric_limits<toff_t>::max() - base)
        return toff_t(-1);
    file->offset = base + offset;
    return file->offset;
}

int mem_close(thandle_t) { return 0; }
toff_t mem_size(thandle_t handle) { return static_cast<MemoryFile*>(handle)->size; }
// The bytes are already in memory, so libtiff reads them in place, as it
// does a mapped file (its unmapped path refuses some valid tiled files).
int mem_map(thandle_t handle, void** base, toff_t* size)
{
    auto* file = static_cast<MemoryFile*>(handle);
    *base = const_cast<std::uint8_t*>(file->data); // read only: the file is opened for reading
    *size = file->size;
    return 1;
}
void mem_unmap(thandle_t, void*, toff_t) { }

int on_error(TIFF*, void* user, const char*, const char* format, va_list args)
{
    auto* file = static_cast<MemoryFile*>(user);
    if (!file->message[0])
        std::vsnprintf(file->message, sizeof file->message, format, args);
    return 1;
}

int on_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

using TiffOptions = CPtr<TIFFOpenOptions, TIFFOpenOptionsFree>;
using TiffHandle = CPtr<TIFF, TIFFClose>;

Trouble trouble_of(std::string_view text)
{
    auto has = [&](std::string_view part) { return text.find(part) != text.npos; };
    if (has("Read error") || has("Cannot read") || has("Premature EOF") || has("Not enough data") ||
        has("past end of file") || has("Seek error"))
        return Trouble::truncated;
    if (has("emory") || has("Cannot allocate") || has("No space for") || has("limit"))
        return Trouble::memory;
    return Trouble::other;
}

[[noreturn]] void fail(const MemoryFile& file, const char* fallback)
{
    throw_library_failure("TIFF", trouble_of(file.message), file.message[0] ? file.message : fallback);
}

TiffHandle open_memory_tiff(MemoryFile& file, std::uint64_t memory_budget)
{
    TiffOptions options(TIFFOpenOptionsAlloc());
    if (!options)
        throw Error("cannot create the TIFF reader");
    const std::uint64_t limit = std::min<std::uint64_t>(library_memory_limit(memory_budget), 1ull << 62);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), tmsize_t(limit));
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), on_error, &file);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), on_warning, &file);
    TiffHandle tif(TIFFClientOpenExt(
        // The name goes into libtiff's messages, which trouble_of reads.
        "TIFF", "r", &file, mem_read, mem_write, mem_seek, mem_close, mem_size, mem_map, mem_unmap, options.get()));
    if (!tif)
        fail(file, "no readable directory");
    return tif;
}

HeaderInfo header_of(TIFF* tif)
{
    std::uint32_t width = 0, height = 0;
    std::uint16_t samples = 1, bits = 1;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    if (width == 0 || height == 0)
        throw Error("the TIFF has no pixels");
    HeaderInfo header;
    header.width = width;
    header.height = height;
    header.channels = std::max<std::uint32_t>(samples, 1);
    header.bytes_per_sample = std::max<std::uint32_t>((bits + 7u) / 8u, 1);
    return header;
}

class RgbaImage {
public:
    RgbaImage() = default;
    RgbaImage(const RgbaImage&) = delete;
    RgbaImage& operator=(const RgbaImage&) = delete;
    ~RgbaImage()
    {
        if (m_begun)
            TIFFRGBAImageEnd(&m_image);
    }
    void begin(TIFF* tif)
    {
        char message[1024] = {};
        if (!TIFFRGBAImageOK(tif, message) || !TIFFRGBAImageBegin(&m_image, tif, 0, message))
            throw Error(std::string("this kind of TIFF cannot be decoded (") +
                (message[0] ? message : "unsupported layout") + ")");
        m_begun = true;
        m_image.req_orientation = m_image.orientation;
    }
    TIFFRGBAImage& get() { return m_image; }

private:
    TIFFRGBAImage m_image{};
    bool m_begun = false;
};

// libtiff hands alpha back premultiplied; undo that so flattening sees straight colour.
inline std::uint8_t unpremultiply(std::uint32_t value, std::uint32_t alpha)
{
    if (alpha == 0)
        return 0;
    return std::uint8_t(std::min<std::uint32_t>(255, (value * 255 + alpha / 2) / alpha));
}

// Rows converted per call. libtiff decodes a compressed strip from its start
// for every call that needs rows of it, so bands of a few rows over one tall
// strip would decode that strip again and again (quadratic time). A band
// therefore spans a whole strip or tile row when its RGBA raster and the
// decoded strip fit in the memory the pixels leave; otherwise 64 rows.
std::uint32_t band_rows_for(TIFF* tif, const HeaderInfo& header, std::uint64_t budget)
{
    constexpr std::uint32_t small_band = 64;
    const bool tiled = TIFFIsTiled(tif) != 0;
    std::uint32_t unit = 0;
    if (tiled)
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &unit);
    else
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &unit);
    unit = std::min(unit, header.height);
    if (unit <= small_band)
        return small_band;
    const std::uint64_t decoded = tiled ? TIFFTileSize64(tif) : TIFFStripSize64(tif);
    const std::uint64_t raster = std::uint64_t(header.width) * unit * 4;
    return raster + decoded <= budget ? unit : small_band;
}

// A grey or RGB layout read sample for sample; see the top of the file.
struct DirectLayout {
    std::uint32_t colour = 1; // 1 grey, 3 RGB
    std::uint32_t samples = 1; // stored per pixel, extra samples included
    std::uint32_t bytes = 1; // per sample: 1 or 2
    bool min_is_white = false;
    bool separate = false; // one plane per sample
    bool alpha = false; // the first extra sample is alpha
    bool associated = false; // ... and the colour is premultiplied by it
};

std::optional<DirectLayout> direct_layout(TIFF* tif)
{
    std::uint16_t photometric = 0, samples = 1, bits = 1, format = SAMPLEFORMAT_UINT, planar = PLANARCONFIG_CONTIG;
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric))
        return std::nullopt;
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    DirectLayout l;
    if (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE)
        l.colour = 1;
    else if (photometric == PHOTOMETRIC_RGB)
        l.colour = 3;
    else
        return std::nullopt;
    if ((bits != 8 && bits != 16) || format != SAMPLEFORMAT_UINT || samples < l.colour)
        return std::nullopt;
    l.samples = samples;
    l.bytes = bits / 8u;
    l.min_is_white = photometric == PHOTOMETRIC_MINISWHITE;
    l.separate = planar == PLANARCONFIG_SEPARATE && samples > 1;

    std::uint16_t extra_count = 0;
    std::uint16_t* extra = nullptr;
    const bool tagged = TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extra_count, &extra) && extra_count > 0;
    const std::uint16_t first = tagged ? extra[0] : std::uint16_t(EXTRASAMPLE_UNSPECIFIED);
    if (samples > l.colour) {
        if (first == EXTRASAMPLE_UNASSALPHA || first == EXTRASAMPLE_ASSOCALPHA) {
            l.alpha = true;
            l.associated = first == EXTRASAMPLE_ASSOCALPHA;
        } else if (l.colour == 3) {
            // An RGB picture with a fourth sample that no tag explains is
            // taken as premultiplied alpha, as writers of such files mean it.
            l.alpha = true;
            l.associated = true;
        }
    }
    return l;
}

std::uint32_t output_channels(const DirectLayout& l) { return l.colour + (l.alpha ? 1 : 0); }

// Copies a decoded strip or tile (`cols` x `rows` pixels of `spp` samples,
// `row_bytes` apart) into the stored-layout picture at (x0, y0), starting at
// sample `first` of each pixel.
void place_block(std::vector<std::uint8_t>& out, std::uint32_t width, std::uint32_t height, const DirectLayout& l,
    const std::uint8_t* block, std::size_t row_bytes, std::uint32_t x0, std::uint32_t y0, std::uint32_t cols,
    std::uint32_t rows, std::uint32_t spp, std::uint32_t first)
{
    const std::size_t pixel = std::size_t(l.samples) * l.bytes;
    const std::size_t sample_bytes = std::size_t(spp) * l.bytes;
    const std::uint32_t w = std::min(cols, width - x0);
    const std::uint32_t h = std::min(rows, height - y0);
    for (std::uint32_t y = 0; y < h; ++y) {
        const std::uint8_t* src = block + std::size_t(y) * row_bytes;
        std::uint8_t* dst = out.data() + (std::size_t(y0 + y) * width + x0) * pixel + std::size_t(first) * l.bytes;
        if (spp == l.samples) {
            std::memcpy(dst, src, std::size_t(w) * pixel);
            continue;
        }
        for (std::uint32_t x = 0; x < w; ++x, src += sample_bytes, dst += pixel)
            std::memcpy(dst, src, sample_bytes);
    }
}

// The decoded size of one tile, checked before anything is allocated for
// it. A tile may be any size against the picture (writers round its sides
// up to a power of two, or give a small picture one large tile), but it is
// the decoder's own memory, so it must fit in what the pixels leave.
struct Tile {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::size_t bytes = 0;
};

Tile checked_tile(TIFF* tif, MemoryFile& file, std::uint64_t budget)
{
    Tile tile;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tile.width);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &tile.height);
    const std::uint64_t size = TIFFTileSize64(tif);
    if (tile.width == 0 || tile.height == 0 || size == 0)
        fail(file, "the tile size is invalid");
    if (size > budget)
        throw TooLargeError(library_failure_text("TIFF", Trouble::memory, ""));
    tile.bytes = static_cast<std::size_t>(size);
    return tile;
}

// Reads every tile into the stored-layout picture `out`.
void read_tiles(TIFF* tif, MemoryFile& file, const HeaderInfo& header, const DirectLayout& l, const Tile& shape,
    std::vector<std::uint8_t>& out)
{
    const std::uint32_t tile_w = shape.width, tile_h = shape.height;
    const std::size_t size = shape.bytes;
    const std::uint32_t planes = l.separate ? l.samples : 1;
    const std::uint32_t spp = l.separate ? 1 : l.samples;
    const std::size_t row_bytes = std::size_t(tile_w) * spp * l.bytes;
    // Not cleared: a header may claim a tile far larger than its data, and
    // memory is only taken as the tiles are read into it.
    const auto tile = std::make_unique_for_overwrite<std::uint8_t[]>(size);
    for (std::uint32_t plane = 0; plane < planes; ++plane)
        for (std::uint32_t y = 0; y < header.height; y += tile_h)
            for (std::uint32_t x = 0; x < header.width; x += tile_w) {
                const ttile_t index = TIFFComputeTile(tif, x, y, 0, tsample_t(plane));
                const tmsize_t got = TIFFReadEncodedTile(tif, index, tile.get(), tmsize_t(size));
                if (got < 0)
                    fail(file, "");
                std::fill(tile.get() + got, tile.get() + size, std::uint8_t(0)); // a short tile reads as blank
                place_block(
                    out, header.width, header.height, l, tile.get(), row_bytes, x, y, tile_w, tile_h, spp, plane);
            }
}

// Reads every strip into the stored-layout picture `out`, which is itself
// the target of contiguous strips so that no second copy of the pixels is made.
void read_strips(
    TIFF* tif, MemoryFile& file, const HeaderInfo& header, const DirectLayout& l, std::vector<std::uint8_t>& out)
{
    const std::uint32_t width = header.width;
    const std::uint32_t height = header.height;
    const std::uint32_t planes = l.separate ? l.samples : 1;
    const std::uint32_t spp = l.separate ? 1 : l.samples;
    std::uint32_t rows_per_strip = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rows_per_strip);
    rows_per_strip = std::clamp<std::uint32_t>(rows_per_strip, 1, height);
    const std::size_t row_bytes = std::size_t(width) * spp * l.bytes;
    std::vector<std::uint8_t> strip(l.separate ? row_bytes * rows_per_strip : 0);
    for (std::uint32_t plane = 0; plane < planes; ++plane)
        for (std::uint32_t y = 0; y < height; y += rows_per_strip) {
            const std::uint32_t rows = std::min(rows_per_strip, height - y);
            const tstrip_t index = TIFFComputeStrip(tif, y, tsample_t(plane));
            std::uint8_t* target = l.separate ? strip.data() : out.data() + std::size_t(y) * row_bytes;
            const tmsize_t want = tmsize_t(row_bytes * rows);
            if (TIFFReadEncodedStrip(tif, index, target, want) < want)
                fail(file, "");
            if (l.separate)
                place_block(out, width, height, l, strip.data(), row_bytes, 0, y, width, rows, 1, plane);
        }
}

// Reads every strip or tile into a picture laid out as stored (all samples
// of a pixel together).
std::vector<std::uint8_t> read_stored(
    TIFF* tif, MemoryFile& file, const HeaderInfo& header, const DirectLayout& l, std::uint64_t budget)
{
    const bool tiled = TIFFIsTiled(tif) != 0;
    // Checked first, so that a header claiming a huge tile allocates nothing.
    const Tile tile = tiled ? checked_tile(tif, file, budget) : Tile{};
    std::vector<std::uint8_t> out(std::size_t(header.width) * header.height * l.samples * l.bytes);
    if (tiled)
        read_tiles(tif, file, header, l, tile, out);
    else
        read_strips(tif, file, header, l, out);
    return out;
}

// Keeps the colour and alpha samples of each pixel, in place: grey of a
// MinIsWhite picture is turned round, premultiplied colour is divided back
// by its alpha (rounding), and extra samples that are not alpha are dropped.
template <class Sample>
void to_straight(std::vector<std::uint8_t>& data, std::size_t pixels, const DirectLayout& l)
{
    constexpr std::uint32_t top = std::numeric_limits<Sample>::max();
    const std::uint32_t keep = output_channels(l);
    if (keep == l.samples && !l.min_is_white && !l.associated)
        return; // already as flattening takes it
    auto* in = reinterpret_cast<Sample*>(data.data());
    Sample* out = in;
    for (std::size_t i = 0; i < pixels; ++i, in += l.samples) {
        Sample s[4];
        for (std::uint32_t c = 0; c < keep; ++c)
            s[c] = in[c];
        if (l.min_is_white)
            s[0] = Sample(top - s[0]);
        if (l.associated) {
            const std::uint64_t a = s[l.colour];
            for (std::uint32_t c = 0; c < l.colour; ++c)
                s[c] = a == 0 ? 0 : Sample(std::min<std::uint64_t>(top, (s[c] * std::uint64_t(top) + a / 2) / a));
        }
        for (std::uint32_t c = 0; c < keep; ++c)
            *out++ = s[c];
    }
    data.resize(pixels * keep * sizeof(Sample));
}

DecodedPicture decode_direct(
    TIFF* tif, MemoryFile& file, const HeaderInfo& header, const DirectLayout& l, std::uint64_t budget)
{
    DecodedPicture picture;
    picture.width = header.width;
    picture.height = header.height;
    picture.channels = output_channels(l);
    picture.sample = l.bytes == 2 ? SampleType::u16 : SampleType::u8;
    picture.data = read_stored(tif, file, header, l, budget);
    const std::size_t pixels = std::size_t(header.width) * header.height;
    if (l.bytes == 2)
        to_straight<std::uint16_t>(picture.data, pixels, l);
    else
        to_straight<std::uint8_t>(picture.data, pixels, l);
    return picture;
}

} // namespace

HeaderInfo tiff_header(std::span<const std::uint8_t> bytes, const DecodeLimits& limits)
{
    MemoryFile file{bytes.data(), toff_t(bytes.size())};
    TiffHandle tif = open_memory_tiff(file, limits.max_bytes);
    const HeaderInfo header = header_of(tif.get());
    check_side_limits(header, limits);
    return header;
}

DecodedPicture tiff_decode(std::span<const std::uint8_t> bytes, const DecodeLimits& limits)
{
    HeaderInfo header;
    std::uint64_t budget = 0;
    std::optional<DirectLayout> direct;
    {
        MemoryFile probe{bytes.data(), toff_t(bytes.size())};
        TiffHandle tif = open_memory_tiff(probe, limits.max_bytes);
        header = header_of(tif.get());
        direct = direct_layout(tif.get());
        // The RGBA route hands back three or four bytes a pixel whatever is stored.
        budget = check_decode_limits(header, limits, direct ? 0 : 4);
    }
    // Opened again so that libtiff's own allocations are held to what the pixels leave.
    MemoryFile file{bytes.data(), toff_t(bytes.size())};
    TiffHandle tif = open_memory_tiff(file, budget);
    if (direct)
        return decode_direct(tif.get(), file, header, *direct, budget);

    RgbaImage image;
    image.begin(tif.get());
    const bool alpha = image.get().alpha != 0;

    DecodedPicture picture;
    picture.width = header.width;
    picture.height = header.height;
    picture.channels = alpha ? 4 : 3;
    picture.data.resize(std::size_t(header.width) * header.height * picture.channels);

    const std::uint32_t band_rows = band_rows_for(tif.get(), header, budget);
    std::vector<std::uint32_t> band(std::size_t(header.width) * band_rows);
    for (std::uint32_t y = 0; y < header.height; y += band_rows) {
        const std::uint32_t rows = std::min(band_rows, header.height - y);
        image.get().row_offset = int(y);
        image.get().col_offset = 0;
        if (!TIFFRGBAImageGet(&image.get(), band.data(), header.width, rows))
            fail(file, "");
        std::uint8_t* out = picture.data.data() + std::size_t(y) * header.width * picture.channels;
        const std::size_t count = std::size_t(header.width) * rows;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t abgr = band[i];
            const std::uint32_t a = TIFFGetA(abgr);
            if (alpha) {
                out[0] = unpremultiply(TIFFGetR(abgr), a);
                out[1] = unpremultiply(TIFFGetG(abgr), a);
                out[2] = unpremultiply(TIFFGetB(abgr), a);
                out[3] = std::uint8_t(a);
                out += 4;
            } else {
                out[0] = std::uint8_t(TIFFGetR(abgr));
                out[1] = std::uint8_t(TIFFGetG(abgr));
                out[2] = std::uint8_t(TIFFGetB(abgr));
                out += 3;
            }
        }
    }
    return picture;
}

} // namespace folvyn::imgops::detail
