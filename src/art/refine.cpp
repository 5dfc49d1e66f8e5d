/*
 * Edits the art a page already has, following a written instruction. The plan loads the book,
 * checks that the art file exists and, when other pages are named for context, writes a contact
 * sheet of them into the book folder. The instruction is wrapped in a longer text, which goes to
 * the settings' image source together with the art and the sheet; one picture comes back, is
 * logged and then stored. The SheetFile belongs to refine_page_art, so the sheet exists for as
 * long as the request may read it and is removed on success and on an exception alike.
 */
#include "art/art.hpp"
#include "art/flow.hpp"

#include "ai/images.hpp"
#include "base/error.hpp"
#include "base/files.hpp"
#include "base/ids.hpp"
#include "base/unicode.hpp"
#include "imgops/decode.hpp"
#include "imgops/encode.hpp"
#include "lettering/layers.hpp"
#include "pageart/pageart.hpp"
#include "platform/book_paths.hpp"
#include "prompts/page_prompt.hpp"
#include "prompts/page_prompt_texts.hpp"
#include "store/books.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

namespace folvyn::art {

namespace {

constexpr std::uint32_t context_picture_side = 900;
// The width aimed at, not a fixed one. From ten columns on, the smallest tile wins: 1536 / 10 is
// 153, raised to 160, which makes the sheet 1600 wide.
constexpr std::uint32_t sheet_width = 1536;
constexpr std::uint32_t smallest_tile = 160;

// Follows the source's name directly, hence the leading space. A chat reply that only repeats the
// art is emptied by the echo check and ends with this message.
constexpr std::string_view unchanged_tail =
    " gave back the original picture unchanged rather than an edited one. Try saying the change more concretely "
    "\u2014 name the part of the drawing to alter and what it should look like afterwards.";

std::optional<std::vector<std::uint8_t>> try_read_bytes(const std::filesystem::path& path)
{
    try {
        return read_file_bytes(path);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The art as the provider receives it: PNG, JPEG and WebP files as they
// are, with their own type; any other format as a PNG.
ai::ImageAttachment art_attachment(std::vector<std::uint8_t> bytes)
{
    // The type is read from the bytes, so a file with the wrong extension is still sent under its
    // real type.
    const std::optional<imgops::ImageFormat> format = imgops::detect_format(bytes);
    if (format == imgops::ImageFormat::png)
        return {std::move(bytes), "image/png"};
    if (format == imgops::ImageFormat::jpeg)
        return {std::move(bytes), "image/jpeg"};
    if (format == imgops::ImageFormat::webp)
        return {std::move(bytes), "image/webp"};
    // A format that was not recognised also comes here, so decoding decides whether the picture
    // can be used at all.
    return {imgops::encode_png(imgops::decode_image_limited(bytes, imgops::white)), "image/png"};
}

// The contact sheet of one refinement: written under a name of its own, so
// that two refinements of one book never send each other's sheet, and
// removed when the refinement ends.
class SheetFile {
public:
    // An empty path means that no sheet was written, and the destructor then has nothing to
    // remove.
    SheetFile() = default;
    // Two copies would both remove the same file. Without copy or move the object is handed on by
    // reference.
    SheetFile(const SheetFile&) = delete;
    SheetFile& operator=(const SheetFile&) = delete;
    ~SheetFile()
    {
        if (!m_path.empty()) {
            std::error_code ignored;
            // The overload with an error code does not throw for a failed removal, which matters
            // in a destructor that may run during another exception.
            std::filesystem::remove(m_path, ignored);
        }
    }
    void write(const std::filesystem::path& folder, const imgops::RgbImage& sheet)
    {
        const std::vector<std::uint8_t> png = imgops::encode_png(sheet);
        std::filesystem::path path = folder / ("style-reference-" + uuid_v4() + ".png");
        write_file_atomic(path, png);
        // Set only once the file is in place, so after a failed write written() stays false and no
        // path is sent along. The object remembers one path, so write is meant to be called once.
        m_path = std::move(path);
    }
    const std::filesystem::path& path() const { return m_path; }
    bool written() const { return !m_path.empty(); }

private:
    std::filesystem::path m_path;
};

} // namespace

// Lays the pictures out row by row, in the order given, on a nearly square grid of square tiles.
// No pictures means no sheet, which the caller takes as a refinement without context.
std::optional<imgops::RgbImage> build_contact_sheet(const std::vector<imgops::RgbImage>& pictures)
{
    const std::size_t n = pictures.size();
    if (n == 0)
        return std::nullopt;
    // Finds the smallest number of columns whose square holds all pictures, in whole numbers and
    // so without rounding trouble. Five pictures give 3 columns, since 2 * 2 is too few, and (5 +
    // 2) / 3 = 2 rows.
    std::size_t columns = 1;
    while (columns * columns < n)
        ++columns;
    const std::size_t rows = (n + columns - 1) / columns;
    // With 3 columns a tile is 512 pixels wide, so five pictures make a sheet of 1536 by 1024.
    const std::uint32_t tile = std::max<std::uint32_t>(sheet_width / std::uint32_t(columns), smallest_tile);
    // Worked out in 64 bits so that the products do not wrap before the size check sees them.
    const std::uint64_t width = std::uint64_t(columns) * tile;
    const std::uint64_t height = std::uint64_t(rows) * tile;
    // Has to stand before the narrowing to 32 bits and the allocation below, which both rely on a
    // size that passed. The 3 is the number of bytes per pixel.
    lettering::check_raster_size(width, height, 3);
    imgops::RgbImage sheet;
    sheet.width = std::uint32_t(width);
    sheet.height = std::uint32_t(height);
    // White all over, so cells without a picture stay blank, such as the sixth one of a sheet of
    // five.
    sheet.pixels.assign(std::size_t(width) * height * 3, 255);
    for (std::size_t i = 0; i < n; ++i) {
        const imgops::RgbImage square = lettering::fit_on_canvas(pictures[i], tile, tile, 0xffffff);
        // Picture 4 of a sheet with 3 columns and tiles of 512 goes to column 1, row 1: left 512,
        // top 512.
        const std::size_t left = (i % columns) * tile;
        const std::size_t top = (i / columns) * tile;
        for (std::uint32_t y = 0; y < tile; ++y) {
            const std::uint8_t* from = square.pixels.data() + std::size_t(y) * tile * 3;
            // Rows are copied one at a time because the sheet's rows are longer than the tile's.
            // The first row of picture 4 above starts at byte (512 * 1536 + 512) * 3 = 2360832.
            std::uint8_t* to = sheet.pixels.data() + ((top + y) * width + left) * 3;
            std::copy(from, from + std::size_t(tile) * 3, to);
        }
    }
    return sheet;
}

std::string refine_instruction_text(
    std::string_view instruction, std::uint32_t width, std::uint32_t height, const RefineContext& context)
{
    // A side of zero counts as square, which avoids a division by zero; 1200 by 1600 gives 0.75.
    const double ratio = width != 0 && height != 0 ? double(width) / double(height) : 1.0;
    const prompts::AspectPhrase aspect = prompts::aspect_phrase(ratio);
    const std::string_view style = trim_white_space(context.house_style);
    // The mode in the page prompt's own words and with its print rule, so an
    // edit keeps to the palette the pages were drawn in.
    const auto mode = static_cast<std::size_t>(context.art_mode);
    const std::string_view drawn_as = prompts::page_texts::book_phrases[mode].page;
    const std::string_view print_rule = prompts::page_texts::art_mode_rules[mode];

    std::string block;
    // With neither a house style nor context pages the whole block is left out. The print rule
    // does not depend on it and is in the list of requirements either way.
    if (!style.empty() || context.context_count > 0) {
        block += "CONTEXT:\n";
        block += "This illustration is one page of a printed book, and every page has to look like the same hand drew "
                 "it.\n";
        if (!style.empty())
            block += "The house style of the book is: " + std::string(style) + "\n";
        block += "The pages are drawn as: " + std::string(drawn_as) + "\n";
        if (context.context_count > 0) {
            // The numbering relies on the order of the attachments: the art goes first and the
            // sheet second wherever they are put together.
            block += "TWO images are attached, and they have different jobs.\n";
            block += "- IMAGE 1 is THE PICTURE TO EDIT. Every instruction below is about this one, and your output is "
                     "this picture with one change made to it.\n";
            block += "- IMAGE 2 is a contact sheet of " + std::to_string(context.context_count) +
                " other page(s) of this book, provided ONLY so you can see the house style. It is NOT the picture to "
                "edit. Do not draw its subjects, its scenes or any part of it. If the two disagree about anything, "
                "IMAGE 1 wins.\n";
        }
        // The block ends in an empty line so that "TASK TYPE:", which is joined to it below,
        // starts a paragraph of its own. An empty block needs none, as the line before it is
        // already blank.
        block += "\n";
    }

    const std::string orientation(aspect.orientation);
    // Empty strings become blank lines when the list is joined. The instruction goes in as it was
    // passed, under its own heading.
    const std::vector<std::string> lines{
        "Edit the attached illustration and return it as one " + aspect.phrase +
            " image, with the change below made to it.",
        "",
        block + "TASK TYPE:",
        "The category of task you are performing is: Targeted Image Editing.",
        "",
        "INSTRUCTIONS:",
        "Carry out the task as follows.",
        "1. Look at the illustration to edit and find the specific element the change below refers to.",
        "2. Redraw that illustration with that element changed as described.",
        "3. Reproduce every other part of it exactly as it already appears \u2014 same objects, same positions.",
        "",
        "CHANGE TO MAKE:",
        std::string(instruction),
        "",
        "DO:",
        "The output must satisfy every requirement below:",
        "- Always return the complete illustration as one " + orientation + " image.",
        "- Always make the change above clearly visible when the result is set beside the original.",
        "- Always keep the same subject, layout, framing and proportions.",
        "- Always keep the same line weight, drawing style and level of detail, except where the change above is "
        "about them.",
        "- Always keep to the book's print rules: " + std::string(print_rule),
        "",
        "DON'T:",
        "The output must respect every prohibition below:",
        "- Do not return the original illustration unchanged.",
        "- Do not describe the change in words instead of drawing it.",
        "- Do not redraw the subject from scratch as a fresh interpretation.",
        "- Do not invent a new scene. If your output would still be recognisable as the same drawing with one thing "
        "altered, it is right; if it is a different picture in the same style, it is wrong.",
        "- Do not alter, add or remove anything the change above does not mention.",
        "- Do not add a border, frame, caption, watermark or signature.",
    };
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += '\n';
        text += lines[i];
    }
    return text;
}

namespace {

// What a refinement knows before its request.
struct RefinePlan {
    model::Project book;
    std::string page_name;
    std::filesystem::path art_path;
    RefineContext refine;
    // Read once and kept, so the choice of source, the request and the log all work from the same
    // settings.
    settings::AppSettings settings;
    chatapp::ChatAddress where;
    // Only the pixel size is used from it; the text sent is the one built by
    // refine_instruction_text.
    prompts::ComposedPrompt prompt;
    std::string relay_title;
};


// The art of the named pages with art, other than the page refined, in book
// order.
std::vector<imgops::RgbImage> context_pictures(const model::Project& book, const std::filesystem::path& folder,
    std::string_view page_id, const std::vector<std::string>& context_pages)
{
    // Views into the caller's list, which outlives the set. A page named twice counts once, and an
    // id the book does not have matches nothing.
    const std::set<std::string_view> wanted(context_pages.begin(), context_pages.end());
    std::vector<imgops::RgbImage> pictures;
    for (const model::Page& other : book.pages) {
        // The page being refined is passed over even when it is named, so it does not serve as its
        // own style reference.
        if (other.id == page_id || !wanted.contains(other.id) || trim_white_space(other.file).empty())
            continue;
        try {
            pictures.push_back(
                imgops::load_image_scaled(pageart::art_file(folder, other.file), imgops::white, context_picture_side));
        } catch (const std::exception&) {
            // A context page that cannot be opened adds nothing.
        }
    }
    return pictures;
}

// Loads the book and the page to refine, and writes the contact sheet of the
// context pages when there are any.
RefinePlan plan_refinement(const app::TaskContext& context, std::string_view id, std::string_view page_id,
    const std::vector<std::string>& context_pages, SheetFile& sheet)
{
    RefinePlan plan;
    plan.book = store::load_book(context.projects, id);
    const model::Page* page = model::find_page(plan.book, page_id);
    if (!page)
        throw Error("page not found");
    const std::filesystem::path folder = platform::project_dir(context.projects, id);
    // Comes before the sheet is written, so a page without art is refused while the folder is
    // still untouched.
    plan.art_path = art_to_refine(folder, *page);
    const std::vector<imgops::RgbImage> pictures = context_pictures(plan.book, folder, page_id, context_pages);
    // When none of the named pages could be opened there is no sheet, and the text then speaks of
    // no second image.
    if (std::optional<imgops::RgbImage> contact = build_contact_sheet(pictures)) {
        sheet.write(folder, *contact);
        // Counts the pictures that are on the sheet, not the pages asked for: three named pages of
        // which one cannot be opened give 2.
        plan.refine.context_count = pictures.size();
    }
    plan.settings = settings::read_settings(context.app_data);
    plan.where = chatapp::chat_address_for_book(plan.settings, plan.book.chat_project);
    plan.prompt = prompts::compose_page_prompt(plan.book, *page, folder);
    plan.page_name = page->name;
    plan.refine.house_style = plan.book.style.prompt;
    plan.refine.art_mode = plan.book.art_mode;
    plan.relay_title = cindral_page_title(plan.book, page_id, "refine");
    return plan;
}

// The art and the contact sheet, as the provider receives them. A sheet that
// cannot be read again is left out.
std::vector<ai::ImageAttachment> provider_attachments(const RefinePlan& plan, const SheetFile& sheet)
{
    std::vector<ai::ImageAttachment> attachments;
    try {
        // Added first because the text calls it IMAGE 1. Without the art there is nothing to edit,
        // so a failed read ends the refinement, unlike one of the sheet.
        attachments.push_back(art_attachment(read_file_bytes(plan.art_path)));
    } catch (...) {
        rethrow_with_context("cannot read the artwork");
    }
    if (sheet.written()) {
        if (std::optional<std::vector<std::uint8_t>> bytes = try_read_bytes(sheet.path()))
            attachments.push_back({std::move(*bytes), "image/png"});
    }
    return attachments;
}

// The edited picture from the settings' image source. A failed request of
// the chat app or the provider is logged under the model "refine", one of
// the relay under the relay's label.
std::vector<std::uint8_t> draw_refinement(const app::TaskContext& context, const RefinePlan& plan,
    const SheetFile& sheet, const std::string& text, settings::AiLogEntry& entry)
{
    // The same order as the text's: the art is IMAGE 1 and the sheet IMAGE 2.
    std::vector<std::filesystem::path> sent{plan.art_path};
    if (sheet.written())
        sent.push_back(sheet.path());
    const std::uint32_t width = plan.prompt.width_px;
    const std::uint32_t height = plan.prompt.height_px;

    if (plan.settings.image_source == settings::ImageSource::chat_app) {
        // The art is also named as an echo, so a chat app that merely sends it back does not pass
        // for an edit.
        std::vector<std::vector<std::uint8_t>> pictures = detail::draw_through_chat(context, entry,
            detail::chat_drawing_request(context, plan.settings, plan.where, text, sent), {plan.art_path},
            unchanged_tail);
        // Named like the chat app's other drawings, which the log does not
        // price; "refine" would be priced as an unknown provider model.
        entry.model = chatapp::chat_app_name(plan.where.app);
        // Not empty, since draw_through_chat throws when no picture is left. Only the first
        // picture is kept.
        return std::move(pictures.front());
    }
    if (plan.settings.image_source == settings::ImageSource::cindral) {
        // Set before the request, because a failure is logged from inside the call with the model
        // the entry has by then.
        entry.model = cindral_model_label(plan.settings);
        std::vector<std::vector<std::uint8_t>> pictures =
            detail::draw_through_cindral(context, plan.settings, entry, text, sent, plan.relay_title, unchanged_tail);
        return std::move(pictures.front());
    }
    const std::vector<ai::ImageAttachment> attachments = provider_attachments(plan, sheet);
    // Replaces the page's pixel size, set on the entry by refine_page_art, with what is asked of
    // the provider. The other two sources keep the page's size.
    detail::record_picture_ask(entry, plan.settings, width, height);
    std::vector<std::uint8_t> picture = detail::draw_through_provider(
        context.app_data, plan.settings, entry, "Refining", text, attachments, width, height);
    // Has to be set before the caller runs log_drawing, which prices the entry.
    entry.model = detail::image_model(plan.settings);
    return picture;
}

} // namespace

std::filesystem::path art_to_refine(const std::filesystem::path& folder, const model::Page& page)
{
    // A file name of white space alone counts as no art.
    if (trim_white_space(page.file).empty())
        throw Error("this page has no artwork yet \u2014 draw it first, then refine it");
    std::filesystem::path path = pageart::art_file(folder, page.file);
    std::error_code code;
    // With an error code a failed look-up does not throw but reads as a missing file. A folder of
    // that name is refused as well.
    if (!std::filesystem::is_regular_file(path, code))
        throw Error("the artwork file is missing from the book folder");
    return path;
}

model::Project refine_page_art(const app::TaskContext& context, std::string_view id, std::string_view page_id,
    std::string_view instruction_text, const std::vector<std::string>& context_pages)
{
    // The trimmed text is what the request, the log and the stored description use. A blank one is
    // refused before the book is loaded.
    const std::string instruction(trim_white_space(instruction_text));
    if (instruction.empty())
        throw Error("say what to change about this page");

    // Declared here rather than in the plan's function because the sheet is read by its path
    // during the request; it must live until draw_refinement has returned.
    SheetFile sheet;
    const RefinePlan plan =
        detail::own_message_only([&] { return plan_refinement(context, id, page_id, context_pages, sheet); });
    // The log keeps the instruction as its prompt, not the long text that is sent. "refine" is a
    // first model name, which draw_refinement replaces once it knows better.
    settings::AiLogEntry entry = detail::drawing_entry(plan.settings, "refine",
        {.book_id = id,
            .book_name = plan.book.name,
            .page_id = page_id,
            .page_name = plan.page_name,
            .prompt = instruction});
    entry.width = plan.prompt.width_px;
    entry.height = plan.prompt.height_px;
    const std::string text =
        refine_instruction_text(instruction, plan.prompt.width_px, plan.prompt.height_px, plan.refine);

    // The entry is changed on the way: model, time taken and, for the provider, size, quality and
    // usage are final only after this call.
    const std::vector<std::uint8_t> picture = draw_refinement(context, plan, sheet, text, entry);
    // Logged before storing, since the next step can throw although the picture has been paid for.
    detail::log_drawing(context.app_data, entry, picture.size());
    // The description holds the instruction, for example "refined: make the hat red".
    return detail::store_unless_stopped(context, id, page_id, picture, "refined: " + instruction);
}

} // namespace folvyn::art
