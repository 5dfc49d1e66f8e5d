#include "mono/mono.hpp"

#include "base/error.hpp"
#include "imgops/spare_pixels.hpp"
#include "mono/plane.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace folvyn::mono {

namespace {

constexpr float far_depth = 1e9f;
constexpr float diagonal_step = 1.4142137f;
constexpr std::uint32_t no_shape = 0;

struct Shape {
    std::uint32_t area = 0;
    float depth = 0;
    bool kept = false;
    bool stroke = false;
};

// A rectangle of the picture in pixels.
struct Box {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The flat per-pixel arrays, allocated once, over the box of the picture
// that holds its ink: outside it all is paper, which has no shapes, no
// depth, and nothing to paint.
struct Work {
    std::uint32_t picture_width = 0;
    std::uint32_t picture_height = 0;
    Box box; // in the picture
    std::uint32_t w = 0; // the box's size
    std::uint32_t h = 0;
    std::size_t n = 0; // w x h; the planes may be longer when reused
    Plane<std::uint32_t> label; // 0 = paper, else 1-based shape number
    Plane<float> depth; // distance to paper, ink only
    Plane<float> local; // running maximum of depth
    std::vector<Shape> shapes; // index = shape number (0 unused)
    // Scratch kept with the planes: fresh memory costs page faults on every trace.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> seeds; // (x, y) of the flood's pending runs
    std::vector<float> column_fwd;
    std::vector<float> column_bwd;
};

double stroke_width(const model::MonoOptions& options, std::uint32_t w, std::uint32_t h)
{
    double stroke = 0.0025 * double(std::max(w, h));
    if (options.stroke_px && std::isfinite(*options.stroke_px) && *options.stroke_px > 0)
        stroke = *options.stroke_px;
    return std::max(stroke, 2.0);
}

std::uint32_t smallest_area(double min_area_frac, std::uint64_t pixels)
{
    const double a = std::round(std::max(min_area_frac, 0.0) * double(pixels));
    const double held = std::clamp(std::isnan(a) ? 0.0 : a, 0.0, 4294967295.0);
    const auto area = std::uint32_t(held);
    return area < 9 ? 8 : area;
}

// Ink is what lies below the threshold in luminance (Rec. 601 weights in
// thousandths, which sum to 1000, so a grey sample is its own luminance).
// The luminance, a whole number of thousandths rounded down, lies below the
// threshold just when the weighted sum lies below a thousand thresholds.
template <int Channels>
bool is_ink(const std::uint8_t* p, std::uint8_t threshold)
{
    if constexpr (Channels == 1)
        return p[0] < threshold;
    else
        return 299u * p[0] + 587u * p[1] + 114u * p[2] < 1000u * threshold;
}

// Whether any of the n pixels at p is ink: one test of them all, which the
// compiler vectorises, where most of a page is paper. A pixel whose samples
// all reach the threshold cannot be ink (its luminance is their weighted
// mean), so RGB pixels are weighed only when a sample does not.
template <int Channels>
bool any_ink(const std::uint8_t* p, std::uint32_t n, std::uint8_t threshold)
{
    std::uint8_t any = 0;
    for (std::size_t i = 0; i < std::size_t(n) * Channels; ++i)
        any |= std::uint8_t(p[i] < threshold);
    if (Channels == 1 || any == 0)
        return any != 0;
    any = 0;
    for (std::uint32_t i = 0; i < n; ++i)
        any |= std::uint8_t(is_ink<Channels>(p + std::size_t(i) * Channels, threshold));
    return any != 0;
}

// The smallest box holding every ink pixel, widened by a pixel of paper on
// each side where the picture has one: the distance passes see ink at the
// box's edge next to paper, as they would in the whole picture. Rows are
// searched a block of pixels at a time; a row's last ink is looked for only
// right of the box so far. An empty box when there is no ink.
template <int Channels>
Box ink_bounds(const std::uint8_t* in, std::uint32_t w, std::uint32_t h, std::uint8_t threshold)
{
    constexpr std::uint32_t block = 64;
    std::uint32_t left = w, right = 0, top = h, bottom = 0;
    for (std::uint32_t y = 0; y < h; ++y) {
        const std::uint8_t* row = in + std::size_t(y) * w * Channels;
        std::uint32_t first = 0;
        const auto blank = [&](std::uint32_t x, std::uint32_t count) {
            return !any_ink<Channels>(row + std::size_t(x) * Channels, count, threshold);
        };
        while (first < w && blank(first, std::min(block, w - first)))
            first += block;
        if (first >= w)
            continue;
        while (!is_ink<Channels>(row + std::size_t(first) * Channels, threshold))
            ++first;
        top = std::min(top, y);
        bottom = y;
        left = std::min(left, first);
        right = std::max(right, first);
        for (std::uint32_t end = w; end > right + 1;) {
            const std::uint32_t start = std::max(end - std::min(block, end), right + 1);
            if (!blank(start, end - start)) {
                while (!is_ink<Channels>(row + std::size_t(end - 1) * Channels, threshold))
                    --end;
                right = end - 1;
                break;
            }
            end = start;
        }
    }
    if (top == h)
        return {};
    left -= left > 0 ? 1 : 0;
    top -= top > 0 ? 1 : 0;
    right += right + 1 < w ? 1 : 0;
    bottom += bottom + 1 < h ? 1 : 0;
    return {left, top, right - left + 1, bottom - top + 1};
}

// Marks the ink of the box with a provisional label (UINT32_MAX) so the
// flood can tell unnumbered ink from paper without a second array. `in` is
// the whole picture, `w` pixels wide.
template <int Channels>
void mark_ink(const std::uint8_t* in, std::uint32_t w, std::uint8_t threshold, Work& work)
{
    constexpr std::uint32_t ink = std::numeric_limits<std::uint32_t>::max();
    const Box box = work.box; // held apart from the labels written
    std::uint32_t* label = work.label.data();
    for (std::uint32_t y = 0; y < box.height; ++y) {
        const std::uint8_t* p = in + ((std::size_t(box.y) + y) * w + box.x) * Channels;
        for (std::uint32_t x = 0; x < box.width; ++x, p += Channels)
            *label++ = is_ink<Channels>(p, threshold) ? ink : no_shape;
    }
}

// Floods from the seeds of `work.seeds` over the pixels labelled `target`,
// labelling them `fill`, a run of a row at a time: a seed is widened to its
// whole run of `target`, the run is filled, and each run of `target` touching
// it in the rows above and below is seeded once. `Diagonals` reaches one
// pixel past the run's ends (8-connected); without, a diagonal step closes
// (4-connected). Gives the number of pixels filled.
template <bool Diagonals>
std::uint64_t flood(Work& work, std::uint32_t target, std::uint32_t fill)
{
    const std::uint32_t w = work.w;
    const std::uint32_t h = work.h;
    std::uint32_t* labels = work.label.data();
    auto& seeds = work.seeds;
    // Seeds the first pixel of each run of `target` in [from, to] of row y.
    auto seed_runs = [&](std::uint32_t y, std::uint32_t from, std::uint32_t to) {
        const std::uint32_t* row = labels + std::size_t(y) * w;
        const std::uint32_t* end = row + to + 1;
        for (const std::uint32_t* p = row + from; (p = std::find(p, end, target)) != end;) {
            seeds.emplace_back(std::uint32_t(p - row), y);
            p = std::find_if(p, end, [&](std::uint32_t l) { return l != target; });
        }
    };
    std::uint64_t area = 0;
    while (!seeds.empty()) {
        const auto [x, y] = seeds.back();
        seeds.pop_back();
        std::uint32_t* row = labels + std::size_t(y) * w;
        if (row[x] != target)
            continue; // reached from another seed meanwhile
        std::uint32_t left = x, right = x;
        while (left > 0 && row[left - 1] == target)
            --left;
        while (right + 1 < w && row[right + 1] == target)
            ++right;
        std::fill(row + left, row + right + 1, fill);
        area += right - left + 1;
        const std::uint32_t from = Diagonals && left > 0 ? left - 1 : left;
        const std::uint32_t to = Diagonals && right + 1 < w ? right + 1 : right;
        if (y > 0)
            seed_runs(y - 1, from, to);
        if (y + 1 < h)
            seed_runs(y + 1, from, to);
    }
    return area;
}

// Numbers every ink shape, 8-connected. One explicit stack serves all shapes.
void label_shapes(Work& work)
{
    constexpr std::uint32_t unnumbered = std::numeric_limits<std::uint32_t>::max();
    work.seeds.clear();
    work.shapes.assign(1, Shape{});
    const std::uint32_t* labels = work.label.data();
    const std::size_t n = work.n;
    for (std::size_t start = 0; (start = std::size_t(std::find(labels + start, labels + n, unnumbered) - labels)) < n;
         ++start) {
        const auto number = std::uint32_t(work.shapes.size());
        work.shapes.push_back(Shape{});
        work.seeds.emplace_back(std::uint32_t(start % work.w), std::uint32_t(start / work.w));
        work.shapes[number].area = std::uint32_t(flood<true>(work, unnumbered, number));
    }
}

void drop_specks(Work& work, std::uint32_t min_area)
{
    for (Shape& shape : work.shapes)
        shape.kept = shape.area >= min_area && shape.area > 0;
}

// Two-pass chamfer distance to the nearest paper pixel (steps 1 and sqrt 2).
// The first pass also clears the pixels of dropped specks; the second, whose
// values are final, collects each shape's depth. The value beside is carried
// in a register, not read back from the row just written: along a run of ink
// each pixel waits on it. Each shape's depth is gathered over a run of its
// pixels and stored when the run ends.
void chamfer_depth(Work& work)
{
    const std::uint32_t w = work.w;
    const std::uint32_t h = work.h;
    float* d = work.depth.data();
    std::uint32_t* label = work.label.data();
    Shape* shapes = work.shapes.data();
    for (std::uint32_t y = 0; y < h; ++y) {
        float* row = d + std::size_t(y) * w;
        std::uint32_t* labels = label + std::size_t(y) * w;
        const float* up = y > 0 ? row - w : nullptr;
        float left = 0; // the pixel before x
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::uint32_t l = labels[x];
            if (l == no_shape || !shapes[l].kept) {
                if (l != no_shape)
                    labels[x] = no_shape;
                row[x] = left = 0.0f;
                continue;
            }
            float v = far_depth;
            if (up) {
                v = up[x] + 1.0f;
                if (x > 0)
                    v = std::min(v, up[x - 1] + diagonal_step);
                if (x + 1 < w)
                    v = std::min(v, up[x + 1] + diagonal_step);
            }
            if (x > 0)
                v = std::min(v, left + 1.0f);
            row[x] = left = v;
        }
    }
    std::uint32_t run = no_shape; // the shape of the pixels since the last store
    float run_depth = 0;
    for (std::uint32_t y = h; y-- > 0;) {
        float* row = d + std::size_t(y) * w;
        const std::uint32_t* labels = label + std::size_t(y) * w;
        const float* down = y + 1 < h ? row + w : nullptr;
        float right = 0; // the pixel after x
        for (std::uint32_t x = w; x-- > 0;) {
            float v = row[x];
            if (v == 0.0f) {
                right = 0.0f;
                continue;
            }
            if (down) {
                v = std::min(v, down[x] + 1.0f);
                if (x + 1 < w)
                    v = std::min(v, down[x + 1] + diagonal_step);
                if (x > 0)
                    v = std::min(v, down[x - 1] + diagonal_step);
            }
            if (x + 1 < w)
                v = std::min(v, right + 1.0f);
            row[x] = right = v;
            if (labels[x] != run) {
                if (run != no_shape)
                    shapes[run].depth = std::max(shapes[run].depth, run_depth);
                run = labels[x];
                run_depth = v;
            } else {
                run_depth = std::max(run_depth, v);
            }
        }
    }
    if (run != no_shape)
        shapes[run].depth = std::max(shapes[run].depth, run_depth);
}

void classify_shapes(Work& work, double thin_factor)
{
    const float limit = float(2.0 * std::max(thin_factor, 0.0));
    for (Shape& shape : work.shapes)
        shape.stroke = limit > shape.depth;
}

// Running maximum over a window of radius r along a line of the picture
// (a row or a column) of `length` values, of which the box holds n from
// `offset` on; outside the box the picture is paper, of depth 0. The line
// is cut into blocks of 2r + 1 from its start, with forward maxima from
// each block's start and backward maxima from its end, so the cost per
// value does not depend on r: value x takes the larger of the backward
// maximum at x - r and the forward one at x + r, each held to the line.
// Near the line's ends that window reaches to the end of the first or the
// start of the last block, as it always has here. Only the box's values
// are kept; the maxima of a block outside it are 0.
struct LineBlocks {
    std::uint64_t offset = 0;
    std::uint64_t n = 0;
    std::uint64_t length = 0;
    std::uint64_t r = 0;

