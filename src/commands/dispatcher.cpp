#include "commands/dispatcher.hpp"

#include "app/args.hpp"
#include "base/error.hpp"
#include "store/book_merge.hpp"

#include <algorithm>
#include <cassert>
#include <new>

namespace folvyn::commands {

Dispatcher::Dispatcher()
    : m_job_bodies(std::make_shared<jobs::JobBodies>())
{
}

void Dispatcher::add_job_body(std::string name, jobs::JobBody body)
{
    m_job_bodies->add(std::move(name), std::move(body));
}

void Dispatcher::add(std::string name, Kind kind, Handler handler)
{
    add(std::move(name), kind, std::move(handler), {});
}

void Dispatcher::add(std::string name, Kind kind, Handler handler, CommandTypes types)
{
    [[maybe_unused]] bool inserted = m_table.emplace(std::move(name), Entry{kind, std::move(handler), types}).second;
    assert(inserted);
}

void Dispatcher::add_job_types(std::string name, CommandTypes types)
{
    [[maybe_unused]] bool inserted = m_job_types.emplace(std::move(name), types).second;
    assert(inserted);
}

std::vector<TypedCommand> Dispatcher::typed_commands() const
{
    std::vector<TypedCommand> rows;
    for (const auto& [name, entry] : m_table) {
        if (entry.types.args && entry.types.reply)
            rows.push_back({name, entry.types});
    }
    for (const auto& [name, types] : m_job_types)
        rows.push_back({name, types});
    std::ranges::sort(rows, {}, &TypedCommand::name);
    return rows;
}

bool Dispatcher::contains(std::string_view name) const { return m_table.contains(std::string(name)); }

bool Dispatcher::is_synchronous(std::string_view name) const
{
    auto it = m_table.find(std::string(name));
    return it != m_table.end() && it->second.kind == Kind::synchronous;
}

bool Dispatcher::invoke(App& app, CommandMessage message) const
{
    auto it = m_table.find(message.name);
    if (it == m_table.end()) {
        app::respond_error(message, not_found_text(message.name));
        return false;
    }
    const Entry& entry = it->second;
    if (entry.kind == Kind::synchronous) {
        run_and_respond(entry.handler, app, message, Kind::synchronous);
        return true;
    }
    // The entry outlives every task: the table is built once for the whole run.
    auto reply = message.reply;
    try {
        app.runtime().spawn(
            [&entry, &app, message = std::move(message)] { run_and_respond(entry.handler, app, message, Kind::task); });
    } catch (const std::exception& fault) {
        // No thread could be started: the call still gets its answer.
        std::string json;
        append_json_string(json, "background task failed: " + error_chain_text(fault));
        if (reply)
            reply->send({false, std::move(json)});
    }
    return true;
}

std::string not_found_text(std::string_view name) { return "command " + std::string(name) + " not found"; }

namespace {

// The window's own saves and restores name the document they started from
// themselves; their answers carry no step.
bool brings_own_base(std::string_view name) { return name == "save_project" || name == "restore_document"; }

// The handler's reply, and the step its saves made in one book: the window
// takes back exactly that step when the user undoes the command, not what
// other writers saved before or while it ran.
std::pair<std::string, std::string> reply_and_step(const Handler& handler, App& app, const CommandMessage& message)
{
    if (brings_own_base(message.name))
        return {handler(app, message), {}};
    store::OwnChanges changes;
    std::string reply;
    {
        const store::SaveWatch watch = changes.watch();
        reply = handler(app, message);
    }
    return {std::move(reply), changes.step_json()};
}

void run_and_answer(const Handler& handler, App& app, const CommandMessage& message, Kind kind)
{
    try {
        auto [reply, step] = reply_and_step(handler, app, message);
        app::respond_ok(message, std::move(reply), std::move(step));
    } catch (const Error& error) {
        app::respond_error(message, error_chain_text(error));
    } catch (const std::bad_alloc&) {
        // Not a fault of the task: the command asked for more than there was.
        app::respond_error(message, out_of_memory_text);
    } catch (const std::exception& fault) {
        if (kind == Kind::task)
            app::respond_error(message, "background task failed: " + error_chain_text(fault));
        else
            app::respond_error(message, error_chain_text(fault));
    } catch (...) {
        app::respond_error(message, "background task failed: the task ended abnormally");
    }
}

} // namespace

void run_and_respond(const Handler& handler, App& app, const CommandMessage& message, Kind kind)
{
    try {
        run_and_answer(handler, app, message, kind);
    } catch (...) {
        // Memory ran out again while the answer was made; an exception leaving
        // here would end the whole program. The short fixed answer needs
        // only the memory the failed command has given back by now.
        try {
            app::respond_error(message, out_of_memory_text);
        } catch (...) {
            // Nothing is left to answer with; the program at least goes on.
        }
    }
}

} // namespace folvyn::commands
