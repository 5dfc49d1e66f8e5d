#pragma once

#include "app/message.hpp"
#include "app/state.hpp"
#include "jobs/executor.hpp"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace folvyn {
class TypeScriptDeclarations;
}


namespace folvyn::commands {

using app::App;
using app::CommandMessage;

enum class Kind {
    synchronous, // runs on the thread that delivers the message, one at a time
    task, // runs on the runtime; reads its arguments inside the task
};

// A handler reads its states and arguments from the message (in parameter
// order, stopping at the first refusal), does the work and returns the JSON
// text of its success value. Failures are thrown: a Refusal or folvyn::Error
// answers with its chain text.
using Handler = std::function<std::string(App& app, const CommandMessage& message)>;

// The interface's row of a command: the TypeScript types of its argument
// object and of its reply (commands/typed_command.hpp fills it in). Each
// writer declares in `ts` the records it reaches that are not declared yet.
struct CommandTypes {
    std::string (*args)(TypeScriptDeclarations& ts) = nullptr;
    std::string (*reply)(TypeScriptDeclarations& ts) = nullptr;
    // The arguments as the interface's operation takes them: its parameter
    // list and the argument object it sends.
    std::pair<std::string, std::string> (*parameters)(TypeScriptDeclarations& ts) = nullptr;
};

// A typed command's name and row, for the interface's command table.
struct TypedCommand {
    std::string_view name;
    CommandTypes types;
};

class Dispatcher {
public:
    Dispatcher();

    // Names are exact and unique; adding a name twice is a programming error.
    void add(std::string name, Kind kind, Handler handler);
    // A command registered with its types (add_command, add_long_command).
    void add(std::string name, Kind kind, Handler handler, CommandTypes types);

    // Routes one message; every message is answered. False when the name is
    // unknown (answered with not_found_text). True when a handler answered or
    // a task that will answer was started.
    bool invoke(App& app, CommandMessage message) const;

    bool contains(std::string_view name) const;
    // True for a known synchronous command: the deliverer gives it the thread
    // on which synchronous commands run one at a time. Every other message
    // (a task to start, an unknown name) is routed without waiting.
    bool is_synchronous(std::string_view name) const;
    std::size_t size() const { return m_table.size(); }

    // The row of a command that runs only as a job: the interface sends it
    // through the job queue, so it has a row but no entry here.
    void add_job_types(std::string name, CommandTypes types);

    // The commands registered with their types (job-only ones too), by name.
    std::vector<TypedCommand> typed_commands() const;

    // The bodies of the long commands as jobs (add_long_command adds them);
    // the job workers run jobs from them. Copies of a dispatcher share them.
    void add_job_body(std::string name, jobs::JobBody body);
    std::shared_ptr<const jobs::JobBodies> job_bodies() const { return m_job_bodies; }

private:
    struct Entry {
        Kind kind;
        Handler handler;
        CommandTypes types;
    };
    std::unordered_map<std::string, Entry> m_table;
    std::unordered_map<std::string, CommandTypes> m_job_types;
    std::shared_ptr<jobs::JobBodies> m_job_bodies;
};

// The answer to a name that no entry has.
std::string not_found_text(std::string_view name);

// Runs a handler and answers its message exactly once. Error texts follow the
// program's convention; an exception that is not one of ours (a fault) in a
// task answers "background task failed: " and its description. A failed
// allocation answers out_of_memory_text and never escapes, also when the
// answer itself cannot be made.
void run_and_respond(const Handler& handler, App& app, const CommandMessage& message, Kind kind);

// Every command of the program, registered by the groups that have bodies.
Dispatcher build_dispatcher();

} // namespace folvyn::commands
