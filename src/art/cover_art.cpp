#include "art/art.hpp"
#include "art/flow.hpp"

#include "ai/images.hpp"
#include "base/error.hpp"
#include "base/files.hpp"
#include "base/own_message.hpp"
#include "cindral/jobs.hpp"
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

using detail::ErrorText;

constexpr std::uint32_t reference_longest_side = 1536;

constexpr std::string_view first_sentence =
    "The FIRST attached image is the finished front cover, for its style, palette and setting. ";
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
        picture = imgops::load_image_scaled(path, imgops::white, reference_longest_side);
    } catch (const std::exception& error) {
        throw Error("cannot read the front cover: " + error_chain_text(error));
    }
    return {imgops::encode_png(picture), "image/png"};
}

model::Project generate_cover_art(const app::TaskContext& context, std::string_view id, model::CoverSide side)
{
    const Panel panel = panel_of(side);
    struct Plan {
        model::Project book;
        bool front_attached = false;
        prompts::ComposedPrompt prompt;
        std::vector<std::filesystem::path> references;
        settings::AppSettings settings;
        ChatAddress where;
    };
    Plan plan = detail::own_message_only([&] {
        Plan plan;
        plan.book = store::load_book(context.projects, id);
        const model::CoverSpec& cover = plan.book.cover;
        const std::filesystem::path folder = platform::project_dir(context.projects, id);
        plan.front_attached = side == model::CoverSide::back && cover.match_front && cover.front;
        if (plan.front_attached) {
            std::filesystem::path front = join_plain_name(folder / "cover", *cover.front);
            std::error_code code;
            if (!std::filesystem::is_regular_file(front, code))
                throw Error("the front cover file is missing from the book folder");
            plan.references.push_back(std::move(front));
        }
        plan.prompt = prompts::build_cover_prompt(plan.book, side == model::CoverSide::back, plan.front_attached);
        if (plan.prompt.empty)
            throw Error("write a front cover prompt first");
        if (std::optional<std::filesystem::path> guide = coverdraw::save_cover_guide(plan.book, folder, side)) {
            plan.references.push_back(std::move(*guide));
            plan.prompt.text += "\n\n";
            if (plan.front_attached)
                plan.prompt.text += first_sentence;
            plan.prompt.text += prompts::cover_texts::layout_guide_note;
        }
        plan.settings = settings::read_settings(context.app_data);
        plan.where = chat_address_for_book(plan.settings, plan.book.chat_project);
        return plan;
    });
    const std::string note = plan.front_attached ? "generated from the front" : "generated";
    const settings::AppSettings& settings = plan.settings;

    std::string model;
    switch (settings.image_source) {
    case settings::ImageSource::chat_app:
        model = chat_app_name(plan.where.app);
        break;
    case settings::ImageSource::cindral:
        model = cindral_model_label(settings);
        break;
    case settings::ImageSource::provider:
        model = detail::image_model(settings);
        break;
    }
    settings::AiLogEntry entry = settings::new_ai_log_entry(settings::ModelKind::image, settings.image_provider, model);
    entry.book_id = std::string(id);
    entry.book_name = plan.book.name;
    entry.page_id = std::string(panel.page_id);
    entry.page_name = std::string(panel.name);
    entry.prompt = plan.prompt.text;
    entry.width = plan.prompt.width_px;
    entry.height = plan.prompt.height_px;
    if (settings.image_source == settings::ImageSource::provider)
        detail::record_picture_ask(entry, settings, plan.prompt.width_px, plan.prompt.height_px);
    if (context.progress)
        context.progress(0, 0, panel.progress);

    std::vector<std::vector<std::uint8_t>> pictures;
    switch (settings.image_source) {
    case settings::ImageSource::cindral: {
        const std::string title = prompts::join_with_middle_dot(plan.book.name, panel.name);
        ai::TextAndImages reply;
        try {
            reply = cindral::generate_image_via_cindral(
                settings, plan.prompt.text, plan.references, title, context.stop.get());
        } catch (...) {
            detail::log_and_rethrow(context.app_data, entry, ErrorText::chain);
        }
        if (reply.images.empty())
            detail::log_and_fail(context.app_data, entry, "Cindral returned no image");
        pictures = std::move(reply.images);
        entry.ms = reply.ms;
        break;
    }
    case settings::ImageSource::chat_app: {
        ChatRequest request;
        request.launch = next_browser_launch(settings, context.app_data, detail::profile_counter(context));
        request.address = plan.where.address;
        request.prompt = plan.prompt.text;
        request.attachments = plan.references;
        request.app_data = context.app_data;
        request.projects = context.projects;
        request.settings = settings;
        request.stop = context.stop.get();
        request.app = plan.where.app;
        request.expect_images = true;
        ai::TextAndImages reply;
        try {
            reply = plan.references.empty() ? run_chat_app_request(std::move(request)) : ask_chat_app(request);
        } catch (...) {
            detail::log_and_rethrow(context.app_data, entry, ErrorText::chain);
        }
        // An echo of an attached picture is not the drawing.
        for (const std::filesystem::path& file : plan.references) {
            std::vector<std::uint8_t> sent;
            try {
                sent = read_file_bytes(file);
            } catch (const std::exception&) {
                continue;
            }
            if (!sent.empty())
                std::erase(reply.images, sent);
        }
        if (reply.images.empty())
            detail::log_and_fail(
                context.app_data, entry, std::string(chat_app_name(plan.where.app)) + " returned no image");
        pictures = std::move(reply.images);
        entry.ms = reply.ms;
        break;
    }
    case settings::ImageSource::provider: {
        std::vector<ai::ImageAttachment> attachments;
        for (const std::filesystem::path& file : plan.references) {
            attachments.push_back(own_message_only([&] { return load_reference_picture(file); }));
        }
        ai::ImageReply reply;
        try {
            reply = ai::generate_image_with_references(settings, "Cover generation", plan.prompt.text, attachments,
                plan.prompt.width_px, plan.prompt.height_px);
        } catch (...) {
            detail::log_and_rethrow(context.app_data, entry, ErrorText::own);
        }
        entry.ms = reply.ms;
        entry.usage = reply.usage;
        pictures.push_back(std::move(reply.bytes));
        break;
    }
    }
    entry.bytes = detail::total_bytes(pictures);
    detail::price_logged_call(entry, detail::prices_or_default(context.app_data));
    settings::append_ai_log(context.app_data, entry);
    return coverart::store_cover_art(context, id, pictures, note, side);
}

} // namespace folvyn::art
