/*
 * Checks the command that writes text to a chosen path and the two that would hand text to a chat
 * app. The save tests register a store on their harness first, then compare the bytes on disk with
 * the text they sent. The sharing cases run from a table against one harness without a store.
 */
#include "json/json_text.hpp"
#include "app/state.hpp"
#include "commands/harness.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace folvyn;
using folvyn::commands::Harness;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps line ends as they are on disk; in text mode some platforms would turn \r\n
// into \n and the comparison would miss a changed byte.
std::string read_all(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A harness whose data folder lies beside, not around, the saved files.
void manage_store(Harness& harness, const test::TempDir& dir)
{
    auto store = std::make_shared<app::Store>();
    store->app_data = dir.path() / "app";
    store->projects = store->app_data / "projects";
    fs::create_directories(store->projects);
    harness.app().manage(store);
}

Harness::Answer save(Harness& harness, const std::string& target, const std::string& text)
{
    return harness.call("save_text_file", json_compact(Json{{"target", target}, {"text", text}}));
}

TEST(SaveTextFile, WritesTheTextAndCreatesMissingFolders)
{
    test::TempDir dir;
    Harness harness;
    manage_store(harness, dir);
    fs::path target = dir.path() / "new" / "deeper" / "skill.md";
    // Mixes \n with \r\n, includes characters outside ASCII and has no final line break, so any
    // tidying of the text on its way to disk would show.
    const std::string text = "# Skill\n\n  indented — ünïcode\r\nlast line without a break";
    // The blanks and the line break around the path are removed before use, and the answer is the
    // path without them.
    Harness::Answer answer = save(harness, "  " + target.string() + "\n", text);
    ASSERT_TRUE(answer.ok) << answer.json;
    EXPECT_EQ(Json::parse(answer.json), target.string());
    EXPECT_EQ(read_all(target), text);

    // Saving again replaces the file rather than appending to it.
    ASSERT_TRUE(save(harness, target.string(), "short").ok);
    EXPECT_EQ(read_all(target), "short");
}

TEST(SaveTextFile, RefusesBlankAndUnwritableTargets)
{
    test::TempDir dir;
    Harness harness;
    manage_store(harness, dir);
    for (const char* blank : {"", "   ", "\t\n"})
        EXPECT_EQ(save(harness, blank, "text").error(), "no location chosen") << '"' << blank << '"';

    // A regular file stands where a folder must be: nothing can be written below it.
    fs::path blocker = dir.path() / "blocker";
    std::ofstream(blocker) << "x";
    fs::path target = blocker / "skill.md";
    Harness::Answer answer = save(harness, target.string(), "text");
    ASSERT_FALSE(answer.ok);
    // Finding the text at position 0 is a test for a prefix. What follows the colon is left open,
    // as the reason for the failure may be worded differently on each system.
    EXPECT_EQ(answer.error().rfind("cannot write " + target.string() + ": ", 0), 0u) << answer.error();
    EXPECT_EQ(read_all(blocker), "x");

    EXPECT_EQ(harness.call("save_text_file", R"({"text":"x"})").error().rfind("invalid args `target`", 0), 0u);
}

// The desktop edition opens and sends nothing: one command answers "none",
// the other refuses, and a blank or missing text is refused first.
TEST(ShareWithChatApps, AnsweredWithoutSharing)
{
    Harness harness;
    const struct {
        const char* command;
        Json args;
        bool ok;
        // For a success this is the whole JSON reply; for a refusal it is the beginning of the
        // error.
        std::string answer;
    } cases[] = {
        {"share_text_with_gemini", {{"text", "Ideas for an owl book"}}, true, R"("none")"},
        {"share_text_with_gemini", {{"text", " \n\t"}}, false, "there was nothing to share"},
        {"share_text_with_gemini", Json::object(), false, "invalid args `text` for command `share_text_with_gemini`"},
        {"share_skill_with_chatgpt", {{"text", "# Skill"}, {"app", "chatgpt"}, {"includeReferences", true}}, false,
            "sharing the skill with a chat app is available on Android"},
        {"share_skill_with_chatgpt", {{"text", ""}}, false, "there was nothing to share"},
    };
    for (const auto& c : cases) {
        const Harness::Answer answer = harness.call(c.command, json_compact(c.args));
        EXPECT_EQ(answer.ok, c.ok) << c.command << " " << c.args.dump();
        // The error is cut to the expected length before comparing, so the long argument error can
        // be checked by its opening words.
        EXPECT_EQ(answer.ok ? answer.json : answer.error().substr(0, c.answer.size()), c.answer) << c.args.dump();
    }
}

} // namespace
