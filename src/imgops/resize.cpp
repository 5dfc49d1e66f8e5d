/*
 * Resamples 8-bit images of one to four interleaved channels, across the rows first and then down
 * the columns. Each resized axis has a table that gives every output position a window of input
 * samples and fixed-point weights; threads share the finished tables and only read them. Output
 * rows are split into slices, and each slice works in bands holding just the intermediate rows it
 * needs. Windows of equal bytes take a shortcut with the same result as the full sum. The class
 * keeps its tables between calls, so boxes of the result can be made one by one.
 */
#include "imgops/resize.hpp"

#include "base/error.hpp"
#include "imgops/spare_pixels.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <numeric>
#include <numbers>
#include <optional>
#include <thread>

namespace folvyn::imgops {

namespace {

// Weights carry 22 fractional bits: with at most 255 per sample and a sum of
// absolute weights below 2 (Lanczos lobes), accumulators stay inside int32.
constexpr int precision_bits = 22;
// Accumulators start from this half unit, so the later right shift rounds to the nearest value: a
// sum worth 3.6 becomes 4.1 and shifts down to 4, not 3.
constexpr std::int32_t rounding_half = 1 << (precision_bits - 1);
// Below this many multiply-adds a thread costs more than it saves.
constexpr std::uint64_t min_work_per_thread = 1u << 20;

double sinc(double x)
{
    if (x == 0.0)
        return 1.0;
    x *= std::numbers::pi;
    return std::sin(x) / x;
}

double filter_value(ResizeFilter filter, double x)
{
    x = std::abs(x);
    if (filter == ResizeFilter::triangle)
        return x < 1.0 ? 1.0 - x : 0.0;
    return x < 3.0 ? sinc(x) * sinc(x / 3.0) : 0.0;
}

// Must match the cut-offs in filter_value: a smaller number would drop taps that carry weight.
double filter_support(ResizeFilter filter) { return filter == ResizeFilter::triangle ? 1.0 : 3.0; }

// For each output position: the first input index and its fixed-point weights.
struct Coefficients {
    std::vector<std::uint32_t> first;
    // Taps in use, at least 1; first + count stays within the input size, so the passes read
    // without a bounds check.
    std::vector<std::uint32_t> count;
    std::uint32_t taps = 0; // stride of weights
    std::vector<std::int32_t> weights;
    std::vector<std::int32_t> sums; // of each output's weights
    std::vector<std::uint8_t> keeps; // 1 where a window of one value gives that value
};

// The shift keeps the sign, so an undershoot from negative weights ends at 0 and an overshoot at
// 255 instead of wrapping in the cast.
inline std::uint8_t clamp_to_u8(std::int32_t acc)
{
    acc >>= precision_bits;
    return std::uint8_t(acc < 0 ? 0 : acc > 255 ? 255 : acc);
}

// The weighted sum of a window whose taps all read the value v: v times
// the weights' sum, the same integer the taps add up to one by one.
inline std::uint8_t flat_output(std::int32_t weight_sum, std::uint8_t v)
{
    return clamp_to_u8(rounding_half + weight_sum * v);
}

// Needs first, count, taps and weights to be final. Rounding each weight apart can leave a sum a
// few units off 1 << 22, and keeps tells whether that matters. A sum 3 too high adds at most 3 *
// 255 = 765, far below the rounding half of 2097152, so each value still comes out unchanged.
void add_sums(Coefficients& c)
{
    c.sums.resize(c.first.size());
    c.keeps.resize(c.first.size());
    // Most outputs share one of a few sums: each is tried on every value once.
    std::int32_t tried_sum = 0;
    bool tried_keeps = false, tried = false;
    for (std::size_t i = 0; i < c.first.size(); ++i) {
        const std::int32_t* w = c.weights.data() + i * c.taps;
        c.sums[i] = std::accumulate(w, w + c.count[i], std::int32_t(0));
        if (!tried || c.sums[i] != tried_sum) {
            tried_sum = c.sums[i];
            tried_keeps = true;
            for (unsigned v = 0; v < 256 && tried_keeps; ++v)
                tried_keeps = flat_output(tried_sum, std::uint8_t(v)) == v;
            tried = true;
        }
        c.keeps[i] = tried_keeps;
    }
}

// Both sizes must be non-zero. Input sample j has its centre at j + 0.5. Halving 4 samples to 2
// with the triangle gives scale 2, support 2 and 5 taps; output 0 has its centre at 1.0 and reads
// samples 0 to 2 with raw weights 0.75, 0.75 and 0.25, which are normalised to 3/7, 3/7 and 1/7.
Coefficients make_coefficients(std::uint32_t in_size, std::uint32_t out_size, ResizeFilter filter)
{
    const double scale = double(in_size) / double(out_size);
    // Shrinking widens the filter so that the samples between output centres still count;
    // enlarging keeps its natural width.
    const double filter_scale = std::max(scale, 1.0);
    const double support = filter_support(filter) * filter_scale;
    Coefficients c;
    c.taps = std::uint32_t(std::ceil(support)) * 2 + 1;
    c.first.resize(out_size);
    c.count.resize(out_size);
    c.weights.assign(std::size_t(out_size) * c.taps, 0);
    std::vector<double> w(c.taps);
    for (std::uint32_t i = 0; i < out_size; ++i) {
        const double center = (i + 0.5) * scale;
        const auto lo = std::int64_t(std::max(0.0, std::floor(center - support + 0.5)));
        const auto hi = std::min<std::int64_t>(std::int64_t(std::floor(center + support + 0.5)), in_size);
        // At least one tap, so the fallback below has a slot, and at most taps, so neither w nor
        // the table row is overrun.
        std::uint32_t n = std::uint32_t(std::clamp<std::int64_t>(hi - lo, 1, c.taps));
        double sum = 0;
        for (std::uint32_t k = 0; k < n; ++k) {
            w[k] = filter_value(filter, (double(lo + k) - center + 0.5) / filter_scale);
            sum += w[k];
        }
        std::int32_t* out = c.weights.data() + std::size_t(i) * c.taps;
        if (sum == 0.0) {
            // Only possible for a window that misses every lobe; take the nearest sample.
            n = 1;
            out[0] = 1 << precision_bits;
        } else {
            // Dividing by the sum brings the weights to a total of about 1 even where the
            // picture's edge cuts the window; without it the borders would change brightness.
            for (std::uint32_t k = 0; k < n; ++k)
                out[k] = std::int32_t(std::lround(w[k] / sum * double(1 << precision_bits)));
        }
        c.first[i] = std::uint32_t(std::min<std::int64_t>(lo, in_size - 1));
        c.count[i] = std::min(n, in_size - c.first[i]);
    }
    add_sums(c);
    return c;
}

// Outputs of a row looked at together: line art is mostly paper, and a
// chunk whose inputs are all one colour takes that colour through the
// weights' sums instead of tap by tap.
constexpr std::uint32_t across_chunk = 16;

// Whether the n pixels at p are all one colour. Branch-free, so the
// vectoriser can take the loop.
template <std::uint32_t Channels>
bool one_colour(const std::uint8_t* p, std::size_t n)
{
    unsigned difference = 0;
    // Each byte is compared with the same channel one pixel earlier. A single pixel runs no step
    // and counts as one colour.
    for (std::size_t i = Channels; i < n * Channels; ++i)
        difference |= unsigned(p[i] ^ p[i - Channels]);
    return difference == 0;
}

template <std::uint32_t Channels>
void horizontal_pixel(const std::uint8_t* in, const Coefficients& c, std::uint32_t x, std::uint8_t* out)
{
    const std::int32_t* w = c.weights.data() + std::size_t(x) * c.taps;
    const std::uint8_t* p = in + std::size_t(c.first[x]) * Channels;
    std::int32_t acc[Channels];
    for (std::uint32_t ch = 0; ch < Channels; ++ch)
        acc[ch] = rounding_half;
    const std::uint32_t n = c.count[x];
    for (std::uint32_t k = 0; k < n; ++k, p += Channels)
        for (std::uint32_t ch = 0; ch < Channels; ++ch)
            acc[ch] += w[k] * p[ch];
    for (std::uint32_t ch = 0; ch < Channels; ++ch)
        out[std::size_t(x) * Channels + ch] = clamp_to_u8(acc[ch]);
}

template <std::uint32_t Channels>
void horizontal_rows(const std::uint8_t* src, std::uint32_t src_width, std::uint8_t* dst, std::uint32_t dst_width,
    const Coefficients& c, std::uint32_t row_begin, std::uint32_t row_end)
{
    for (std::uint32_t y = row_begin; y < row_end; ++y) {
        const std::uint8_t* in = src + std::size_t(y) * src_width * Channels;
        std::uint8_t* out = dst + std::size_t(y) * dst_width * Channels;
        for (std::uint32_t x0 = 0; x0 < dst_width; x0 += across_chunk) {
            const std::uint32_t x1 = std::min(dst_width, x0 + across_chunk);
            // The union of the chunk's windows: for [4, 7) and [5, 8) the test covers pixels 4 to
            // 7, and one differing pixel sends the whole chunk through the tap-by-tap path.
            std::uint32_t lo = c.first[x0], hi = 0;
            for (std::uint32_t x = x0; x < x1; ++x) {
                lo = std::min(lo, c.first[x]);
                hi = std::max(hi, c.first[x] + c.count[x]);
            }
            const std::uint8_t* v = in + std::size_t(lo) * Channels;
            if (!one_colour<Channels>(v, hi - lo)) {
                for (std::uint32_t x = x0; x < x1; ++x)
                    horizontal_pixel<Channels>(in, c, x, out);
                continue;
            }
            for (std::uint32_t x = x0; x < x1; ++x)
                for (std::uint32_t ch = 0; ch < Channels; ++ch)
                    out[std::size_t(x) * Channels + ch] = c.keeps[x] ? v[ch] : flat_output(c.sums[x], v[ch]);
        }
    }
}

// Turns the run-time channel count into a template argument, so the inner loops have a fixed
// length. The count must already be checked: anything but 1 to 3 is handled as 4.
void horizontal_rows(const std::uint8_t* src, std::uint32_t src_width, std::uint32_t channels, std::uint8_t* dst,
    std::uint32_t dst_width, const Coefficients& c, std::uint32_t row_begin, std::uint32_t row_end)
{
    switch (channels) {
    case 1:
        horizontal_rows<1>(src, src_width, dst, dst_width, c, row_begin, row_end);
        break;
    case 2:
        horizontal_rows<2>(src, src_width, dst, dst_width, c, row_begin, row_end);
        break;
    case 3:
        horizontal_rows<3>(src, src_width, dst, dst_width, c, row_begin, row_end);
        break;
    default:
        horizontal_rows<4>(src, src_width, dst, dst_width, c, row_begin, row_end);
        break;
    }
}

// Bytes of an output row made together: a block where every input row of
// the window holds the same bytes takes them through the weights' sum.
constexpr std::size_t down_block = 64;

// Whether the n rows (row_bytes apart) hold the same len bytes at in.
bool same_bytes_down(const std::uint8_t* in, std::size_t row_bytes, std::uint32_t n, std::size_t len)
{
    unsigned difference = 0;
    // The first row is the reference, so a window of one row counts as equal and is taken without
    // summing taps.
    for (std::uint32_t k = 1; k < n && difference == 0; ++k) {
        const std::uint8_t* row = in + k * row_bytes;
        for (std::size_t i = 0; i < len; ++i)
            difference |= unsigned(row[i] ^ in[i]);
    }
    return difference == 0;
}

// One output row from the input rows `rows` (row_bytes apart) whose first
// is input row `rows_first`.
void vertical_row(const std::uint8_t* rows, std::uint32_t rows_first, std::size_t row_bytes, const Coefficients& c,
    std::uint32_t y, std::uint8_t* out)
{
    const std::int32_t* w = c.weights.data() + std::size_t(y) * c.taps;
    const std::uint32_t n = c.count[y];
    // The buffer may start above the window: with rows_first 10 and first[y] 12 the window begins
    // two rows in. first[y] must not be below rows_first.
    const std::uint8_t* window = rows + (std::size_t(c.first[y]) - rows_first) * row_bytes;
    for (std::size_t b = 0; b < row_bytes; b += down_block) {
        // A block may split a pixel; this does no harm, because each byte is summed only with
        // bytes of its own column.
        const std::size_t len = std::min(down_block, row_bytes - b);
        const std::uint8_t* in = window + b;
        if (same_bytes_down(in, row_bytes, n, len)) {
            if (c.keeps[y])
                std::memcpy(out + b, in, len);
            else
                for (std::size_t i = 0; i < len; ++i)
                    out[b + i] = flat_output(c.sums[y], in[i]);
            continue;
        }
        std::int32_t acc[down_block];
        std::fill_n(acc, len, rounding_half);
        for (std::uint32_t k = 0; k < n; ++k) {
            const std::uint8_t* row = in + k * row_bytes;
            const std::int32_t weight = w[k];
            for (std::size_t i = 0; i < len; ++i)
                acc[i] += weight * row[i];
        }
        for (std::size_t i = 0; i < len; ++i)
            out[b + i] = clamp_to_u8(acc[i]);
    }
}

// Output rows are made a band at a time, and each band's input rows are
// resampled across just before: only a band of the intermediate picture
// exists at once, and a band reuses the rows it shares with the last.
constexpr std::uint32_t band_rows = 64;

// Owns nothing: the pixels and both tables must outlive the last resize_rows call that uses them.
struct ResizeJob {
    const std::uint8_t* src;
    std::uint32_t src_width;
    std::uint32_t channels;
    std::uint32_t dst_width;
    const Coefficients* across; // none when the width is kept
    const Coefficients& down;
    std::uint8_t* dst;
    std::size_t dst_stride;
};

// Each call has its own band buffer, so slices need no lock. Halving 200 rows to 100 with the
// triangle in one slice, the first band makes rows 0 to 63 from input rows 0 to 128, and the
// second needs 127 to 199. Rows 127 and 128 are carried over and the other 71 are resampled.
void resize_rows(const ResizeJob& job, std::uint32_t begin, std::uint32_t end)
{
    const std::size_t row_bytes = std::size_t(job.dst_width) * job.channels;
    std::vector<std::uint8_t> band;
    std::uint32_t band_first = 0;
    std::uint32_t band_end = 0;
    for (std::uint32_t y0 = begin; y0 < end; y0 += band_rows) {
        const std::uint32_t y1 = std::min(end, y0 + band_rows);
        std::uint32_t lo = job.down.first[y0];
        std::uint32_t hi = 0;
        for (std::uint32_t y = y0; y < y1; ++y) {
            lo = std::min(lo, job.down.first[y]);
            hi = std::max(hi, job.down.first[y] + job.down.count[y]);
        }
        // With no across table the widths are equal, so row_bytes is also the source's row length
        // and the vertical pass reads the source in place.
        const std::uint8_t* rows = job.src + std::size_t(lo) * row_bytes;
        if (job.across) {
            // Keep the rows this band shares with the last one.
            std::uint32_t kept = 0;
            if (lo >= band_first && lo < band_end) {
                kept = std::min(band_end, hi) - lo;
                // Moved before the resize, since shrinking the band first could cut off these rows
                // at its old end. The old and new places may overlap, hence memmove.
                std::memmove(band.data(), band.data() + std::size_t(lo - band_first) * row_bytes, kept * row_bytes);
            }
            band.resize(std::size_t(hi - lo) * row_bytes);
            const std::uint8_t* from = job.src + std::size_t(lo + kept) * job.src_width * job.channels;
            horizontal_rows(from, job.src_width, job.channels, band.data() + kept * row_bytes, job.dst_width,
                *job.across, 0, hi - lo - kept);
            band_first = lo;
            band_end = hi;
            rows = band.data();
        }
        for (std::uint32_t y = y0; y < y1; ++y)
            vertical_row(rows, lo, row_bytes, job.down, y, job.dst + std::size_t(y) * job.dst_stride);
    }
}

} // namespace

// Returns once the slices are done. body must bear being called from several threads at once, and
// count must be at least 1 for the clamp's limits to be in order. 1000 rows of 21000 steps are
// enough work for 20 threads, which the core limit cuts to 8 or fewer.
void parallel_for_rows(
    std::uint32_t count, std::uint64_t work_per_row, const std::function<void(std::uint32_t, std::uint32_t)>& body)
{
    const std::uint64_t total = std::uint64_t(count) * std::max<std::uint64_t>(work_per_row, 1);
    const unsigned cores = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    const unsigned threads =
        unsigned(std::clamp<std::uint64_t>(total / min_work_per_thread, 1, std::min<std::uint64_t>(cores, count)));
    if (threads <= 1) {
        body(0, count);
        return;
    }
    // A failure on a worker (say, out of memory) must not end the process:
    // it is kept and thrown on the caller's thread once every slice is done.
    std::vector<std::exception_ptr> failures(threads);
    {
        // The threads join when this block ends, so the failures are complete before they are
        // read. Each thread writes only its own slot, so no lock is needed.
        std::vector<std::jthread> workers;
        workers.reserve(threads - 1);
        // Rounded up so that no row is left over: 9 rows on 8 threads give slices of 2, the fifth
        // slice gets one row and the rest start no thread.
        const std::uint32_t slice = (count + threads - 1) / threads;
        for (unsigned t = 1; t < threads; ++t) {
            const std::uint32_t begin = std::min(count, slice * t);
            const std::uint32_t end = std::min(count, begin + slice);
            if (begin < end)
                workers.emplace_back([&body, &failure = failures[t], begin, end] {
                    try {
                        body(begin, end);
                    } catch (...) {
                        failure = std::current_exception();
                    }
                });
        }
        try {
            body(0, std::min(count, slice));
        } catch (...) {
            failures[0] = std::current_exception();
        }
    }
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}

// dst needs room for dst_height rows placed dst_stride bytes apart; bytes between a row's end and
// the next row are left alone. It must not overlap src, because rows are written while others are
// still being read. The size checks throw before anything is written.
void resize_pixels_into(std::span<const std::uint8_t> src, std::uint32_t src_width, std::uint32_t src_height,
    std::uint32_t channels, std::uint32_t dst_width, std::uint32_t dst_height, ResizeFilter filter, std::uint8_t* dst,
    std::size_t dst_stride)
{
    if (channels < 1 || channels > 4)
        throw Error("resampling needs 1 to 4 channels");
    if (src_width == 0 || src_height == 0 || dst_width == 0 || dst_height == 0)
        throw Error("cannot resample an empty image");
    // Sizes are checked before any product is used: a target size taken from
    // a document could otherwise wrap the byte counts.
    if (src.size() < checked_raster_bytes(src_width, src_height, channels))
        throw Error("pixel data is shorter than the image size");
    const std::size_t row_bytes = checked_raster_bytes(dst_width, 1, channels);
    checked_raster_bytes(dst_width, dst_height, channels);
    if (dst_stride < row_bytes)
        throw Error("the target rows are shorter than the picture");
    std::optional<Coefficients> across;
    if (dst_width != src_width)
        across = make_coefficients(src_width, dst_width, filter);
    const std::uint64_t across_work = across ? std::uint64_t(row_bytes) * across->taps : 0;
    // With the height kept, rows go straight to the target without a band. Passing one row at a
    // time lets the target's stride differ from the packed width.
    if (dst_height == src_height) {
        parallel_for_rows(
            dst_height, std::max<std::uint64_t>(across_work, row_bytes), [&](std::uint32_t b, std::uint32_t e) {
                for (std::uint32_t y = b; y < e; ++y) {
                    std::uint8_t* out = dst + std::size_t(y) * dst_stride;
                    const std::uint8_t* in = src.data() + std::size_t(y) * src_width * channels;
                    if (across)
                        horizontal_rows(in, src_width, channels, out, dst_width, *across, 0, 1);
                    else
                        std::copy_n(in, row_bytes, out);
                }
            });
        return;
    }
    const Coefficients down = make_coefficients(src_height, dst_height, filter);
    const ResizeJob job{src.data(), src_width, channels, dst_width, across ? &*across : nullptr, down, dst, dst_stride};
    // Source rows per output row, rounded up: 200 to 100 gives 2, 100 to 400 gives 1. It steers
    // the thread count, not the pixels.
    const std::uint64_t rows_per_row = (std::uint64_t(src_height) + dst_height - 1) / dst_height;
    parallel_for_rows(dst_height, std::uint64_t(row_bytes) * down.taps + across_work * rows_per_row,
        [&](std::uint32_t begin, std::uint32_t end) { resize_rows(job, begin, end); });
}

std::vector<std::uint8_t> resize_pixels(std::span<const std::uint8_t> src, std::uint32_t src_width,
    std::uint32_t src_height, std::uint32_t channels, std::uint32_t dst_width, std::uint32_t dst_height,
    ResizeFilter filter)
{
    // Checked here as well, because the buffer is sized before resize_pixels_into makes its own
    // checks.
    if (channels < 1 || channels > 4)
        throw Error("resampling needs 1 to 4 channels");
    if (src_width == 0 || src_height == 0 || dst_width == 0 || dst_height == 0)
        throw Error("cannot resample an empty image");
    // Every byte is written below.
    std::vector<std::uint8_t> out = pixels_for_decode(checked_raster_bytes(dst_width, dst_height, channels));
    const std::size_t row_bytes = std::size_t(dst_width) * channels;
    resize_pixels_into(src, src_width, src_height, channels, dst_width, dst_height, filter, out.data(), row_bytes);
    return out;
}

namespace {

// The part of a table for outputs [begin, end); weights keep their stride.
Coefficients slice(const Coefficients& c, std::uint32_t begin, std::uint32_t end)
{
    Coefficients out;
    out.taps = c.taps;
    out.first.assign(c.first.begin() + begin, c.first.begin() + end);
    out.count.assign(c.count.begin() + begin, c.count.begin() + end);
    // With 5 taps, outputs [2, 5) take weights 10 to 24. The input indices in first are not
    // shifted, so the part still has to be used with the full source.
    out.weights.assign(c.weights.begin() + std::ptrdiff_t(begin) * c.taps, c.weights.begin() + std::ptrdiff_t(end) * c.taps);
    out.sums.assign(c.sums.begin() + begin, c.sums.begin() + end);
    out.keeps.assign(c.keeps.begin() + begin, c.keeps.begin() + end);
    return out;
}

// Output i is input i with the weight 1: the values pass unchanged, as
// they do where resize_pixels keeps a side.
Coefficients identity(std::uint32_t size)
{
    Coefficients c;
    c.taps = 1;
    c.first.resize(size);
    for (std::uint32_t i = 0; i < size; ++i)
        c.first[i] = i;
    c.count.assign(size, 1);
    c.weights.assign(size, 1 << precision_bits);
    add_sums(c);
    return c;
}

// The smallest half-open range holding the outputs whose windows touch inputs [begin, end), or {0,
// 0} if none do. With windows [0, 3) and [1, 4), input 3 gives {1, 2} and input 1 gives {0, 2}.
std::pair<std::uint32_t, std::uint32_t> outputs_reading(const Coefficients& c, std::uint32_t begin, std::uint32_t end)
{
    std::uint32_t first = std::uint32_t(c.first.size()), last = 0;
    for (std::uint32_t i = 0; i < c.first.size(); ++i) {
        if (c.first[i] < end && c.first[i] + c.count[i] > begin) {
            first = std::min(first, i);
            last = i + 1;
        }
    }
    return first < last ? std::pair{first, last} : std::pair{0u, 0u};
}

// The largest sum of absolute weights over the outputs. It bounds how far changed inputs can move
// a result before rounding: weights -0.1, 1.2 and -0.1 give 1.4, so inputs off by 10 can move it
// by up to 14.
double gain(const Coefficients& c)
{
    double most = 0;
    for (std::size_t i = 0; i < c.first.size(); ++i) {
        double sum = 0;
        for (std::uint32_t k = 0; k < c.count[i]; ++k)
            sum += std::abs(double(c.weights[i * c.taps + k]));
        most = std::max(most, sum / double(1 << precision_bits));
    }
    return most;
}

} // namespace

struct Resampler::Tables {
    Coefficients across;
    Coefficients down;
};

// The checks precede the tables because a zero size would break their arithmetic. A kept side gets
// an identity table, so region can treat both axes alike.
Resampler::Resampler(std::span<const std::uint8_t> src, std::uint32_t src_width, std::uint32_t src_height,
    std::uint32_t channels, std::uint32_t dst_width, std::uint32_t dst_height, ResizeFilter filter)
    : m_src(src), m_src_width(src_width), m_channels(channels), m_tables(std::make_unique<Tables>())
{
    if (channels < 1 || channels > 4)
        throw Error("resampling needs 1 to 4 channels");
    if (src_width == 0 || src_height == 0 || dst_width == 0 || dst_height == 0)
        throw Error("cannot resample an empty image");
    if (src.size() < checked_raster_bytes(src_width, src_height, channels))
        throw Error("pixel data is shorter than the image size");
    checked_raster_bytes(dst_width, dst_height, channels);
    m_tables->across = dst_width != src_width ? make_coefficients(src_width, dst_width, filter) : identity(dst_width);
    m_tables->down = dst_height != src_height ? make_coefficients(src_height, dst_height, filter) : identity(dst_height);
}

// Defined here, where Tables is complete, as unique_ptr needs the full type to delete it.
Resampler::~Resampler() = default;

// The pixels come out packed and equal to those of the whole picture, because the table parts keep
// their weights and input indices. The work stays on the calling thread.
std::vector<std::uint8_t> Resampler::region(const PixelBox& box) const
{
    const auto x = std::uint32_t(box.x), y = std::uint32_t(box.y);
    const auto w = std::uint32_t(box.width), h = std::uint32_t(box.height);
    // The ends are added in 64 bits so they cannot wrap, and negative values are caught here
    // before the cast ones are used.
    if (box.x < 0 || box.y < 0 || box.width <= 0 || box.height <= 0 || x + std::uint64_t(w) > m_tables->across.first.size() ||
        y + std::uint64_t(h) > m_tables->down.first.size())
        throw Error("the region lies outside the resampled picture");
    const Coefficients across = slice(m_tables->across, x, x + w);
    const Coefficients down = slice(m_tables->down, y, y + h);
    std::vector<std::uint8_t> out(std::size_t(w) * h * m_channels);
    const ResizeJob job{m_src.data(), m_src_width, m_channels, w, &across, down, out.data(), std::size_t(w) * m_channels};
    resize_rows(job, 0, h);
    return out;
}

std::pair<std::uint32_t, std::uint32_t> Resampler::columns_reading(std::uint32_t begin, std::uint32_t end) const
{
    return outputs_reading(m_tables->across, begin, end);
}

std::pair<std::uint32_t, std::uint32_t> Resampler::rows_reading(std::uint32_t begin, std::uint32_t end) const
{
    return outputs_reading(m_tables->down, begin, end);
}

// Where both sides are resampled, the two gains multiply, apart from the rounding between the
// passes.
double Resampler::across_gain() const { return gain(m_tables->across); }

double Resampler::down_gain() const { return gain(m_tables->down); }

RgbImage resize_rgb(const RgbImage& image, std::uint32_t width, std::uint32_t height, ResizeFilter filter)
{
    RgbImage out;
    out.width = width;
    out.height = height;
    out.pixels = resize_pixels(image.pixels, image.width, image.height, 3, width, height, filter);
    return out;
}

} // namespace folvyn::imgops
