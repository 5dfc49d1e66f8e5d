#include "app/args.hpp"
#include "app/state.hpp"
#include "json/json_text.hpp"
#include "bookzip/picked.hpp"
#include "commands/dispatcher.hpp"
#include "commands/groups.hpp"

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

} // namespace

void register_sharing_commands(Dispatcher& dispatcher)
{
    dispatcher.add("save_text_file", Kind::task, save_text_file);
}

} // namespace folvyn::commands
