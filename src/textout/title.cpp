/*
 * Finds room for a page title, breaks it into lines and draws it. The room comes from the page's
 * frame or, without one, from the content rectangle, in inches. The title is wrapped with a style
 * prepared at 72 pixels per inch, where pixels equal points, and is refused when it does not fit
 * or leaves too little height for the art. The layout holds fractions of the trim and fixed line
 * breaks, so it can be drawn at another resolution without being fitted again.
 */
#include "textout/textout.hpp"

#include "base/error.hpp"
#include "base/unicode.hpp"
#include "page_numbers/geometry.hpp"

#include <algorithm>
#include <cmath>

namespace folvyn::textout {

namespace {

// The pointer refers into the given vector and lasts only as long as its elements stay in place.
const model::TextStyle* find_style(const std::vector<model::TextStyle>& styles, std::string_view id)
{
    const auto found =
        std::find_if(styles.begin(), styles.end(), [&](const model::TextStyle& s) { return s.id == id; });
    return found == styles.end() ? nullptr : &*found;
}

// Where the title may go, in inches: its top edge, usable width and height,
// and the centre across as a fraction of the trim width.
struct TitleBox {
    double top = 0;
    double width = 0;
    double height = 0;
    double center = 0.5;
};

TitleBox title_box(const model::Project& project, const model::Page& page)
{
    const double W = project.trim.width;
    const double H = project.trim.height;
    const model::BorderSpec frame = page_numbers::effective_border(project, page);
    TitleBox box;
    if (frame.enabled) {
        const auto [left, right] = frame.side_insets_in.value_or(std::pair{frame.inset_in, frame.inset_in});
        const double band = frame.thickness_pt / 72.0 + frame.padding_in;
        box.top = frame.inset_in + band;
        box.width = W - (left + right) - 2 * band;
        box.height = H - 2 * box.top;
        // The middle of the span between the two insets. With W = 8, left 0.75 and right 0.25 it
        // is 8.5 / 16 = 0.53125, so the title is centred in the frame, not on the page.
        box.center = (left + W - right) / (2 * W);
        return box;
    }
    const page_numbers::ContentRect c = page_numbers::page_content_rect(project, page_numbers::PageSide::recto);
    // The wider side margin is used on both sides, which keeps the box inside the content while
    // its centre stays at 0.5.
    const double side = std::max(c.x, W - c.x - c.width);
    box.top = c.y;
    box.width = W - 2 * side;
    box.height = c.height;
    return box;
}

} // namespace

std::optional<TitleLayout> layout_page_title(
    const model::Project& project, const model::Page& page, const std::filesystem::path& book_folder)
{
    if (trim_white_space(page.title).empty())
        return std::nullopt;
    const model::TextStyle* style = find_style(project.text_styles, page_title_style);
    if (!style)
        throw Error("Choose a page-title font on the Style tab before adding titles");
    return fit_page_title(project, page, prepare_text_style(*style, book_folder, 72));
}

TitleLayout fit_page_title(const model::Project& project, const model::Page& page, const PreparedTextStyle& style)
{
    const TitleBox box = title_box(project, page);
    // Written as a negation so that a NaN width is refused as well.
    if (!(box.width > 0.25))
        throw Error("the page title has no usable width; reduce the frame inset");
    // Trimmed because wrap_text_lines keeps outer spaces, which would put the title off centre.
    const std::string title(trim_white_space(style.style.uppercase ? to_upper_full(page.title) : page.title));
    const float width_pt = float(72 * box.width);
    const std::vector<std::string> lines = wrap_text_lines(style, title, width_pt);
    for (const std::string& line : lines) {
        // Wrapping leaves a word that is too long on a line of its own, so it is caught here. The
        // 0.1 pt of slack absorbs float rounding.
        if (measure_text_width(style, line) > 72 * box.width + 0.1)
            throw Error("page \"" + page.name + "\": a title word is too wide; shorten it or reduce the title size");
    }
    const std::optional<double>& below = style.style.space_below_in;
    // An infinite or NaN value counts as unset; clamp alone would let NaN through.
    const double space_below = std::clamp(below && std::isfinite(*below) ? *below : 0.3, min_space_below_in, max_space_below_in);
    // Two lines of 36 pt with the default space take 1 + 0.08 + 0.3 = 1.38 inches, so a box 1.8
    // inches high is refused.
    const double block = double(lines.size()) * style.line_height / 72.0 + 0.08 + space_below;
    if (box.height - block < 0.5) {
        throw Error("page \"" + page.name +
            "\": the title leaves less than half an inch for artwork; shorten it, "
            "reduce the title size or reduce the space below title");
    }
    TitleLayout layout;
    layout.text.style = std::string(page_title_style);
    for (std::size_t i = 0; i < lines.size(); ++i)
        layout.text.text += (i ? "\n" : "") + lines[i];
    layout.text.x = box.center;
    // The 0.08 inch above the first line is the same one counted in the block's height.
    layout.text.y = (box.top + 0.08) / project.trim.height;
    layout.text.width = box.width / project.trim.width;
    layout.block_height_in = block;
    layout.line_height_pt = style.line_height;
    return layout;
}

Warnings draw_page_title(imgops::RgbImage& raster, const TitleLayout& layout,
    const std::vector<model::TextStyle>& styles, const std::filesystem::path& book_folder, double resolution)
{
    const model::TextStyle* found = find_style(styles, page_title_style);
    if (!found)
        throw Error("No page-title style");
    // A copy, so the caller's style keeps its hollow setting.
    model::TextStyle solid = *found;
    solid.hollow = false;
    return draw_page_text_block(raster, layout.text, solid, book_folder, resolution, true);
}

} // namespace folvyn::textout