    std::uint64_t block() const { return 2 * r + 1; }
    // The box's first and last values start and end a block of their own:
    // the paper beyond them adds nothing to a maximum.
    bool block_start(std::uint64_t k) const { return k == 0 || (offset + k) % block() == 0; }
    bool block_end(std::uint64_t k) const { return k + 1 == n || (offset + k + 1) % block() == 0; }
    // The box's value whose backward (forward) maximum value k takes, or
    // none where that maximum is of paper outside the box.
    std::optional<std::uint64_t> back(std::uint64_t k) const
    {
        const std::uint64_t x = offset + k, lo = x > r ? x - r : 0;
        if (lo >= offset)
            return lo - offset;
        return lo / block() == offset / block() ? std::optional<std::uint64_t>(0) : std::nullopt;
    }
    std::optional<std::uint64_t> fore(std::uint64_t k) const
    {
        const std::uint64_t x = offset + k, hi = std::min(x + r, length - 1);
        if (hi < offset + n)
            return hi - offset;
        return hi / block() == (offset + n - 1) / block() ? std::optional<std::uint64_t>(n - 1) : std::nullopt;
    }
};

// One row of the box from `line` to `out`; fwd and bwd are scratch of n values.
void line_running_max(const float* line, float* out, const LineBlocks& blocks, float* fwd, float* bwd)
{
    const std::uint64_t n = blocks.n, r = blocks.r;
    for (std::uint64_t start = 0; start < n;) {
        const std::uint64_t end = std::min(start + blocks.block() - (blocks.offset + start) % blocks.block(), n);
        float m = line[start];
        for (std::uint64_t k = start; k < end; ++k)
            fwd[k] = m = std::max(m, line[k]);
        m = line[end - 1];
        for (std::uint64_t k = end; k-- > start;)
            bwd[k] = m = std::max(m, line[k]);
        start = end;
    }
    const auto at_edge = [&](std::uint64_t k) {
        float m = 0;
        if (const auto b = blocks.back(k))
            m = bwd[*b];
        if (const auto f = blocks.fore(k))
            m = std::max(m, fwd[*f]);
        return m;
    };
    // Values r and more from both ends of the box have their window in it.
    const std::uint64_t head = std::min(r, n);
    const std::uint64_t body_end = std::max(head, n > r ? n - r : 0);
    for (std::uint64_t k = 0; k < head; ++k)
        out[k] = at_edge(k);
    for (std::uint64_t k = head; k < body_end; ++k)
        out[k] = std::max(bwd[k - r], fwd[k + r]);
    for (std::uint64_t k = body_end; k < n; ++k)
        out[k] = at_edge(k);
}

// The column pass walks strips of columns side by side so memory is read in
// rows; each column of the strip keeps its own forward and backward maxima.
void column_running_max(Work& work, std::uint32_t r)
{
    constexpr std::uint32_t strip = 64;
    const std::uint32_t w = work.w;
    const std::uint32_t h = work.h;
    const LineBlocks blocks{work.box.y, h, work.picture_height, r};
    std::vector<float>& fwd = work.column_fwd;
    std::vector<float>& bwd = work.column_bwd;
    fwd.resize(std::size_t(h) * strip);
    bwd.resize(std::size_t(h) * strip);
    float* d = work.local.data();
    for (std::uint32_t x0 = 0; x0 < w; x0 += strip) {
        const std::uint32_t sw = std::min(strip, w - x0);
        for (std::uint32_t y = 0; y < h; ++y) {
            const float* src = d + std::size_t(y) * w + x0;
            float* f = fwd.data() + std::size_t(y) * strip;
            if (blocks.block_start(y)) {
                std::copy(src, src + sw, f);
            } else {
                const float* prev = f - strip;
                for (std::uint32_t c = 0; c < sw; ++c)
                    f[c] = std::max(prev[c], src[c]);
            }
        }
        for (std::uint32_t y = h; y-- > 0;) {
            const float* src = d + std::size_t(y) * w + x0;
            float* b = bwd.data() + std::size_t(y) * strip;
            if (blocks.block_end(y)) {
                std::copy(src, src + sw, b);
            } else {
                const float* next = b + strip;
                for (std::uint32_t c = 0; c < sw; ++c)
                    b[c] = std::max(next[c], src[c]);
            }
        }
        for (std::uint32_t y = 0; y < h; ++y) {
            float* out = d + std::size_t(y) * w + x0;
            const std::optional<std::uint64_t> back = blocks.back(y), fore = blocks.fore(y);
            const float* b = back ? bwd.data() + *back * strip : nullptr;
            const float* f = fore ? fwd.data() + *fore * strip : nullptr;
            if (b && f) {
                for (std::uint32_t c = 0; c < sw; ++c)
                    out[c] = std::max(b[c], f[c]);
            } else if (b || f) {
                std::copy(b ? b : f, (b ? b : f) + sw, out);
            } else {
                std::fill(out, out + sw, 0.0f);
            }
        }
    }
}

void local_depth(Work& work, std::uint32_t r)
{
    std::vector<float> fwd(work.w);
    std::vector<float> bwd(work.w);
    const LineBlocks row_blocks{work.box.x, work.w, work.picture_width, r};
    for (std::uint32_t y = 0; y < work.h; ++y) {
        const std::size_t row = std::size_t(y) * work.w;
        line_running_max(work.depth.data() + row, work.local.data() + row, row_blocks, fwd.data(), bwd.data());
    }
    column_running_max(work, r);
}

struct Paint {
    imgops::Color paper;
    imgops::Color inside;
    imgops::Color dot;
    bool dots = false;
    double pitch = 3;
    double radius = 0.75;
    double stroke = 2;
};

Paint paint_settings(
    const model::MonoOptions& options, imgops::Color paper, double stroke, std::uint32_t w, std::uint32_t h)
{
    Paint paint;
    paint.paper = paper;
    paint.stroke = stroke;
    paint.inside = options.tint ? imgops::parse_hex_color(options.fill) : paper;
    paint.dots = options.tint && options.pattern == model::MonoPattern::dots;
    paint.dot = imgops::parse_hex_color(options.dot_color);
    const double a = std::clamp(std::isnan(options.dot_pitch) ? 0.001 : options.dot_pitch, 0.001, 0.05);
    const double d = std::clamp(std::isnan(options.dot_size) ? 0.1 : options.dot_size, 0.1, 0.9);
    paint.pitch = std::max(double(std::max(w, h)) * a, 3.0);
    paint.radius = std::max(d * paint.pitch * 0.5, 0.75);
    return paint;
}

template <int Channels>
void put(std::uint8_t* p, imgops::Color c)
{
    if constexpr (Channels == 1) {
        p[0] = c.r;
    } else {
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
    }
}

// n pixels of one colour, one or three samples a pixel.
template <int Channels>
void fill_with(std::uint8_t* p, std::size_t n, imgops::Color c)
{
    if (c.r == c.g && c.g == c.b) {
        std::fill_n(p, n * Channels, c.r);
        return;
    }
    for (std::size_t i = 0; i < n; ++i, p += Channels)
        put<Channels>(p, c);
}

// A pixel is on a dot when its centre lies within the radius of the
// nearest point of the grid of the pitch. The squared distance is the sum of
// a part for its column and a part for its row: this, for column or row i.
double dot_part(const Paint& paint, std::uint32_t i)
{
    const double p = i + 0.5;
    const double c = std::round(p / paint.pitch) * paint.pitch;
    return (p - c) * (p - c);
}

// Paints every ink pixel of the box over the paper already filled in and
// returns the number of inside pixels. `out` is the whole picture, `w`
// pixels wide.
template <int Channels>
std::uint64_t paint_picture(const Work& work, const Paint& paint, std::uint8_t* out, std::uint32_t w)
{
    constexpr imgops::Color black{0, 0, 0};
    std::vector<double> column_parts;
    if (paint.dots) {
        column_parts.resize(work.w);
        for (std::uint32_t x = 0; x < work.w; ++x)
            column_parts[x] = dot_part(paint, work.box.x + x);
    }
    const double reach = paint.radius * paint.radius;
    const Shape* shapes = work.shapes.data();
    std::uint64_t inside = 0;
    for (std::uint32_t y = 0; y < work.h; ++y) {
        const std::size_t row = std::size_t(y) * work.w;
        const std::uint32_t* labels = work.label.data() + row;
        const float* depths = work.depth.data() + row;
        const float* locals = work.local.data() + row;
        const double row_part = paint.dots ? dot_part(paint, work.box.y + y) : 0;
        std::uint8_t* p = out + ((std::size_t(work.box.y) + y) * w + work.box.x) * Channels;
        for (std::uint32_t x = 0; x < work.w; ++x, p += Channels) {
            const std::uint32_t l = labels[x];
            if (l == no_shape)
                continue;
            if (shapes[l].stroke) {
                put<Channels>(p, black);
                continue;
            }
            const double depth = depths[x];
            const double width = std::min(paint.stroke, std::max(0.45 * double(locals[x]), 2.0));
            if (depth <= width) {
                put<Channels>(p, black);
                continue;
            }
            ++inside;
            if (!paint.dots)
                put<Channels>(p, paint.inside);
            else if (depth > width + paint.radius && column_parts[x] + row_part <= reach)
                put<Channels>(p, paint.dot);
        }
    }
    return inside;
}

bool is_grey(imgops::Color c) { return c.r == c.g && c.g == c.b; }

// The step of an even sample of at most about a quarter of a million pixels.
std::uint32_t sample_step(std::uint64_t pixels)
{
    constexpr double most_samples = 250'000;
    return std::max<std::uint32_t>(1, std::uint32_t(std::sqrt(double(pixels) / most_samples)));
}

// A pixel's brightness as the ink test weighs it, a whole number from 0 to 255.
template <int Channels>
int brightness(const std::uint8_t* p)
{
    if constexpr (Channels == 1)
        return p[0];
    else
        return int((299u * p[0] + 587u * p[1] + 114u * p[2]) / 1000u);
}

// Where the picture is drawn: the points of an even sample that are
// clearly not paper, darker than it by an eighth of the range or more, or
// coloured. Lines, dark areas and light-coloured ones alike.
template <int Channels>
std::vector<std::pair<std::uint32_t, std::uint32_t>> drawn_points(
    const std::uint8_t* in, std::uint32_t w, std::uint32_t h, imgops::Color paper)
{
    constexpr int drawn_contrast = 32;
    constexpr int coloured_spread = 64;
    const std::uint8_t paper_samples[3] = {paper.r, paper.g, paper.b};
    const int paper_brightness = brightness<3>(paper_samples);
    const std::uint32_t step = sample_step(std::uint64_t(w) * h);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> points;
    for (std::uint32_t y = step / 2; y < h; y += step) {
        for (std::uint32_t x = step / 2; x < w; x += step) {
            const std::uint8_t* p = in + (std::size_t(y) * w + x) * Channels;
            bool drawn = brightness<Channels>(p) <= paper_brightness - drawn_contrast;
            if constexpr (Channels == 3) {
                const auto [low, high] = std::minmax({p[0], p[1], p[2]});
                drawn = drawn || high - low >= coloured_spread;
            }
            if (drawn)
                points.emplace_back(x, y);
        }
    }
    return points;
}

// Marks the paper of the box that is open to the picture's edge, not closed
// off by ink (4-connected, so a diagonal line closes), with `open_paper`:
// the paper around the box is open, so every paper pixel on the box's rim
// is.
constexpr std::uint32_t open_paper = std::numeric_limits<std::uint32_t>::max();

void mark_open_paper(Work& work)
{
    const std::uint32_t w = work.w;
    const std::uint32_t h = work.h;
    const std::uint32_t* labels = work.label.data();
    auto& seeds = work.seeds;
    seeds.clear();
    const auto seed = [&](std::uint32_t x, std::uint32_t y) {
        if (labels[std::size_t(y) * w + x] == no_shape)
            seeds.emplace_back(x, y);
    };
    for (std::uint32_t x = 0; x < w; ++x) {
        seed(x, 0);
        seed(x, h - 1);
    }
    for (std::uint32_t y = 0; y < h; ++y) {
        seed(0, y);
        seed(w - 1, y);
    }
    flood<false>(work, no_shape, open_paper);
}

// Whether the trace keeps the picture's pixel (x, y): it lies in a kept ink
// shape or in paper closed off by one, or has a shape within `reach`
// pixels, across and along (the soft rim of a line or an area). Paper open
// to the edge, outside the box too, keeps nothing. After mark_open_paper.
bool keeps_point(const Work& work, std::uint32_t x, std::uint32_t y, std::uint32_t reach)
{
    const Box& box = work.box;
    const auto shape_at = [&](std::int64_t i, std::int64_t j) {
        const std::uint32_t l = work.label[std::size_t(j) * work.w + std::size_t(i)];
        return l != no_shape && l != open_paper;
    };
    if (x >= box.x && x - box.x < work.w && y >= box.y && y - box.y < work.h &&
        work.label[std::size_t(y - box.y) * work.w + (x - box.x)] != open_paper)
        return true;
    const std::int64_t left = std::max<std::int64_t>(std::int64_t(x) - reach, box.x) - box.x;
    const std::int64_t right =
        std::min<std::int64_t>(std::int64_t(x) + reach, std::int64_t(box.x) + work.w - 1) - box.x;
    const std::int64_t top = std::max<std::int64_t>(std::int64_t(y) - reach, box.y) - box.y;
    const std::int64_t bottom =
        std::min<std::int64_t>(std::int64_t(y) + reach, std::int64_t(box.y) + work.h - 1) - box.y;
    for (std::int64_t j = top; j <= bottom; ++j)
        for (std::int64_t i = left; i <= right; ++i)
            if (shape_at(i, j))
                return true;
    return false;
}

// The trace's work planes for the box: up to a letter page at print
// resolution the thread's own, kept for its next trace (about 110 MB:
// faulting in fresh memory costs more than the passes over it); larger
// boxes get fresh.
Work& work_for(std::uint32_t w, std::uint32_t h, const Box& box, Work& fresh)
{
    constexpr std::uint64_t kept_pixels = 9'000'000;
    static thread_local Work kept;
    const std::uint64_t pixels = std::uint64_t(box.width) * box.height;
    Work& work = pixels <= kept_pixels ? kept : fresh;
    work.picture_width = w;
    work.picture_height = h;
    work.box = box;
    work.w = box.width;
    work.h = box.height;
    work.n = pixels;
    if (work.label.size() < pixels) {
        work.label = Plane<std::uint32_t>(pixels);
        work.depth = Plane<float>(pixels);
        work.local = Plane<float>(pixels);
    }
    return work;
}

// The trace of the w x h picture at `in` painted at `out`, which may be
// the same memory: the picture is read, to find and mark its ink, before
// anything is painted. The picture must hold at least one pixel.
template <int InChannels, int OutChannels>
MonoSummary trace_pixels(const std::uint8_t* in, std::uint8_t* out, std::uint32_t w, std::uint32_t h,
    const model::MonoOptions& options, imgops::Color paper, DrawingKept* drawing = nullptr)
{
    MonoSummary summary;
    summary.width = w;
    summary.height = h;
    const double stroke = stroke_width(options, w, h);
    summary.stroke_px = stroke;
    const std::size_t n = std::size_t(w) * h;
    Work fresh;
    Work& work = work_for(w, h, ink_bounds<InChannels>(in, w, h, options.threshold), fresh);
    mark_ink<InChannels>(in, w, options.threshold, work);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> drawn;
    if (drawing)
        drawn = drawn_points<InChannels>(in, w, h, paper);
    fill_with<OutChannels>(out, n, paper);
    label_shapes(work);
    drop_specks(work, smallest_area(options.min_area_frac, n));
    chamfer_depth(work);
    classify_shapes(work, options.thin_factor);
    for (std::size_t i = 1; i < work.shapes.size(); ++i) {
        const Shape& shape = work.shapes[i];
        if (!shape.kept)
            continue;
        ++(shape.stroke ? summary.solid_shapes : summary.outlined_shapes);
    }
    if (summary.outlined_shapes > 0)
        local_depth(work, std::uint32_t(std::round(3.0 * stroke)));
    const Paint paint = paint_settings(options, paper, stroke, w, h);
    const std::uint64_t inside = paint_picture<OutChannels>(work, paint, out, w);
    summary.colorable_fraction = double(inside) / double(n);
    if (drawing) {
        // The soft rim of a drawn shape, as wide as a stroke on an enlarged picture, goes with the shape.
        const auto reach = std::uint32_t(std::lround(stroke));
        mark_open_paper(work);
        *drawing = DrawingKept{drawn.size(), 0};
        for (const auto& [x, y] : drawn)
            drawing->kept += keeps_point(work, x, y, reach);
    }
    return summary;
}

MonoSummary empty_summary(std::uint32_t w, std::uint32_t h, const model::MonoOptions& options)
{
    MonoSummary summary;
    summary.width = w;
    summary.height = h;
    summary.stroke_px = stroke_width(options, w, h);
    return summary;
}

} // namespace

