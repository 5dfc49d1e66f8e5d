// JPEG decoding through libjpeg(-turbo) from memory. libjpeg reports errors
// by calling error_exit, which we turn into a longjmp back into a short
// guarded function; the Error is thrown after that function returns. The
// warnings libjpeg gives for damaged data (a file cut short, corrupt
// segments) are failures too: libjpeg would otherwise fill the rest of the
// picture with grey and report success.

#include "imgops/codecs.hpp"
#include "imgops/spare_pixels.hpp"

#include "base/error.hpp"

#include <jpeglib.h>
#include <jerror.h>

#include <csetjmp>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

namespace folvyn::imgops::detail {

namespace {

// A corrupt progressive file can hold a huge number of tiny scans; real
// encoders write a dozen or so.
constexpr int max_progressive_scans = 1000;

struct JpegReader {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr error{};
    jpeg_progress_mgr progress{};
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = {};
    int code = 0; // libjpeg's message code, or 0 for our own message
    bool created = false;

    JpegReader() = default;
    JpegReader(const JpegReader&) = delete;
    JpegReader& operator=(const JpegReader&) = delete;
    ~JpegReader()
    {
        if (created)
            jpeg_destroy_decompress(&cinfo);
    }
};

void on_error_exit(j_common_ptr cinfo)
{
    auto* reader = static_cast<JpegReader*>(cinfo->client_data);
    cinfo->err->format_message(cinfo, reader->message);
    reader->code = cinfo->err->msg_code;
    std::longjmp(reader->jump, 1);
}

// The warnings that mean the entropy-coded data is damaged or missing.
bool is_damage_warning(int code)
{
    switch (code) {
    case JWRN_JPEG_EOF:
    case JWRN_EXTRANEOUS_DATA:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION:
        return true;
    default:
        return false;
    }
}

// Level -1 is a warning; higher levels are trace output, never shown.
void on_emit_message(j_common_ptr cinfo, int level)
{
    if (level < 0 && is_damage_warning(cinfo->err->msg_code))
        on_error_exit(cinfo);
}

void on_output_message(j_common_ptr) { }

void on_progress(j_common_ptr cinfo)
{
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->is_decompressor && d->input_scan_number > max_progressive_scans) {
        auto* reader = static_cast<JpegReader*>(cinfo->client_data);
        std::snprintf(reader->message, sizeof reader->message, "the JPEG has too many scans");
        std::longjmp(reader->jump, 1);
    }
}

bool guarded_read_header(JpegReader& r, std::span<const std::uint8_t> bytes)
{
    r.cinfo.err = jpeg_std_error(&r.error);
    r.error.error_exit = on_error_exit;
    r.error.output_message = on_output_message;
    r.error.emit_message = on_emit_message;
    r.cinfo.client_data = &r;
    if (setjmp(r.jump))
        return false;
    jpeg_create_decompress(&r.cinfo);
    r.created = true;
    r.progress.progress_monitor = on_progress;
    r.cinfo.progress = &r.progress;
    jpeg_mem_src(&r.cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&r.cinfo, TRUE);
    return true;
}

bool guarded_start(JpegReader& r, long memory_budget)
{
    if (setjmp(r.jump))
        return false;
    r.cinfo.mem->max_memory_to_use = memory_budget;
    jpeg_start_decompress(&r.cinfo);
    return true;
}

bool guarded_read_rows(JpegReader& r, std::uint8_t* out, std::size_t row_bytes)
{
    if (setjmp(r.jump))
        return false;
    while (r.cinfo.output_scanline < r.cinfo.output_height) {
        JSAMPROW row = out + row_bytes * r.cinfo.output_scanline;
        jpeg_read_scanlines(&r.cinfo, &row, 1);
    }
    jpeg_finish_decompress(&r.cinfo);
    return true;
}

HeaderInfo header_of(const JpegReader& r)
{
    HeaderInfo header;
    header.width = r.cinfo.image_width;
    header.height = r.cinfo.image_height;
    header.channels = std::uint32_t(r.cinfo.num_components);
    header.bytes_per_sample = 1;
    return header;
}

Trouble trouble_of(int code)
{
    switch (code) {
    case JWRN_JPEG_EOF:
    case JERR_INPUT_EOF:
    case JERR_INPUT_EMPTY:
        return Trouble::truncated;
    case JERR_NO_BACKING_STORE:
    case JERR_OUT_OF_MEMORY:
    case JERR_TFILE_CREATE:
        return Trouble::memory;
    default:
        return is_damage_warning(code) ? Trouble::corrupt : Trouble::other;
    }
}

[[noreturn]] void fail(const JpegReader& r)
{
    if (r.code == 0 && r.message[0])
        throw Error(r.message);
    throw_library_failure("JPEG", trouble_of(r.code), r.message);
}

// libjpeg refuses frames over this many pixels a side, whatever it is asked.
constexpr std::uint32_t libjpeg_max_side = JPEG_MAX_DIMENSION;

// The frame size from the first SOF segment, read before libjpeg sees the
// file so that our limits, not the library's own ceiling, judge it. Nothing
// is returned when the markers cannot be walked; libjpeg then says why.
std::optional<std::pair<std::uint32_t, std::uint32_t>> frame_size(std::span<const std::uint8_t> bytes)
{
    std::size_t at = 2; // after SOI
    while (at + 4 <= bytes.size()) {
        if (bytes[at] != 0xFF)
            return std::nullopt;
        const std::uint8_t marker = bytes[at + 1];
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        const std::size_t length = (std::size_t(bytes[at + 2]) << 8) | bytes[at + 3];
        const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof) {
            if (length < 7 || at + 9 > bytes.size())
                return std::nullopt;
            const std::uint32_t height = (std::uint32_t(bytes[at + 5]) << 8) | bytes[at + 6];
            const std::uint32_t width = (std::uint32_t(bytes[at + 7]) << 8) | bytes[at + 8];
            return std::pair{width, height};
        }
        if (marker == 0xDA || marker == 0xD9 || length < 2)
            return std::nullopt;
        at += 2 + length;
    }
    return std::nullopt;
}

