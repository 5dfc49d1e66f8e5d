/*
 * Connects the interface's cover calls to the code that does the work: panel pictures and their
 * versions, the picture prompt, the layout guide, cover texts and fonts, and the exports. A call's
 * arguments arrive as a small record described by its RecordInfo; the handler passes them on with
 * the store's paths and, where a book is edited, its edit lock, and returns the reply. Handlers
 * keep nothing between calls, so what lasts is in the store or on the clipboard. The exports run
 * as long commands and take their paths and lock from the run's context instead of a store call.
 */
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
#include "commands/typed_command.hpp"
#include "lettering/cover_text_json.hpp"
#include "model/lettering.hpp"
#include "bookplan/cover_texts.hpp"
#include "model/fields.hpp"
#include "prompts/cover_prompt.hpp"
#include "shell_core/clipboard.hpp"
#include "store/books.hpp"
#include "prompts/cover_prompt_texts.hpp"

#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace folvyn::commands {

namespace {

// A panel's picture: the file to place, or none to clear it.
struct CoverImageArgs {
    std::string id;
    model::CoverSide slot = model::CoverSide::front;
    std::optional<std::string> path;
};

// Carries no panel: for a deletion the book and the file name are enough.
struct CoverFileArgs {
    std::string id;
    std::string file;
};

// Here the panel is needed besides the file, because it says where the restored version is to be
// placed.
struct CoverVersionArgs {
    std::string id;
    model::CoverSide slot = model::CoverSide::front;
    std::string file;
};

struct CoverPromptArgs {
    std::string id;
    model::CoverSide slot = model::CoverSide::front;
    std::optional<bool> guide; // false when absent
};

struct CoverGuideArgs {
    std::string id;
    model::CoverSide slot = model::CoverSide::front;
    std::optional<bool> copy; // false when absent
};

struct CoverTextPresetArgs {
    model::TextRole role{};
    model::TextSlot slot{};
    // The texts the cover already has, as the interface holds them; they are handed to
    // default_cover_text along with the role and slot.
    std::vector<model::CoverText> existing;
};

struct CoverArgs {
    // The whole cover travels with the call, so its text defaults can be worked out without
    // loading a book, also for changes not yet saved.
    model::CoverSpec cover;
};

struct FaceLettersArgs {
    std::string text;
};

} // namespace

} // namespace folvyn::commands

namespace folvyn {

// The quoted names in these tables are the keys the interface sends. A member can be renamed
// freely, but a changed key has to change on both sides.
template <>
struct RecordInfo<commands::CoverImageArgs> {
    using R = commands::CoverImageArgs;
    static constexpr std::string_view name = "CoverImageArgs";
    static constexpr auto fields = std::tuple{field("id", &R::id), field("slot", &R::slot), field("path", &R::path)};
};

template <>
struct RecordInfo<commands::CoverFileArgs> {
    using R = commands::CoverFileArgs;
    static constexpr std::string_view name = "CoverFileArgs";
    static constexpr auto fields = std::tuple{field("id", &R::id), field("file", &R::file)};
};

template <>
struct RecordInfo<commands::CoverVersionArgs> {
    using R = commands::CoverVersionArgs;
    static constexpr std::string_view name = "CoverVersionArgs";
    static constexpr auto fields = std::tuple{field("id", &R::id), field("slot", &R::slot), field("file", &R::file)};
};

template <>
struct RecordInfo<commands::CoverPromptArgs> {
    using R = commands::CoverPromptArgs;
    static constexpr std::string_view name = "CoverPromptArgs";
    static constexpr auto fields = std::tuple{field("id", &R::id), field("slot", &R::slot), field("guide", &R::guide)};
};

template <>
struct RecordInfo<commands::CoverGuideArgs> {
    using R = commands::CoverGuideArgs;
    static constexpr std::string_view name = "CoverGuideArgs";
    static constexpr auto fields = std::tuple{field("id", &R::id), field("slot", &R::slot), field("copy", &R::copy)};
};

template <>
struct RecordInfo<commands::CoverTextPresetArgs> {
    using R = commands::CoverTextPresetArgs;
    static constexpr std::string_view name = "CoverTextPresetArgs";
    static constexpr auto fields = std::tuple{
        field("role", &R::role),
        field("slot", &R::slot),
        field("existing", &R::existing),
    };
};

template <>
struct RecordInfo<commands::FaceLettersArgs> {
    using R = commands::FaceLettersArgs;
    static constexpr std::string_view name = "FaceLettersArgs";
    static constexpr auto fields = std::tuple{field("text", &R::text)};
};

template <>
struct RecordInfo<commands::CoverArgs> {
    using R = commands::CoverArgs;
    static constexpr std::string_view name = "CoverArgs";
    static constexpr auto fields = std::tuple{field("cover", &R::cover)};
};

} // namespace folvyn

