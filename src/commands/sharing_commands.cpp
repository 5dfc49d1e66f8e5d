#include "app/args.hpp"
#include "app/state.hpp"
#include "art/art.hpp"
#include "base/error.hpp"
#include "base/unicode.hpp"
#include "chatapp/driver.hpp"
#include "chrome/window.hpp"
#include "json/json_text.hpp"
#include "bookzip/picked.hpp"
#include "commands/dispatcher.hpp"
#include "commands/groups.hpp"
#include "publishing/share_files.hpp"
#include "settings/browser_launch.hpp"
#include "settings/settings.hpp"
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
    const std::string name = app::string_arg(message, "name");
    const std::string text = app::string_arg(message, "text");
    const bool include_references = app::optional_bool_arg(message, "includeReferences").value_or(false);
    auto clipboard = app.try_state<shell_core::Clipboard>();
    if (!clipboard)
        throw Error("the clipboard is not available");
    clipboard->set_files(
        publishing::write_skill_files(std::filesystem::temp_directory_path(), name, text, include_references));
    return "null";
}

// Gemini has no kind of its own among the chat apps: its page is driven with
// the generic selectors and whatever has been learned for its host. For
// ChatGPT a configured ChatGPT address (a project's, say) is honoured.
art::ChatAddress share_target(std::string_view name, const settings::AppSettings& settings)
{
    if (name == "gemini")
        return {settings::ChatApp::custom, "https://gemini.google.com/app"};
    if (name != "chatgpt")
        throw Error("texts are shared with ChatGPT or Gemini, not \"" + std::string(name) + "\"");
    art::ChatAddress chosen = art::chat_app_address(settings);
    if (chosen.app != settings::ChatApp::chat_gpt)
        chosen = {settings::ChatApp::chat_gpt, std::string(art::chatgpt_start_address)};
    return chosen;
}

std::string text_to_share(const CommandMessage& message)
{
    std::string text = app::string_arg(message, "text");
    if (trim_white_space(text).empty())
        throw Error("there was nothing to share");
    return text;
}

// Types the text into the chat app's message box in the first profile's
// browser, leaves it there unsent for the user to read and send, and brings
// the window forward; answers the app it went to.
std::string share_through_chat(App& app, const CommandMessage& message, std::string_view target, std::string text)
{
    auto state = app::store_state(app, message);
    art::ChatRequest request;
    try {
        request.settings = settings::read_settings(state->app_data);
    } catch (const std::exception& e) {
        throw Error(e.what());
    }
    const art::ChatAddress where = share_target(target, request.settings);
    request.address = where.address;
    request.app = where.app;
    request.prompt = std::move(text);
    request.app_data = state->app_data;
    request.projects = state->projects;
    request.launch = settings::browser_launch_config(request.settings, state->app_data, 0);
    chatapp::type_into_chat_app(request);
    chrome::set_browser_window_state(request.launch, settings::BrowserWindowMode::normal);
    std::string out;
    append_json_string(out, target);
    return out;
}

std::string share_text_with_gemini(App& app, const CommandMessage& message)
{
    return share_through_chat(app, message, "gemini", text_to_share(message));
}

// The skill goes in as the message. Its reference files cannot be typed, and
// a chat is given only pictures as attachments, so they are refused here.
std::string share_skill_with_chatgpt(App& app, const CommandMessage& message)
{
    std::string text = text_to_share(message);
    const std::string target = app::optional_string_arg(message, "app").value_or("chatgpt");
    (void)app::optional_string_arg(message, "name"); // no file is written; read only to refuse a malformed one
    if (app::optional_bool_arg(message, "includeReferences").value_or(false))
        throw Error("the category and schema references travel only as files \u2014 copy the skill to the clipboard "
                    "to attach them");
    return share_through_chat(app, message, target, std::move(text));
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
