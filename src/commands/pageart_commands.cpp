#include "app/args.hpp"
#include "commands/replies.hpp"
#include "app/state.hpp"
#include "app/task_context.hpp"
#include "bookzip/picked.hpp"
#include "clipimage/clipimage.hpp"
#include "commands/dispatcher.hpp"
#include "commands/groups.hpp"
#include "imgops/decode.hpp"
#include "json/record_text_writer.hpp"
#include "commands/long_args.hpp"
#include "commands/long_command.hpp"
#include "mono/mono.hpp"
#include "json/json_parse.hpp"
#include "jobs/executor.hpp"
#include "model/value_writer.hpp"
#include "model/writers.hpp"
#include "base/unicode.hpp"
#include "pageart/assets.hpp"
#include "pageart/fields.hpp"
#include "pageart/pageart.hpp"
#include "shell_core/clipboard.hpp"
#include "shell_core/file_editor.hpp"
#include "shell_core/path_scope.hpp"

namespace folvyn::commands {

namespace {

// True when the bytes decode as a picture.
bool readable_picture(std::span<const std::uint8_t> bytes)
{
    try {
        imgops::decode_image_limited(bytes, imgops::Color{});
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::shared_ptr<shell_core::Clipboard> clipboard_of(App& app)
{
    auto clipboard = app.try_state<shell_core::Clipboard>();
    if (!clipboard)
        throw Error("the clipboard is not available");
    return clipboard;
}

std::string clipboard_text(App& app, const CommandMessage&)
{
    const std::optional<std::string> text = clipboard_of(app)->text();
    if (!text || text->empty())
        throw Error("The clipboard has no text \u2014 copy ChatGPT's answer first");
    return json_compact(Json(to_valid_utf8(*text)));
}

std::string paste_page_art(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    const std::string id = app::string_arg(message, "id");
    const std::string page_id = app::string_arg(message, "pageId");
    const std::vector<std::uint8_t> png = clipimage::read_clipboard_picture_blocking(*clipboard_of(app));
    return project_text(
        pageart::store_page_art(app::task_context(*state), id, page_id, png, "pasted from the clipboard"));
}

std::string replace_page_art(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    const std::string id = app::string_arg(message, "id");
    const std::string page_id = app::string_arg(message, "pageId");
    const std::string path = app::string_arg(message, "path");
    const bookzip::PickedBytes picked = bookzip::read_picked_file_bytes(path, state->app_data / "imports");
    if (!readable_picture(picked.bytes))
        throw Error(
            picked.name + " is not an image this app can read \u2014 PNG, JPEG, WebP, BMP and TIFF are supported");
    return project_text(
        pageart::store_page_art(app::task_context(*state), id, page_id, picked.bytes, "replaced by hand"));
}

// The book and the trace's summary, as the pair [book, summary].
PairReply<model::Project, mono::MonoSummary> process_monochrome_page(const LongRun& run, const PageArgs& args)
{
    auto [book, summary] =
        pageart::process_monochrome_page(run.context.projects, *run.context.edit_lock, args.id, args.page_id);
    return {std::move(book), summary};
}

std::string page_preview(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    const std::string id = app::string_arg(message, "id");
    const std::string page_id = app::string_arg(message, "pageId");
    const std::uint32_t size = app::u32_arg(message, "size");
    const bool raw = app::bool_arg(message, "raw");
    return json_compact(Json(pageart::page_preview(state->projects, id, page_id, size, raw)));
}

std::string mono_preview(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    const std::string id = app::string_arg(message, "id");
    const std::string page_id = app::string_arg(message, "pageId");
    const std::uint32_t size = app::u32_arg(message, "size");
    auto [url, summary] = pageart::mono_preview(state->projects, id, page_id, size);
    return to_json_compact(PairReply{std::move(url), summary});
}

std::string ensure_page_metrics(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    const std::string id = app::string_arg(message, "id");
    const bool force = app::bool_arg(message, "force");
    auto progress = [&app](std::uint32_t done, std::uint32_t total, const std::string& label) {
        Json payload = Json::object();
        payload["done"] = done;
        payload["total"] = total;
        payload["label"] = label;
        try {
            app.emit("metrics-progress", json_compact(payload));
        } catch (const std::exception&) {
            // A lost progress event does not stop the pass.
        }
    };
    return project_text(pageart::ensure_page_metrics(state->projects, *state->edit_lock, id, force, progress));
}

std::string refresh_page_art(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    const std::string id = app::string_arg(message, "id");
    const std::string page_id = app::string_arg(message, "pageId");
    // A trace that fails again is told to the window, as the assistant's notes are.
    auto note = [&app](std::string_view text) { app.emit("book-agent-note", json_compact(Json(std::string(text)))); };
    return project_text(pageart::refresh_page_art(state->projects, *state->edit_lock, id, page_id, note));
}

std::string copy_page_image(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    const std::string id = app::string_arg(message, "id");
    const std::string page_id = app::string_arg(message, "pageId");
    const bool original = app::bool_arg(message, "original");
    pageart::copy_page_image(state->projects, id, page_id, original, *clipboard_of(app));
    return "null";
}

std::string page_art_path(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    const std::string id = app::string_arg(message, "id");
    const std::string page_id = app::string_arg(message, "pageId");
    return json_compact(Json(to_valid_utf8(pageart::page_art_path(state->projects, id, page_id).string())));
}

std::string page_art_stamp(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    const std::string id = app::string_arg(message, "id");
    const std::string page_id = app::string_arg(message, "pageId");
    return json_compact(Json(pageart::page_art_stamp(state->projects, id, page_id)));
}

std::string open_in_editor(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    const std::string path = app::string_arg(message, "path");
    // Compared component by component after "..", "." and links are
    // resolved, so neither a sibling folder with a longer name nor a path
    // that climbs back out of the projects folder passes.
    const std::optional<std::filesystem::path> inside =
        shell_core::path_in_scope(path, {{state->projects, true}, {state->projects, false}});
    if (!inside)
        throw Error("only this app's own files can be opened for editing");
    auto editor = app.try_state<shell_core::FileEditor>();
    if (!editor)
        throw Error("no program to edit files with is available");
    editor->open_for_editing(*inside);
    return "null";
}

std::string page_assets(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    const std::string id = app::string_arg(message, "id");
    std::vector<pageart::PageAssetEntry> entries = pageart::page_assets(state->projects, id);
    for (pageart::PageAssetEntry& entry : entries) {
        if (entry.art_path)
            entry.art_path = to_valid_utf8(*entry.art_path);
        if (entry.mono_path)
            entry.mono_path = to_valid_utf8(*entry.mono_path);
        for (std::string& path : entry.candidate_paths)
            path = to_valid_utf8(path);
    }
    return to_json_compact(entries);
}

} // namespace

void register_pageart_commands(Dispatcher& dispatcher)
{
    dispatcher.add("clipboard_text", Kind::task, clipboard_text);
    dispatcher.add("paste_page_art", Kind::task, paste_page_art);
    dispatcher.add("replace_page_art", Kind::task, replace_page_art);
    add_long_command(dispatcher, "process_monochrome_page", process_monochrome_page);
    dispatcher.add("page_preview", Kind::task, page_preview);
    dispatcher.add("mono_preview", Kind::task, mono_preview);
    dispatcher.add("ensure_page_metrics", Kind::task, ensure_page_metrics);
    dispatcher.add("refresh_page_art", Kind::task, refresh_page_art);
    dispatcher.add("copy_page_image", Kind::task, copy_page_image);
    dispatcher.add("page_art_path", Kind::synchronous, page_art_path);
    dispatcher.add("page_art_stamp", Kind::synchronous, page_art_stamp);
    dispatcher.add("page_assets", Kind::synchronous, page_assets);
    dispatcher.add("open_in_editor", Kind::synchronous, open_in_editor);
}

} // namespace folvyn::commands
