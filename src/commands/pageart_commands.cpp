/*
 * Registers the window's commands for page pictures: pasting or replacing art, monochrome
 * versions, previews, measurements, copying, and opening files for editing. A command's arguments
 * are a plain struct, and its RecordInfo ties the member names in the message to the struct's
 * fields. The handler gets the filled struct with a Call, StoreCall or LongRun and hands the real
 * work to pageart, bookzip or shell_core. Handlers that change a book return a model::Project, so
 * the window gets the new document from the same call. Refusals leave as exceptions whose text is
 * written for the user.
 */
#include "commands/replies.hpp"
#include "app/events.hpp"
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
#include "commands/typed_command.hpp"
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

struct PagePathArgs {
    std::string id;
    std::string page_id;
    std::string path;
};

struct PagePreviewArgs {
    std::string id;
    std::string page_id;
    std::uint32_t size = 0;
    bool raw = false;
};

struct MonoPreviewArgs {
    std::string id;
    std::string page_id;
    std::uint32_t size = 0;
};

struct PageMetricsArgs {
    std::string id;
    bool force = false;
};

struct CopyPageImageArgs {
    std::string id;
    std::string page_id;
    bool original = false;
};

} // namespace

} // namespace folvyn::commands

namespace folvyn {

// The strings are the member names in the message and the pointers say which field each one fills:
// "pageId" goes to page_id. The specializations stand in folvyn, where the template lives, so the
// commands namespace is closed above and opened again below.
template <>
struct RecordInfo<commands::PagePathArgs> {
    using R = commands::PagePathArgs;
    static constexpr std::string_view name = "PagePathArgs";
    static constexpr auto fields =
        std::tuple{field("id", &R::id), field("pageId", &R::page_id), field("path", &R::path)};
};

template <>
struct RecordInfo<commands::PagePreviewArgs> {
    using R = commands::PagePreviewArgs;
    static constexpr std::string_view name = "PagePreviewArgs";
    static constexpr auto fields = std::tuple{
        field("id", &R::id),
        field("pageId", &R::page_id),
        field("size", &R::size),
        field("raw", &R::raw),
    };
};

template <>
struct RecordInfo<commands::MonoPreviewArgs> {
    using R = commands::MonoPreviewArgs;
    static constexpr std::string_view name = "MonoPreviewArgs";
    static constexpr auto fields =
        std::tuple{field("id", &R::id), field("pageId", &R::page_id), field("size", &R::size)};
};

template <>
struct RecordInfo<commands::PageMetricsArgs> {
    using R = commands::PageMetricsArgs;
    static constexpr std::string_view name = "PageMetricsArgs";
    static constexpr auto fields = std::tuple{field("id", &R::id), field("force", &R::force)};
};

template <>
struct RecordInfo<commands::CopyPageImageArgs> {
    using R = commands::CopyPageImageArgs;
    static constexpr std::string_view name = "CopyPageImageArgs";
    static constexpr auto fields = std::tuple{
        field("id", &R::id),
        field("pageId", &R::page_id),
        field("original", &R::original),
    };
};

} // namespace folvyn

