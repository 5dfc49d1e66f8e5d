#include "app/state.hpp"
#include "base/error.hpp"
#include "base/unicode.hpp"
#include "bookzip/picked.hpp"
#include "commands/dispatcher.hpp"
#include "commands/groups.hpp"
#include "commands/typed_command.hpp"
#include "publishing/share_files.hpp"
#include "shell_core/clipboard.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <tuple>

namespace folvyn::commands {

namespace {

struct SaveTextArgs {
    std::string target;
    std::string text;
};

struct ClipboardFileArgs {
    std::string name;
    std::string text;
    std::optional<bool> include_references; // false when absent
};

struct ShareTextArgs {
    std::string text;
};

// What sharing a skill takes; on this platform only the text is looked at.
struct ShareSkillArgs {
    std::string text;
    std::optional<std::string> app;
    std::optional<std::string> name; // the file's name
    std::optional<bool> include_references;
};

} // namespace

} // namespace folvyn::commands

namespace folvyn {

template <>
struct RecordInfo<commands::SaveTextArgs> {
    using R = commands::SaveTextArgs;
    static constexpr std::string_view name = "SaveTextArgs";
    static constexpr auto fields = std::tuple{field("target", &R::target), field("text", &R::text)};
};

template <>
struct RecordInfo<commands::ClipboardFileArgs> {
    using R = commands::ClipboardFileArgs;
    static constexpr std::string_view name = "ClipboardFileArgs";
    static constexpr auto fields = std::tuple{
        field("name", &R::name),
        field("text", &R::text),
        field("includeReferences", &R::include_references),
    };
};

template <>
struct RecordInfo<commands::ShareTextArgs> {
    using R = commands::ShareTextArgs;
    static constexpr std::string_view name = "ShareTextArgs";
    static constexpr auto fields = std::tuple{field("text", &R::text)};
};

template <>
struct RecordInfo<commands::ShareSkillArgs> {
    using R = commands::ShareSkillArgs;
    static constexpr std::string_view name = "ShareSkillArgs";
    static constexpr auto fields = std::tuple{field("text", &R::text), field("app", &R::app), field("name", &R::name),
        field("includeReferences", &R::include_references)};
};

} // namespace folvyn

namespace folvyn::commands {

namespace {

// Writes a text the interface made (a skill, its reference files) to the
// location chosen in the save dialog and answers that location as a path.
std::string save_text_file(const StoreCall& call, const SaveTextArgs& args)
{
    bookzip::check_save_location(args.target, call.store->app_data);
    return bookzip::save_file_to_location(args.target, args.text);
}

// Puts a skill, and on request its reference files, on the clipboard as a
// file list, so that it can be pasted into a chat app as attachments.
void copy_file_to_clipboard(const StoreCall& call, const ClipboardFileArgs& args)
{
    auto clipboard = call.app.try_state<shell_core::Clipboard>();
    if (!clipboard)
        throw Error("the clipboard is not available");
    clipboard->set_files(publishing::write_skill_files(publishing::share_folder_parent(call.store->app_data), args.name,
        args.text, args.include_references.value_or(false)));
}

// The desktop edition shares texts through the clipboard and saved files;
// these two answer so, without opening or sending anything.
void check_something_to_share(std::string_view text)
{
    if (trim_white_space(text).empty())
        throw Error("there was nothing to share");
}

std::string share_text_with_gemini(const Call&, const ShareTextArgs& args)
{
    check_something_to_share(args.text);
    return "none";
}

std::string share_skill_with_chatgpt(const Call&, const ShareSkillArgs& args)
{
    check_something_to_share(args.text);
    throw Error("sharing the skill with a chat app is available on Android");
}

} // namespace

void register_sharing_commands(Dispatcher& dispatcher)
{
    add_command(dispatcher, "save_text_file", Kind::task, save_text_file);
    add_command(dispatcher, "copy_file_to_clipboard", Kind::task, copy_file_to_clipboard);
    add_command(dispatcher, "share_text_with_gemini", Kind::task, share_text_with_gemini);
    add_command(dispatcher, "share_skill_with_chatgpt", Kind::task, share_skill_with_chatgpt);
}

} // namespace folvyn::commands
