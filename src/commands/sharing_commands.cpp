#include "app/args.hpp"
#include "app/state.hpp"
#include "base/error.hpp"
#include "base/unicode.hpp"
#include "json/json_text.hpp"
#include "bookzip/picked.hpp"
#include "commands/dispatcher.hpp"
#include "commands/groups.hpp"
#include "publishing/share_files.hpp"
#include "shell_core/clipboard.hpp"

#include <filesystem>

namespace folvyn::commands {

namespace {

// Writes a text the interface made (a skill, its reference files) to the
// location chosen in the save dialog and answers that location as a path.
std::string save_text_file(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    std::string target = app::string_arg(message, "target");
    std::string text = app::string_arg(message, "text");
    bookzip::check_save_location(target, state->app_data);
    std::string out;
    append_json_string(out, bookzip::save_file_to_location(target, text));
    return out;
}

// Puts a skill, and on request its reference files, on the clipboard as a
// file list, so that it can be pasted into a chat app as attachments.
std::string copy_file_to_clipboard(App& app, const CommandMessage& message)
{
    auto state = app::store_state(app, message);
    const std::string name = app::string_arg(message, "name");
    const std::string text = app::string_arg(message, "text");
    const bool include_references = app::optional_bool_arg(message, "includeReferences").value_or(false);
    auto clipboard = app.try_state<shell_core::Clipboard>();
    if (!clipboard)
        throw Error("the clipboard is not available");
    clipboard->set_files(
        publishing::write_skill_files(publishing::share_folder_parent(state->app_data), name, text, include_references));
    return "null";
}

// The desktop edition shares texts through the clipboard and saved files;
// these two answer so, without opening or sending anything.
void check_something_to_share(const CommandMessage& message)
{
    if (trim_white_space(app::string_arg(message, "text")).empty())
        throw Error("there was nothing to share");
}

std::string share_text_with_gemini(App&, const CommandMessage& message)
{
    check_something_to_share(message);
    return R"("none")";
}

std::string share_skill_with_chatgpt(App&, const CommandMessage& message)
{
    check_something_to_share(message);
    throw Error("sharing the skill with a chat app is available on Android");
}

} // namespace

void register_sharing_commands(Dispatcher& dispatcher)
{
    dispatcher.add("save_text_file", Kind::task, save_text_file);
    dispatcher.add("copy_file_to_clipboard", Kind::task, copy_file_to_clipboard);
    dispatcher.add("share_text_with_gemini", Kind::task, share_text_with_gemini);
    dispatcher.add("share_skill_with_chatgpt", Kind::task, share_skill_with_chatgpt);
}

} // namespace folvyn::commands