namespace folvyn::commands {

namespace {

// True when the bytes decode as a picture.
bool readable_picture(std::span<const std::uint8_t> bytes)
{
    try {
        // The decoded picture is dropped: only whether decoding throws counts here. The colour is
        // a default one because nobody looks at the pixels.
        imgops::decode_image_limited(bytes, imgops::Color{});
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Throws where no clipboard is registered, so callers may dereference the result at once. The
// shared pointer keeps the clipboard alive while it is in use.
std::shared_ptr<shell_core::Clipboard> clipboard_of(App& app)
{
    auto clipboard = app.try_state<shell_core::Clipboard>();
    if (!clipboard)
        throw Error("the clipboard is not available");
    return clipboard;
}

std::string clipboard_text(const Call& call, const NoArgs&)
{
    const std::optional<std::string> text = clipboard_of(call.app)->text();
    // A clipboard without text and one with an empty text get the same message, since neither
    // holds an answer to paste.
    if (!text || text->empty())
        throw Error("The clipboard has no text \u2014 copy ChatGPT's answer first");
    return to_valid_utf8(*text);
}

model::Project paste_page_art(const StoreCall& call, const PageArgs& args)
{
    // The temporary pointer from clipboard_of lives to the end of this statement, so the reference
    // stays good for the whole read. If reading throws, store_page_art is not reached and the page
    // keeps its art.
    const std::vector<std::uint8_t> png = clipimage::read_clipboard_picture_blocking(*clipboard_of(call.app));
    return pageart::store_page_art(
        app::task_context(*call.store), args.id, args.page_id, png, "pasted from the clipboard");
}

model::Project replace_page_art(const StoreCall& call, const PagePathArgs& args)
{
    // The file is read once, and the same bytes are checked and then stored, so a change on disk
    // between the two steps makes no difference.
    const bookzip::PickedBytes picked = bookzip::read_picked_file_bytes(args.path, call.store->app_data / "imports");
    // Checked before store_page_art, so a file that cannot be decoded leaves the page's present
    // art alone.
    if (!readable_picture(picked.bytes))
        throw Error(
            picked.name + " is not an image this app can read \u2014 PNG, JPEG, WebP, BMP and TIFF are supported");
    return pageart::store_page_art(
        app::task_context(*call.store), args.id, args.page_id, picked.bytes, "replaced by hand");
}

// The book and the trace's summary, as the pair [book, summary].
PairReply<model::Project, mono::MonoSummary> process_monochrome_page(const LongRun& run, const PageArgs& args)
{
    // "book" names a part of the returned pair, and such a name is not moved from by itself;
    // without the std::move below the whole document would be copied into the reply.
    auto [book, summary] =
        pageart::process_monochrome_page(run.context.projects, *run.context.edit_lock, args.id, args.page_id);
    return {std::move(book), summary};
}

std::string page_preview(const StoreCall& call, const PagePreviewArgs& args)
{
    return pageart::page_preview(call.store->projects, args.id, args.page_id, args.size, args.raw);
}

PairReply<std::string, mono::MonoSummary> mono_preview(const StoreCall& call, const MonoPreviewArgs& args)
{
    auto [url, summary] = pageart::mono_preview(call.store->projects, args.id, args.page_id, args.size);
    return {std::move(url), summary};
}

model::Project ensure_page_metrics(const StoreCall& call, const PageMetricsArgs& args)
{
    App& app = call.app;
    // The event's members run done, kind, label, total, while the callback gets the total second:
    // 3 of 10 becomes {3, {}, label, 10}. The kind stays empty because this pass has an event name
    // of its own.
    auto progress = [&app](std::uint32_t done, std::uint32_t total, const std::string& label) {
        try {
            app::emit(app, app::events::metrics_progress, app::ExportProgress{done, {}, label, total});
        } catch (const std::exception&) {
            // A lost progress event does not stop the pass.
        }
    };
    return pageart::ensure_page_metrics(call.store->projects, *call.store->edit_lock, args.id, args.force, progress);
}

model::Project refresh_page_art(const StoreCall& call, const PageArgs& args)
{
    // The reference is captured by the note callback below, which copies its text into a
    // std::string so that the event does not lean on the caller's view.
    App& app = call.app;
    // A trace that fails again is told to the window, as the assistant's notes are.
    auto note = [&app](std::string_view text) { app::emit(app, app::events::book_agent_note, std::string(text)); };
    return pageart::refresh_page_art(call.store->projects, *call.store->edit_lock, args.id, args.page_id, note);
}

void copy_page_image(const StoreCall& call, const CopyPageImageArgs& args)
{
    pageart::copy_page_image(call.store->projects, args.id, args.page_id, args.original, *clipboard_of(call.app));
}

std::string page_art_path(const StoreCall& call, const PageArgs& args)
{
    // A file name may hold bytes that are not valid UTF-8 on some systems, so the path is cleaned
    // before it goes into the reply.
    return to_valid_utf8(pageart::page_art_path(call.store->projects, args.id, args.page_id).string());
}

std::string page_art_stamp(const StoreCall& call, const PageArgs& args)
{
    return pageart::page_art_stamp(call.store->projects, args.id, args.page_id);
}

void open_in_editor(const StoreCall& call, const PathArgs& args)
{
    // Compared component by component after "..", "." and links are
    // resolved, so neither a sibling folder with a longer name nor a path
    // that climbs back out of the projects folder passes.
    const std::optional<std::filesystem::path> inside =
        shell_core::path_in_scope(args.path, {{call.store->projects, true}, {call.store->projects, false}});
    // The scope is tested before an editor is looked for, so a path outside the projects folder is
    // refused whether or not an editor exists.
    if (!inside)
        throw Error("only this app's own files can be opened for editing");
    auto editor = call.app.try_state<shell_core::FileEditor>();
    if (!editor)
        throw Error("no program to edit files with is available");
    // Opens the path the scope check gave back and not args.path, so the file opened is the one
    // that was checked.
    editor->open_for_editing(*inside);
}

std::vector<pageart::PageAssetEntry> page_assets(const StoreCall& call, const BookArgs& args)
{
    std::vector<pageart::PageAssetEntry> entries = pageart::page_assets(call.store->projects, args.id);
    // Taken by reference so that the cleaned paths land in the reply. An entry without art or a
    // monochrome version keeps its empty optional, and an empty candidate list is simply passed
    // over.
    for (pageart::PageAssetEntry& entry : entries) {
        if (entry.art_path)
            entry.art_path = to_valid_utf8(*entry.art_path);
        if (entry.mono_path)
            entry.mono_path = to_valid_utf8(*entry.mono_path);
        for (std::string& path : entry.candidate_paths)
            path = to_valid_utf8(path);
    }
    return entries;
}

} // namespace

// The first parameter of a handler decides how it is added: one that takes a LongRun goes through
// add_long_command, one that takes a Call or StoreCall through add_command. The quoted name is
// what the message asks for, so it has to change together with its callers.
void register_pageart_commands(Dispatcher& dispatcher)
{
    add_command(dispatcher, "clipboard_text", Kind::task, clipboard_text);
    add_command(dispatcher, "paste_page_art", Kind::task, paste_page_art);
    add_command(dispatcher, "replace_page_art", Kind::task, replace_page_art);
    add_long_command(dispatcher, "process_monochrome_page", process_monochrome_page);
    add_command(dispatcher, "page_preview", Kind::task, page_preview);
    add_command(dispatcher, "mono_preview", Kind::task, mono_preview);
    add_command(dispatcher, "ensure_page_metrics", Kind::task, ensure_page_metrics);
    add_command(dispatcher, "refresh_page_art", Kind::task, refresh_page_art);
    add_command(dispatcher, "copy_page_image", Kind::task, copy_page_image);
    add_command(dispatcher, "page_art_path", Kind::synchronous, page_art_path);
    add_command(dispatcher, "page_art_stamp", Kind::synchronous, page_art_stamp);
    add_command(dispatcher, "page_assets", Kind::synchronous, page_assets);
    add_command(dispatcher, "open_in_editor", Kind::synchronous, open_in_editor);
}

} // namespace folvyn::commands