namespace folvyn::commands {

namespace {

// Gives shared ownership, so the clipboard stays alive while a caller holds the result. Callers
// that write *clipboard_of(...) inside a call's arguments are covered too: the temporary lives
// until that whole statement ends.
std::shared_ptr<shell_core::Clipboard> clipboard_of(App& app)
{
    auto clipboard = app.try_state<shell_core::Clipboard>();
    // Without a registered clipboard the command fails with this text as its answer, instead of
    // dereferencing null.
    if (!clipboard)
        throw Error("the clipboard is not available");
    return clipboard;
}

model::Project set_cover_image(const StoreCall& call, const CoverImageArgs& args)
{
    return coverart::set_cover_image_blocking(
        call.store->projects, args.id, args.slot, args.path, call.store->app_data / "imports", call.store->edit_lock);
}

model::Project paste_cover_art(const StoreCall& call, const CoverPanelArgs& args)
{
    // The picture is read completely before anything is stored, so a failed read leaves the book
    // as it was.
    std::vector<std::uint8_t> png = clipimage::read_clipboard_picture_blocking(*clipboard_of(call.app));
    return coverart::store_cover_art(
        app::task_context(*call.store), args.id, {std::move(png)}, "pasted from the clipboard", args.slot);
}

void copy_cover_image(const StoreCall& call, const CoverPanelArgs& args)
{
    coverart::copy_cover_image_blocking(call.store->projects, args.id, args.slot, *clipboard_of(call.app));
}

model::Project delete_cover_version(const StoreCall& call, const CoverFileArgs& args)
{
    return coverart::delete_cover_version_blocking(call.store->projects, args.id, args.file, call.store->edit_lock);
}

model::Project restore_cover_version(const StoreCall& call, const CoverVersionArgs& args)
{
    return coverart::restore_cover_version_blocking(
        call.store->projects, args.id, args.slot, args.file, call.store->edit_lock);
}

JsonText<covercmd::GeometryReport> geometry(const StoreCall& call, const BookArgs& args)
{
    // The report arrives as finished JSON text, and the template argument of JsonText names the
    // record that the text represents. The edit lock is handed over here as well, as in the
    // commands that change a book.
    return {covercmd::geometry_report_text(
        covercmd::geometry_blocking(call.store->projects, *call.store->edit_lock, args.id))};
}

prompts::ComposedPrompt compose_cover_prompt(const StoreCall& call, const CoverPromptArgs& args)
{
    const model::Project project = store::load_book(call.store->projects, args.id);
    // Only CoverSide::back selects the back cover's prompt; any other side gets the front's.
    prompts::ComposedPrompt prompt = prompts::build_cover_prompt(project, args.slot == model::CoverSide::back, false);
    // The note is added only when the guide was asked for and would show something on this panel.
    // With guide absent the second test is not even run; with guide true but nothing to mark, the
    // prompt stays without the note, so it never speaks of an empty guide.
    if (args.guide.value_or(false) && coverdraw::cover_guide_marks_anything(project, args.slot))
        prompt.text += "\n\n" + std::string(prompts::cover_texts::layout_guide_note);
    return prompt;
}

covercmd::CoverInfo cover_info(const StoreCall& call, const BookArgs& args)
{
    return covercmd::cover_info_blocking(call.store->projects, args.id);
}

std::optional<std::string> cover_layout_guide(const StoreCall& call, const CoverGuideArgs& args)
{
    std::shared_ptr<shell_core::Clipboard> clipboard;
    // The clipboard is looked up only for a copy, so a missing clipboard cannot fail a call that
    // just wants the guide. Otherwise a null pointer is passed on. The local shared pointer keeps
    // the clipboard alive while the raw one is in use.
    if (args.copy.value_or(false))
        clipboard = clipboard_of(call.app);
    return covercmd::cover_layout_guide_blocking(call.store->projects, args.id, args.slot, clipboard.get());
}

std::vector<covercmd::CoverVersionRow> cover_versions(const StoreCall& call, const BookArgs& args)
{
    // The namespace has to be spelled out: the bare name would find this handler itself. The same
    // goes for the other handlers named like the function they call.
    return covercmd::cover_versions(call.store->projects, args.id);
}

// The interior PDF's row, then the cover PDF's.
PairReply<covercmd::ExportStatus, covercmd::ExportStatus> export_status(const StoreCall& call, const BookArgs& args)
{
    std::vector<covercmd::ExportStatus> rows = covercmd::export_status(call.store->projects, args.id);
    // Relies on covercmd::export_status returning at least two rows in this order, as indexing
    // does not check. A change to its rows has to be matched here.
    return {std::move(rows[0]), std::move(rows[1])};
}

// Stops the cover drawings running now; the book assistant keeps going.
void stop_cover_generation(const StoreCall& call, const NoArgs&) { covercmd::cover_drawings(call.app).stop_all(); }

std::vector<covercmd::CoverFontRow> cover_fonts(const Call&, const NoArgs&) { return covercmd::cover_font_rows(); }

std::vector<covercmd::FaceLetters> cover_fonts_lacking_letters(const Call&, const FaceLettersArgs& args)
{
    return covercmd::faces_lacking_letters(args.text);
}

// The layer's own form: every member written, a size as {"mode":...}.
JsonText<model::CoverText> cover_text_preset(const Call&, const CoverTextPresetArgs& args)
{
    // The new text is only returned; nothing is saved here, so it becomes part of a book only if
    // the interface saves it.
    return {lettering::cover_text_json(bookplan::default_cover_text(args.role, args.slot, args.existing))};
}

std::vector<model::CoverText> cover_text_defaults(const Call&, const CoverArgs& args)
{
    return model::lettering_cover_texts(args.cover.lettering);
}

exports::ExportResult export_cover(const LongRun& run, const ExportArgs& args)
{
    // The location is checked before any export work, so a refused path ends the command with
    // nothing exported. The export itself receives the optional path unchanged and can still tell
    // that none was given.
    bookzip::check_save_location(args.out_path.value_or(""), run.context.app_data);
    exports::ExportResult result =
        exports::export_cover_blocking(run.context.projects, run.context.edit_lock, args.id, args.out_path);
    // Runs after the export and fills the lists of the same result in place, so the warnings
    // travel in the one reply. PreflightPart::cover asks for the cover's part; the two picture
    // exports below add no such warnings.
    covercmd::add_preflight_warnings(run.context.projects, *run.context.edit_lock, args.id,
        covercmd::PreflightPart::cover, result.warnings, result.preflight);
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
    // Like the PNG export and unlike export_cover, this is given no edit lock.
    return exports::export_ebook_cover_blocking(run.context.projects, args.id, args.out_path);
}

} // namespace

void register_cover_commands(Dispatcher& dispatcher)
{
    // The names are what the interface calls and must be unique in the dispatcher, where a second
    // entry under a taken name would not replace the first. Picture, clipboard and geometry work
    // is registered as tasks, so that it does not hold up the synchronous commands, which run one
    // at a time.
    add_command(dispatcher, "geometry", Kind::task, geometry);
    add_command(dispatcher, "set_cover_image", Kind::task, set_cover_image);
    add_command(dispatcher, "paste_cover_art", Kind::task, paste_cover_art);
    add_command(dispatcher, "copy_cover_image", Kind::task, copy_cover_image);
    add_command(dispatcher, "delete_cover_version", Kind::task, delete_cover_version);
    add_command(dispatcher, "restore_cover_version", Kind::task, restore_cover_version);
    add_command(dispatcher, "compose_cover_prompt", Kind::synchronous, compose_cover_prompt);
    add_command(dispatcher, "cover_info", Kind::task, cover_info);
    add_command(dispatcher, "cover_layout_guide", Kind::task, cover_layout_guide);
    add_command(dispatcher, "cover_versions", Kind::synchronous, cover_versions);
    add_command(dispatcher, "export_status", Kind::synchronous, export_status);
    // Being synchronous, the stop needs no new thread of its own to be started.
    add_command(dispatcher, "stop_cover_generation", Kind::synchronous, stop_cover_generation);
    add_command(dispatcher, "cover_fonts", Kind::synchronous, cover_fonts);
    add_command(dispatcher, "cover_fonts_lacking_letters", Kind::task, cover_fonts_lacking_letters);
    add_command(dispatcher, "cover_text_preset", Kind::synchronous, cover_text_preset);
    add_command(dispatcher, "cover_text_defaults", Kind::synchronous, cover_text_defaults);
    // Registering through add_long_command also gives the dispatcher a job body for each export,
    // from which the job workers can run it.
    add_long_command(dispatcher, "export_cover", export_cover);
    add_long_command(dispatcher, "export_cover_png", export_cover_png);
    add_long_command(dispatcher, "export_ebook_cover", export_ebook_cover);
}

} // namespace folvyn::commands