void check_trace_size(std::uint32_t width, std::uint32_t height)
{
    if (std::uint64_t(width) * height > trace_pixel_budget) {
        throw Error("the picture is " + std::to_string(width) + " x " + std::to_string(height) +
            " pixels; tracing takes at most " + std::to_string(trace_pixel_budget / (1024 * 1024)) + " megapixels");
    }
}

InkColour sample_ink_colour(const imgops::RgbImage& picture, std::uint8_t threshold)
{
    // A pixel whose channels lie this far apart is coloured, not a grey or a
    // dark ink with a cast.
    constexpr int coloured_spread = 64;
    const std::uint32_t step = sample_step(std::uint64_t(picture.width) * picture.height);
    std::uint64_t samples = 0, ink = 0, coloured = 0;
    for (std::uint32_t y = step / 2; y < picture.height; y += step) {
        const std::uint8_t* row = picture.pixels.data() + std::size_t(y) * picture.width * 3;
        for (std::uint32_t x = step / 2; x < picture.width; x += step) {
            const std::uint8_t* p = row + std::size_t(x) * 3;
            ++samples;
            if (!is_ink<3>(p, threshold))
                continue;
            ++ink;
            const auto [low, high] = std::minmax({p[0], p[1], p[2]});
            coloured += high - low >= coloured_spread;
        }
    }
    InkColour out;
    if (samples > 0)
        out.ink_fraction = double(ink) / double(samples);
    if (ink > 0)
        out.coloured_share = double(coloured) / double(ink);
    return out;
}

