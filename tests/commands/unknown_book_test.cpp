#include "base/files.hpp"
#include "base/unicode.hpp"
#include "bridge_types/bridge_types.hpp"
#include "commands/command_fixture.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

using namespace folvyn;
namespace fs = std::filesystem;

namespace {

// A value of an argument's interface type that its reader takes.
Json value_of_type(std::string_view type)
{
    if (type == "string")
        return "p1";
    if (type == "boolean")
        return false;
    if (type == "number")
        return 64;
    if (type.ends_with("[]"))
        return Json::array();
    if (type == "CoverSide")
        return "front";
    if (type == "PageKind")
        return "artwork";
    return Json::object(); // a record whose members all have defaults
}

// A command of the interface's table that takes a book's id: its name, the
// key of the id and its other required arguments.
struct BookCommand {
    std::string name;
    std::string book_key;
    Json args = Json::object();
};

// Read from the table's lines "  name: { args: { id: string; slot?: CoverSide | null; }; reply: ... };".
std::vector<BookCommand> commands_taking_a_book(const commands::Dispatcher& dispatcher)
{
    std::vector<BookCommand> found;
    std::istringstream table(bridge_types::commands_typescript(dispatcher));
    for (std::string line; std::getline(table, line);) {
        const std::size_t open = line.find(": { args: { ");
        const std::size_t close = line.find("}; reply: ");
        if (open == std::string::npos || close == std::string::npos)
            continue;
        BookCommand command{std::string(trim_white_space(std::string_view(line).substr(0, open)))};
        std::string_view members = std::string_view(line).substr(open + 12, close - open - 12);
        while (!members.empty()) {
            const std::size_t end = members.find(';');
            const std::string_view member = trim_white_space(members.substr(0, end));
            members = end == std::string_view::npos ? std::string_view() : members.substr(end + 1);
            const std::size_t colon = member.find(':');
            if (colon == std::string_view::npos || member[colon - 1] == '?')
                continue;
            const std::string key(member.substr(0, colon));
            const std::string_view type = trim_white_space(member.substr(colon + 1));
            if ((key == "id" || key == "bookId") && type == "string")
                command.book_key = key;
            command.args[key] = value_of_type(type);
        }
        if (!command.book_key.empty())
            found.push_back(std::move(command));
    }
    return found;
}

// Every file and folder under the folder, with the bytes of the files; the
// catalog, which every look-up opens, is left out.
std::map<std::string, std::string> files_below(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        if (name.find(".library.sqlite3") == std::string::npos)
            files[name] = entry.is_regular_file() ? read_file_text(entry.path()) : "<folder>";
    }
    return files;
}

class UnknownBook : public test::CommandTest { };

// Every command whose arguments name a book answers an id without one with
// the sentence loading it gives, before it writes anything: no folder, no
// file, no row. A book folder that the catalog has not taken in yet is a
// book, as it is for loading.
TEST_F(UnknownBook, EveryBookCommandAnswersItBeforeWritingAnything)
{
    const std::set<std::string, std::less<>> not_checked{
        // Their "id" names a job, an author, saved research or a style.
        "cancel_job", "get_job", "retry_job", "rename_author", "delete_author", "load_research", "delete_research",
        "delete_style",
        // They answer for a book that is not there: a delete of one already
        // gone, the folder it would have, the log entries it left, and no
        // conversations.
        "delete_project", "project_folder", "ai_totals", "book_agent_sessions"};
    ok("create_project", {{"name", "Real"}});
    const auto before = files_below(m_dir.path());

    std::set<std::string, std::less<>> exempt_seen;
    std::size_t asked = 0;
    for (BookCommand& command : commands_taking_a_book(m_harness.dispatcher())) {
        // Commands that exist only as jobs are reached through enqueue_jobs.
        if (!m_harness.dispatcher().contains(command.name))
            continue;
        if (not_checked.contains(command.name)) {
            exempt_seen.insert(command.name);
            continue;
        }
        SCOPED_TRACE(command.name);
        command.args[command.book_key] = "nobook";
        const std::string said = error(command.name, command.args);
        EXPECT_TRUE(said.starts_with("project nobook not found: cannot read ")) << said;
        ++asked;
    }
    EXPECT_EQ(exempt_seen, not_checked) << "every command left out takes an id";
    EXPECT_GT(asked, 60u);
    EXPECT_EQ(files_below(m_dir.path()), before);

    EXPECT_TRUE(ok("delete_project", {{"id", "nobook"}}).is_null());
    EXPECT_EQ(ok("project_folder", {{"id", "nobook"}}), (projects() / "nobook").string());
    EXPECT_EQ(ok("ai_totals", {{"bookId", "nobook"}})["requests"], 0);
    EXPECT_EQ(ok("book_agent_sessions", {{"id", "nobook"}}), Json::array());

    fs::create_directories(projects() / "loose");
    write_file_atomic(projects() / "loose" / "project.json", std::string(R"({"name":"Loose"})"));
    EXPECT_EQ(ok("book_agent_new_session", {{"id", "loose"}})["title"], "New chat");
    EXPECT_EQ(ok("load_project", {{"id", "loose"}})["name"], "Loose");
}

} // namespace
