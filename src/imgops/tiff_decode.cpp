// TIFF decoding through libtiff's RGBA interface, reading from memory. Rows
// come out in the order the file stores them (the orientation tag is not
// applied) and are converted a band at a time so the working memory stays small.

#include "imgops/codecs.hpp"

#include "base/error.hpp"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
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
int mem_map(thandle_t, void**, toff_t*) { return 0; }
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

TiffHandle open_memory_tiff(MemoryFile& file, std::uint64_t memory_budget)
{
    TiffOptions options(TIFFOpenOptionsAlloc());
    if (!options)
        throw Error("cannot create the TIFF reader");
    const std::uint64_t limit = std::min<std::uint64_t>(library_memory_limit(memory_budget), 1ull << 62);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), tmsize_t(limit));
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), on_error, &file);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), on_warning, &file);
    TiffHandle tif(TIFFClientOpenExt("memory", "rm", &file, mem_read, mem_write, mem_seek, mem_close,
        mem_size, mem_map, mem_unmap, options.get()));
    if (!tif)
        throw Error(file.message[0] ? file.message : "not a readable TIFF file");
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
            throw Error(message[0] ? message : "unsupported TIFF layout");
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
    {
        MemoryFile probe{bytes.data(), toff_t(bytes.size())};
        TiffHandle tif = open_memory_tiff(probe, limits.max_bytes);
        header = header_of(tif.get());
        budget = check_decode_limits(header, limits);
    }
    // Opened again so that libtiff's own allocations are held to what the pixels leave.
    MemoryFile file{bytes.data(), toff_t(bytes.size())};
    TiffHandle tif = open_memory_tiff(file, budget);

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
            throw Error(file.message[0] ? file.message : "the TIFF data is damaged");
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
