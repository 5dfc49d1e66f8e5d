#include "app/args.hpp"
#include "app/state.hpp"
#include "json/record_text_writer.hpp"
#include "commands/dispatcher.hpp"
#include "commands/groups.hpp"
#include "commands/long_args.hpp"
#include "commands/long_command.hpp"
#include "coverdraw/guide.hpp"
#include "covercmd/cover_texts.hpp"
#include "covercmd/drawings.hpp"
#include "covercmd/geometry.hpp"
#include "covercmd/info.hpp"
#include "exports/cover.hpp"
#include "coverart/pictures.hpp"
#include "jobs/executor.hpp"
#include "json/record_value_writer.hpp"
#include "app/task_context.hpp"
#include "bookzip/picked.hpp"
#include "clipimage/clipimage.hpp"
#include "commands/replies.hpp"
#include "lettering/cover_text_json.hpp"
#include "model/lettering.hpp"
#include "bookplan/cover_texts.hpp"
#include "model/project_value_reader.hpp"
#include "prompts/cover_prompt.hpp"
#include "shell_core/clipboard.hpp"
#include "stamp/stamp.hpp"
#include "store/books.hpp"
#include "prompts/cover_prompt_texts.hpp"

namespace folvyn::commands {

namespace {

model::CoverSide side_arg(const CommandMessage& message)
{
    return app::record_arg(message, "slot", model::deserialize_cover_side_ref);
}

std::shared_ptr<shell_core::Clipboard> clipboard_of(App& app)
{
    auto clipboard = app.try_state<shell_core::Clipboard>();
    if (!clipboard)
        throw Error("the clipboard is not available");
    return clipboard;
}

std::string set_cover_image(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    std::string id = app::string_arg(message, "id");
    const model::CoverSide side = side_arg(message);
    std::optional<std::string> path = app::optional_string_arg(message, "path");
    return project_text(coverart::set_cover_image_blocking(
        state->projects, id, side, path, state->app_data / "imports", state->edit_lock));
}

std::string paste_cover_art(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    std::string id = app::string_arg(message, "id");
    const model::CoverSide side = side_arg(message);
    std::vector<std::uint8_t> png = clipimage::read_clipboard_picture_blocking(*clipboard_of(app));
    return project_text(
        coverart::store_cover_art(app::task_context(*state), id, {std::move(png)}, "pasted from the clipboard", side));
}

std::string copy_cover_image(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    std::string id = app::string_arg(message, "id");
    const model::CoverSide side = side_arg(message);
    coverart::copy_cover_image_blocking(state->projects, id, side, *clipboard_of(app));
    return "null";
}

std::string delete_cover_version(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    std::string id = app::string_arg(message, "id");
    std::string file = app::string_arg(message, "file");
    return project_text(coverart::delete_cover_version_blocking(state->projects, id, file, state->edit_lock));
}

std::string restore_cover_version(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    std::string id = app::string_arg(message, "id");
    const model::CoverSide side = side_arg(message);
    std::string file = app::string_arg(message, "file");
    return project_text(coverart::restore_cover_version_blocking(state->projects, id, side, file, state->edit_lock));
}

std::string geometry(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    std::string id = app::string_arg(message, "id");
    return covercmd::geometry_report_text(covercmd::geometry_blocking(state->projects, id));
}

std::string compose_cover_prompt(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    std::string id = app::string_arg(message, "id");
    const model::CoverSide side = side_arg(message);
    const bool guide = app::optional_bool_arg(message, "guide").value_or(false);
    const model::Project project = store::load_book(state->projects, id);
    prompts::ComposedPrompt prompt = prompts::build_cover_prompt(project, side == model::CoverSide::back, false);
    if (guide && coverdraw::cover_guide_marks_anything(project, side))
        prompt.text += "\n\n" + std::string(prompts::cover_texts::layout_guide_note);
    return to_json_compact(prompt);
}

std::string cover_info(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    std::string id = app::string_arg(message, "id");
    return to_json_compact(covercmd::cover_info_blocking(state->projects, id));
}

std::string cover_layout_guide(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    std::string id = app::string_arg(message, "id");
    const model::CoverSide side = side_arg(message);
    const bool copy = app::optional_bool_arg(message, "copy").value_or(false);
    std::shared_ptr<shell_core::Clipboard> clipboard;
    if (copy)
        clipboard = clipboard_of(app);
    return to_json_compact(covercmd::cover_layout_guide_blocking(state->projects, id, side, clipboard.get()));
}

std::string cover_versions(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    std::string id = app::string_arg(message, "id");
    return to_json_compact(covercmd::cover_versions(state->projects, id));
}

std::string export_status(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    std::string id = app::string_arg(message, "id");
    return to_json_compact(covercmd::export_status(state->projects, id));
}

// Stops the cover drawings running now; the book assistant keeps going.
std::string stop_cover_generation(App& app, const CommandMessage& message)
{
    app::store_state(app, message);
    covercmd::cover_drawings(app).stop_all();
    return "null";
}

std::string cover_fonts(App&, const CommandMessage&) { return to_json_compact(covercmd::cover_font_rows()); }

std::string cover_text_preset(App&, const CommandMessage& message)
{
    const model::TextRole role = app::record_arg(message, "role", model::cover_text_role_from_value);
    const model::TextSlot slot = app::record_arg(message, "slot", model::cover_slot_from_value);
    const std::vector<model::CoverText> existing = app::record_arg(message, "existing", model::cover_texts_from_value);
    return lettering::cover_text_json(bookplan::default_cover_text(role, slot, existing));
}

std::string cover_text_defaults(App&, const CommandMessage& message)
{
    const model::CoverSpec cover = app::record_arg(message, "cover", model::cover_spec_from_value);
    std::string out;
    stamp::serialize_cover_texts(model::lettering_cover_texts(cover.lettering), out);
    return out;
}

exports::ExportResult export_cover(const LongRun& run, const ExportArgs& args)
{
    bookzip::check_save_location(args.out_path.value_or(""), run.context.app_data);
    exports::ExportResult result =
        exports::export_cover_blocking(run.context.projects, run.context.edit_lock, args.id, args.out_path);
    covercmd::add_preflight_warnings(run.context.projects, args.id, covercmd::PreflightPart::cover, result.warnings);
    return result;
}

// Answers the written file's path.
std::string export_cover_png(const LongRun& run, const ExportArgs& args)
{
    bookzip::check_save_location(args.out_path.value_or(""), run.context.app_data);
    return exports::export_cover_png_blocking(run.context.projects, args.id, args.out_path);
}

exports::EbookCoverResult export_ebook_cover(const LongRun& run, const ExportArgs& args)
{
    bookzip::check_save_location(args.out_path.value_or(""), run.context.app_data);
    return exports::export_ebook_cover_blocking(run.context.projects, args.id, args.out_path);
}

} // namespace

void register_cover_commands(Dispatcher& dispatcher)
{
    dispatcher.add("geometry", Kind::task, geometry);
    dispatcher.add("set_cover_image", Kind::task, set_cover_image);
    dispatcher.add("paste_cover_art", Kind::task, paste_cover_art);
    dispatcher.add("copy_cover_image", Kind::task, copy_cover_image);
    dispatcher.add("delete_cover_version", Kind::task, delete_cover_version);
    dispatcher.add("restore_cover_version", Kind::task, restore_cover_version);
    dispatcher.add("compose_cover_prompt", Kind::synchronous, compose_cover_prompt);
    dispatcher.add("cover_info", Kind::task, cover_info);
    dispatcher.add("cover_layout_guide", Kind::task, cover_layout_guide);
    dispatcher.add("cover_versions", Kind::synchronous, cover_versions);
    dispatcher.add("export_status", Kind::synchronous, export_status);
    dispatcher.add("stop_cover_generation", Kind::synchronous, stop_cover_generation);
    dispatcher.add("cover_fonts", Kind::synchronous, cover_fonts);
    dispatcher.add("cover_text_preset", Kind::synchronous, cover_text_preset);
    dispatcher.add("cover_text_defaults", Kind::synchronous, cover_text_defaults);
    add_long_command(dispatcher, "export_cover", export_cover);
    add_long_command(dispatcher, "export_cover_png", export_cover_png);
    add_long_command(dispatcher, "export_ebook_cover", export_ebook_cover);
}

} // namespace folvyn::commands