bool screens_colour(const InkColour& ink, const MonoSummary& summary, const model::MonoOptions& options)
{
    return options.tint && ink.ink_fraction > 0 && ink.coloured_share >= 0.5 &&
        summary.colorable_fraction >= 0.25 * ink.ink_fraction;
}

std::optional<double> kept_share(const DrawingKept& drawing)
{
    if (drawing.drawn == 0)
        return std::nullopt;
    return double(drawing.kept) / double(drawing.drawn);
}

bool keeps_little_drawing(const DrawingKept& drawing) { return kept_share(drawing).value_or(1) < kept_little_share; }

bool keeps_nothing(double share) { return share < kept_nothing_share; }

bool paints_grey(const model::MonoOptions& options, imgops::Color paper)
{
    const Paint paint = paint_settings(options, paper, 2, 1, 1);
    return is_grey(paper) && is_grey(paint.dots ? paint.dot : paint.inside);
}

MonoResult make_mono_art(imgops::RgbImage picture, const model::MonoOptions& options, imgops::Color paper)
{
    check_trace_size(picture.width, picture.height);
    MonoResult result;
    if (std::uint64_t(picture.width) * picture.height == 0) {
        result.summary = empty_summary(picture.width, picture.height, options);
        result.picture = imgops::solid_rgb_image(picture.width, picture.height, paper);
        return result;
    }
    // Painted in the picture's own memory: a fresh page-sized buffer costs
    // more in page faults than the whole paint pass.
    std::uint8_t* pixels = picture.pixels.data();
    result.summary = trace_pixels<3, 3>(pixels, pixels, picture.width, picture.height, options, paper);
    result.picture = std::move(picture);
    return result;
}