void check_frame_size(std::span<const std::uint8_t> bytes, const DecodeLimits& limits)
{
    const auto size = frame_size(bytes);
    if (!size)
        return;
    HeaderInfo header;
    header.width = size->first;
    header.height = size->second;
    check_side_limits(header, limits);
    if (header.width > libjpeg_max_side || header.height > libjpeg_max_side)
        throw Error("the JPEG is " + std::to_string(header.width) + " x " + std::to_string(header.height) +
            " px; JPEG pictures over " + std::to_string(libjpeg_max_side) + " px on a side cannot be decoded");
}

// Adobe writes CMYK JPEGs inverted (0 = full ink); each channel times K gives RGB.
void cmyk_to_rgb(std::vector<std::uint8_t>& data, std::size_t pixels, bool inverted)
{
    std::uint8_t* out = data.data();
    const std::uint8_t* in = data.data();
    for (std::size_t i = 0; i < pixels; ++i, in += 4, out += 3) {
        unsigned c = in[0], m = in[1], y = in[2], k = in[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        out[0] = std::uint8_t((c * k + 127) / 255);
        out[1] = std::uint8_t((m * k + 127) / 255);
        out[2] = std::uint8_t((y * k + 127) / 255);
    }
    data.resize(pixels * 3);
}

} // namespace

HeaderInfo jpeg_header(std::span<const std::uint8_t> bytes, const DecodeLimits& limits)
{
    check_frame_size(bytes, limits);
    JpegReader reader;
    if (!guarded_read_header(reader, bytes))
        fail(reader);
    const HeaderInfo header = header_of(reader);
    check_side_limits(header, limits);
    return header;
}

DecodedPicture jpeg_decode(std::span<const std::uint8_t> bytes, const DecodeLimits& limits)
{
    check_frame_size(bytes, limits);
    JpegReader reader;
    if (!guarded_read_header(reader, bytes))
        fail(reader);
    const HeaderInfo header = header_of(reader);
    const bool cmyk = reader.cinfo.jpeg_color_space == JCS_CMYK || reader.cinfo.jpeg_color_space == JCS_YCCK;
    // Grey comes out as RGB, CMYK as four bytes a pixel until it is converted in place.
    const std::uint64_t budget = check_decode_limits(header, limits, cmyk ? 4 : 3);
    reader.cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    const long memory = static_cast<long>(std::min<std::uint64_t>(library_memory_limit(budget), 0x7fffffff));
    if (!guarded_start(reader, memory))
        fail(reader);
    const std::uint32_t out_channels = std::uint32_t(reader.cinfo.output_components);
    if (out_channels != (cmyk ? 4u : 3u) || reader.cinfo.output_width != header.width ||
        reader.cinfo.output_height != header.height)
        throw Error("unexpected JPEG output layout");

    DecodedPicture picture;
    picture.width = header.width;
    picture.height = header.height;
    picture.channels = 3;
    const std::size_t row_bytes = std::size_t(header.width) * out_channels;
    picture.data = pixels_for_decode(row_bytes * header.height); // every row is read into it
    if (!guarded_read_rows(reader, picture.data.data(), row_bytes))
        fail(reader);
    if (cmyk)
        cmyk_to_rgb(picture.data, std::size_t(header.width) * header.height, reader.cinfo.saw_Adobe_marker);
    return picture;
}

} // namespace folvyn::imgops::detail
