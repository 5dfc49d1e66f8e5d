/*
 * Draws one cover panel and stores the result in the book. A plan is made first, with the book,
 * prompt, reference files and settings, and everything that follows reads that plan unchanged. The
 * log entry is prepared from it, the pictures come from the relay, the chat app or a provider, and
 * then the entry is logged and the pictures are stored. A missing front file or an empty prompt
 * stops the work before any picture is asked for.
 */
#include "art/art.hpp"
#include "art/flow.hpp"

#include "ai/images.hpp"
#include "base/error.hpp"
#include "base/files.hpp"
#include "coverdraw/guide.hpp"
#include "imgops/decode.hpp"
#include "imgops/encode.hpp"
#include "platform/book_paths.hpp"
#include "store/books.hpp"
#include "coverart/pictures.hpp"
#include "prompts/cover_prompt.hpp"
#include "prompts/cover_prompt_texts.hpp"

namespace folvyn::art {

namespace {

constexpr std::uint32_t reference_longest_side = 1536;

constexpr std::string_view first_sentence =
    "The FIRST attached image is the finished front cover, for its style, palette and setting. ";
// The views point at string literals, so a Panel can be copied and kept freely.
struct Panel {
    std::string_view page_id;
    std::string_view name;
    std::string_view progress;
};

Panel panel_of(model::CoverSide side)
{
    if (side == model::CoverSide::front)
        return {"cover-front", "Front cover", "Drawing the front cover"};
    return {"cover-back", "Back cover", "Drawing the back cover"};
}

} // namespace

ai::ImageAttachment load_reference_picture(const std::filesystem::path& path)
{
    imgops::RgbImage picture;
    try {
        // Transparent parts become white. A 3072 by 2048 picture, for example, comes down to 1536
        // by 1024.
        picture = imgops::load_image_scaled(path, imgops::white, reference_longest_side);
    } catch (const std::exception& error) {
        throw Error("cannot read the front cover: " + error_chain_text(error));
    }
    return {imgops::encode_png(picture), "image/png"};
}

namespace {

// What a cover drawing knows before its request.
struct CoverPlan {
    model::Project book;
    // Decides four things together: whether the front is a reference, how the prompt is composed,
    // whether the guide note mentions the front, and which note is stored with the pictures.
    bool front_attached = false;
    prompts::ComposedPrompt prompt;
    std::vector<std::filesystem::path> references;
    settings::AppSettings settings;
    chatapp::ChatAddress where;
};

// The finished front, the back's first reference when the back is drawn to
// match it; a front that is gone is refused.
std::filesystem::path front_to_match(const model::CoverSpec& cover, const std::filesystem::path& folder)
{
    // The caller must have checked that cover.front holds a name, since it is dereferenced here.
    std::filesystem::path front = join_plain_name(folder / "cover", *cover.front);
    // With the error code, a failed lookup does not throw; it counts as a missing file and gets
    // the sentence below.
    std::error_code code;
    if (!std::filesystem::is_regular_file(front, code))
        throw Error("the front cover file is missing from the book folder");
    return front;
}

// The panel's layout guide as the last reference, with the prompt's note on
// the attached pictures, when the panel has a guide.
void add_layout_guide(CoverPlan& plan, const std::filesystem::path& folder, model::CoverSide side)
{
    std::optional<std::filesystem::path> guide = coverdraw::save_cover_guide(plan.book, folder, side);
    if (!guide)
        return;
    plan.references.push_back(std::move(*guide));
    plan.prompt.text += "\n\n";
    // The guide's note follows the composed prompt after a blank line. The sentence about the
    // first image is added only when the front is attached, and it holds because plan_cover puts
    // the front into the references before the guide.
    if (plan.front_attached)
        plan.prompt.text += first_sentence;
    plan.prompt.text += prompts::cover_texts::layout_guide_note;
}

// Loads the book and composes the panel's prompt with its references; a
// cover without a front prompt is refused.
CoverPlan plan_cover(const app::TaskContext& context, std::string_view id, model::CoverSide side)
{
    CoverPlan plan;
    plan.book = store::load_book(context.projects, id);
    const model::CoverSpec& cover = plan.book.cover;
    const std::filesystem::path folder = platform::project_dir(context.projects, id);
    // The front is attached only to a back cover, when matching is on and a front exists. Drawing
    // the front, or a back with matching off, starts with no references.
    plan.front_attached = side == model::CoverSide::back && cover.match_front && cover.front;
    if (plan.front_attached)
        plan.references.push_back(front_to_match(cover, folder));
    plan.prompt = prompts::build_cover_prompt(plan.book, side == model::CoverSide::back, plan.front_attached);
    // Checked before the layout guide is added, so a refused cover saves no guide file and its
    // prompt gets no note.
    if (plan.prompt.empty)
        throw Error("write a front cover prompt first");
    add_layout_guide(plan, folder, side);
    // Read once for the whole drawing, so the model in the log and the route the request takes
    // follow the same image source even if the user changes the settings meanwhile.
    plan.settings = settings::read_settings(context.app_data);
    plan.where = chatapp::chat_address_for_book(plan.settings, plan.book.chat_project);
    return plan;
}

// The model the log names for the settings' image source.
std::string cover_model(const CoverPlan& plan)
{
    if (plan.settings.image_source == settings::ImageSource::chat_app)
        return std::string(chatapp::chat_app_name(plan.where.app));
    if (plan.settings.image_source == settings::ImageSource::cindral)
        return cindral_model_label(plan.settings);
    return detail::image_model(plan.settings);
}

// Must run after the plan is complete, because the logged prompt is the final text with the layout
// note. The panel's fixed id stands where a page's id would.
settings::AiLogEntry cover_entry(const CoverPlan& plan, std::string_view id, const Panel& panel)
{
    settings::AiLogEntry entry = detail::drawing_entry(plan.settings, cover_model(plan),
        {.book_id = id,
            .book_name = plan.book.name,
            .page_id = panel.page_id,
            .page_name = panel.name,
            .prompt = plan.prompt.text});
    entry.width = plan.prompt.width_px;
    entry.height = plan.prompt.height_px;
    // The extra details of the picture request are recorded for a provider alone; the relay and
    // the chat app get just the prompt's width and height in the entry.
    if (plan.settings.image_source == settings::ImageSource::provider)
        detail::record_picture_ask(entry, plan.settings, plan.prompt.width_px, plan.prompt.height_px);
    return entry;
}

// The references as the provider receives them.
std::vector<ai::ImageAttachment> provider_attachments(const std::vector<std::filesystem::path>& references)
{
    // The order of the files is kept, since the prompt refers to the first attached image.
    std::vector<ai::ImageAttachment> attachments;
    for (const std::filesystem::path& file : references)
        attachments.push_back(detail::own_message_only([&] { return load_reference_picture(file); }));
    return attachments;
}

// The panel's pictures from the settings' image source, the references
// attached.
std::vector<std::vector<std::uint8_t>> draw_cover(
    const app::TaskContext& context, const CoverPlan& plan, const Panel& panel, settings::AiLogEntry& entry)
{
    // The relay and the chat app take the references as file paths, while a provider takes them as
    // encoded PNG attachments, so the files are decoded and scaled only on that last path.
    if (plan.settings.image_source == settings::ImageSource::cindral)
        return detail::draw_through_cindral(context, plan.settings, entry, plan.prompt.text, plan.references,
            prompts::join_with_middle_dot(plan.book.name, panel.name), detail::returned_no_image);
    if (plan.settings.image_source == settings::ImageSource::chat_app)
        return detail::draw_through_chat(context, entry,
            detail::chat_drawing_request(context, plan.settings, plan.where, plan.prompt.text, plan.references),
            plan.references, detail::returned_no_image);
    // A provider answers with one picture; it is wrapped in a list so that storing treats the
    // three sources alike.
    std::vector<std::vector<std::uint8_t>> pictures;
    pictures.push_back(detail::draw_through_provider(context.app_data, plan.settings, entry, "Cover generation",
        plan.prompt.text, provider_attachments(plan.references), plan.prompt.width_px, plan.prompt.height_px));
    return pictures;
}

} // namespace

model::Project generate_cover_art(const app::TaskContext& context, std::string_view id, model::CoverSide side)
{
    const Panel panel = panel_of(side);
    const CoverPlan plan = detail::own_message_only([&] { return plan_cover(context, id, side); });
    settings::AiLogEntry entry = cover_entry(plan, id, panel);
    // Zero of zero gives the step's label without claiming a known amount of work.
    if (context.progress)
        context.progress(0, 0, panel.progress);

    const std::vector<std::vector<std::uint8_t>> pictures = draw_cover(context, plan, panel, entry);
    // Logged before storing, so a picture that was drawn has its entry even when storing it then
    // fails.
    detail::log_drawing(context.app_data, entry, detail::total_bytes(pictures));
    const std::string note = plan.front_attached ? "generated from the front" : "generated";
    return coverart::store_cover_art(context, id, pictures, note, side);
}

} // namespace folvyn::art
