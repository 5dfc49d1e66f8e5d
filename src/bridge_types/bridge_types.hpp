#pragma once

// The interface's TypeScript types of every record that crosses the bridge
// (the book document and its parts, the geometry report, export results,
// the settings view, job rows...), with the record defaults and clamping
// ranges the interface uses: the text of "ui/src/api/generated/records.ts".

#include "commands/dispatcher.hpp"

#include <string>

namespace folvyn::bridge_types {

std::string records_typescript();

// The interface's table of the commands registered with their types
// (commands/typed_command.hpp): "ui/src/api/generated/commands.ts". It
// imports the record types from records.ts and declares the records that
// only command arguments and replies reach.
std::string commands_typescript(const commands::Dispatcher& dispatcher);

// The interface's table of the back end's events and their payloads
// (app/events.hpp): "ui/src/api/generated/events.ts".
std::string events_typescript();

} // namespace folvyn::bridge_types