MonoTrace make_mono_trace(TracePicture picture, const model::MonoOptions& options, imgops::Color paper)
{
    const bool grey_out = paints_grey(options, paper);
    const auto [w, h] = std::visit([](const auto& p) { return std::pair(p.width, p.height); }, picture);
    check_trace_size(w, h);
    if (std::uint64_t(w) * h == 0) {
        // No pixels: an empty picture, as make_mono_art gives.
        MonoTrace out{imgops::GreyImage{}, empty_summary(w, h, options)};
        if (!grey_out)
            out.picture = imgops::RgbImage{};
        return out;
    }
    const std::size_t n = std::size_t(w) * h;
    DrawingKept drawing;
    if (auto* rgb = std::get_if<imgops::RgbImage>(&picture)) {
        std::uint8_t* pixels = rgb->pixels.data();
        if (!grey_out) {
            const MonoSummary summary = trace_pixels<3, 3>(pixels, pixels, w, h, options, paper, &drawing);
            return {std::move(*rgb), summary, drawing};
        }
        // One sample a pixel painted over the front of the RGB samples,
        // which are all read before the paint starts.
        const MonoSummary summary = trace_pixels<3, 1>(pixels, pixels, w, h, options, paper, &drawing);
        imgops::GreyImage grey{w, h, std::move(rgb->pixels)};
        grey.pixels.resize(n);
        return {std::move(grey), summary, drawing};
    }
    imgops::GreyImage& grey = std::get<imgops::GreyImage>(picture);
    if (grey_out) {
        std::uint8_t* pixels = grey.pixels.data();
        const MonoSummary summary = trace_pixels<1, 1>(pixels, pixels, w, h, options, paper, &drawing);
        return {std::move(grey), summary, drawing};
    }
    // A coloured tint or dot on grey art: the RGB trace needs memory of its own.
    imgops::RgbImage out{w, h, imgops::pixels_for_decode(n * 3)};
    const MonoSummary summary =
        trace_pixels<1, 3>(grey.pixels.data(), out.pixels.data(), w, h, options, paper, &drawing);
    imgops::give_back_pixels(std::move(grey.pixels));
    return {std::move(out), summary, drawing};
}

} // namespace folvyn::mono
