/*
 * Exercises the style library through its commands and through load_styles and upsert_style
 * directly, checking replies and the files behind them. Two files work together: styles.json holds
 * the list, and styles-seeded.json, the marker, records which built-in ids have been handed out,
 * so that a deleted built-in does not come back on the next read. Most tests prepare one or both
 * files, run a command and compare ids, order and exact text. Order is part of the contract, since
 * edits stay in place while new and restored styles go to the end.
 */
#include "app/state.hpp"
#include "base/files.hpp"
#include "commands/harness.hpp"
#include "settings/styles.hpp"
#include "support/no_new_files.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <thread>

using namespace folvyn;
using namespace folvyn::settings;

namespace {

// Gives each test an empty folder and a command harness whose Store points at it. Nothing is
// seeded until a command or load_styles runs, so a test can put its own files there first. Because
// dir is declared first, it is destroyed after the harness.
struct StyleHarness {
    test::TempDir dir;
    commands::Harness harness;
    StyleHarness() { harness.app().manage(std::make_shared<app::Store>(app::Store{dir.path(), dir / "projects"})); }
    commands::Harness::Answer call(const std::string& name, const std::string& args = "{}")
    {
        return harness.call(name, args);
    }
    fs::path styles() const { return dir / "styles.json"; }
    fs::path marker() const { return dir / "styles-seeded.json"; }
    // Writes the bytes exactly as given, valid or not. The stream is a temporary, so the file is
    // flushed and closed when the statement ends, before the next command reads it.
    void put(const fs::path& path, std::string_view text) const { std::ofstream(path, std::ios::binary) << text; }
    std::string text(const fs::path& path) const { return read_file_text(path); }
};

std::vector<std::string> ids_in(const std::string& reply_json)
{
    std::vector<std::string> ids;
    for (const Json& s : Json::parse(reply_json))
        ids.push_back(s.at("id").get<std::string>());
    return ids;
}

std::vector<std::string> builtin_ids()
{
    std::vector<std::string> ids;
    for (const Style& s : builtin_styles())
        ids.push_back(s.id);
    return ids;
}

// The conversion to a list of strings throws if the marker holds anything else, so a malformed
// marker fails the test rather than comparing as empty.
std::vector<std::string> marker_ids(const StyleHarness& h) { return Json::parse(h.text(h.marker())); }

// Takes the first list by value and extends that copy; the caller's list stays usable for further
// expectations.
std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<std::string> without(std::vector<std::string> ids, const std::string& id)
{
    std::erase(ids, id);
    return ids;
}

} // namespace

TEST(StyleLibrary, BuiltinTable)
{
    const auto styles = builtin_styles();
    ASSERT_EQ(styles.size(), 18u);
    auto ids = builtin_ids();
    // Sorting comes first because unique only compares neighbours; it returns the end only if no
    // id occurs twice.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());
    EXPECT_TRUE(std::all_of(styles.begin(), styles.end(), [](const Style& s) { return s.builtin; }));
    EXPECT_EQ(styles.front().name, "Bold & easy");
    EXPECT_EQ(styles.back().art_mode, model::ArtMode::grayscale);

    const Style& carved = styles[15];
    EXPECT_EQ(carved.id, "carved-negative-space");
    EXPECT_EQ(carved.art_mode, model::ArtMode::monochrome);
    // rfind with position 0 can match only at the very start, which makes it a prefix test without
    // scanning the rest of the text.
    EXPECT_EQ(carved.prompt.rfind("Bold hand-carved linocut / block-print illustration in which the WHITE PAPER is an "
                                  "active design element, not a background. ",
                  0),
        0u);
    const std::string ending = "like a hand-carved travel-journal print translated into clean modern book art.";
    EXPECT_EQ(carved.prompt.substr(carved.prompt.size() - ending.size()), ending);
    EXPECT_NE(carved.prompt.find("this is a finished graphic image, not a colouring page"), std::string::npos);
    // The beginning and the end are compared above; the number of full stops also catches a
    // sentence lost or doubled in between.
    EXPECT_EQ(std::count(carved.prompt.begin(), carved.prompt.end(), '.'), 10);
}

// The first listing in an empty folder has to write both files as well as answer. The reply is
// compact, while the files are indented by two spaces and end without a newline.
TEST(StyleLibrary, FirstStartSeedsFilesAndReplies)
{
    StyleHarness h;
    auto answer = h.call("list_styles");
    ASSERT_TRUE(answer.ok) << answer.error();
    EXPECT_EQ(answer.json, serialize_style_list(builtin_styles()));
    EXPECT_EQ(answer.json.rfind(R"([{"id":"bold-easy","name":"Bold & easy","prompt":"Bold, thick,)", 0), 0u);
    EXPECT_NE(answer.json.find(R"(","artMode":"line-art","builtin":true},{"id":"intricate",)"), std::string::npos);

    const std::string file = h.text(h.styles());
    EXPECT_EQ(file, styles_file_text(builtin_styles()));
    EXPECT_EQ(file.rfind("[\n  {\n    \"id\": \"bold-easy\",\n    \"name\": \"Bold & easy\",\n", 0), 0u);
    const std::string tail = "\n    \"artMode\": \"grayscale\",\n    \"builtin\": true\n  }\n]";
    EXPECT_TRUE(file.ends_with(tail));
    EXPECT_EQ(parse_styles_text(file), builtin_styles());
    EXPECT_EQ(marker_ids(h), builtin_ids());
    EXPECT_EQ(h.text(h.marker()).rfind("[\n  \"bold-easy\",\n  \"intricate\",", 0), 0u);
}

// Deleting removes a style from the list but not from the marker. That difference is what tells
// "deleted by the user" from "not yet handed out".
TEST(StyleLibrary, DeletedBuiltinStaysDeletedUntilRestored)
{
    StyleHarness h;
    h.call("list_styles");
    auto deleted = h.call("delete_style", R"({"id":"bold-easy"})");
    EXPECT_EQ(ids_in(deleted.json), without(builtin_ids(), "bold-easy"));
    EXPECT_EQ(ids_in(h.call("list_styles").json), without(builtin_ids(), "bold-easy"));
    EXPECT_EQ(marker_ids(h), builtin_ids());

    // Nothing matches: still answered and saved.
    fs::remove(h.styles());
    h.put(h.styles(), "[]");
    // With every id in the marker, the empty list is taken as the user's choice and is not filled
    // again before the delete runs.
    std::ofstream(h.marker()) << Json(builtin_ids()).dump();
    EXPECT_EQ(h.call("delete_style", R"({"id":"nobody"})").json, "[]");
    EXPECT_EQ(h.text(h.styles()), "[]");

    // The compact form used in replies is accepted as file content too.
    h.put(h.styles(), serialize_style_list(builtin_styles()));
    h.call("delete_style", R"({"id":"bold-easy"})");
    auto restored = h.call("restore_builtin_styles");
    // A restored style joins at the end instead of returning to its old first place.
    EXPECT_EQ(ids_in(restored.json), concat(without(builtin_ids(), "bold-easy"), {"bold-easy"}));
}

// A built-in is added when its id is not yet recorded. If there is no usable marker, the ids in
// the file are taken as the record, so a user's own "bold-easy" is not joined by the built-in one,
// and the new marker starts with the file's ids. If there is a marker, the file's ids do not enter
// it.
TEST(StyleLibrary, SeedingFollowsTheMarker)
{
    struct Case {
        const char* what;
        std::string styles;
        std::optional<std::string> marker;
        std::vector<std::string> listed;
        std::vector<std::string> marker_after;
        // Whether the read rewrites styles.json. When false, the file must keep its original
        // bytes, including its compact layout.
        bool saved;
    };
    const std::string user = R"({"id":"mine","name":"Mine","prompt":"p","artMode":"color","builtin":false})";
    const std::string own_bold = R"({"id":"bold-easy","name":"My bold","prompt":"x"})";
    const auto all = builtin_ids();
    const std::string full_marker = Json(all).dump();
    // In the second row only kawaii is missing from the marker, so it is the only one added, after
    // "mine". The last marker contains a number and is therefore treated as absent: all built-ins
    // follow "mine", in the list and in the marker.
    for (const Case& c : std::vector<Case>{
             {"no marker: ids in the file count as given", "[" + own_bold + "," + user + "]", std::nullopt,
                 concat({"bold-easy", "mine"}, without(all, "bold-easy")),
                 concat({"bold-easy", "mine"}, without(all, "bold-easy")), true},
             {"marker lacking one built-in", "[" + user + "]", Json(without(all, "kawaii")).dump(), {"mine", "kawaii"},
                 concat(without(all, "kawaii"), {"kawaii"}), true},
             {"empty list without marker", "[]", std::nullopt, all, all, true},
             {"empty list with a full marker", "[]", full_marker, {}, all, false},
             {"full marker, nothing to do", "[" + user + "]", full_marker, {"mine"}, all, false},
             {"marker that is not a list of texts", "[" + user + "]", R"(["mine", 5])", concat({"mine"}, all),
                 concat({"mine"}, all), true},
         }) {
        SCOPED_TRACE(c.what);
        StyleHarness h;
        h.put(h.styles(), c.styles);
        if (c.marker)
            h.put(h.marker(), *c.marker);
        // Calls the loader directly, so the returned styles can be turned back into file text and
        // compared below.
        const auto listed = load_styles(h.dir.path());
        std::vector<std::string> ids;
        for (const auto& s : listed)
            ids.push_back(s.id);
        EXPECT_EQ(ids, c.listed);
        EXPECT_EQ(marker_ids(h), c.marker_after);
        EXPECT_EQ(h.text(h.styles()), c.saved ? styles_file_text(listed) : c.styles);
    }
}

// A file that is valid UTF-8 but no proper style list reads as the built-ins and is left alone by
// listing. The first save then replaces it with the built-ins plus the change.
TEST(StyleLibrary, UnusableFileReadsAsBuiltinsAndStaysUntilSaved)
{
    const std::string user = R"({"id":"mine","name":"Mine"})";
    // The explicit std::string gives all elements of the braced list one type, which the loop
    // needs to deduce it. Besides broken JSON, the rows cover an object instead of a list,
    // trailing text, a repeated key, an unknown art mode, a null name and text for a flag.
    for (const std::string& text : {std::string("not json"), std::string("{}"), "[" + user + "] x",
             std::string(R"([{"id":"a","id":"b"}])"), std::string(R"([{"artMode":"sepia"}])"),
             std::string(R"([{"name":null}])"), std::string(R"([{"builtin":"yes"}])")}) {
        SCOPED_TRACE(text);
        StyleHarness h;
        h.put(h.styles(), text);
        std::ofstream(h.marker()) << Json(builtin_ids()).dump();
        EXPECT_EQ(h.call("list_styles").json, serialize_style_list(builtin_styles()));
        EXPECT_EQ(h.text(h.styles()), text);
        auto saved = h.call("upsert_style", R"({"style":{"name":"New"}})");
        EXPECT_EQ(ids_in(saved.json), concat(builtin_ids(), {"new"}));
        EXPECT_EQ(h.text(h.styles()), styles_file_text(load_styles(h.dir.path())));
    }
}

// Bytes that are not UTF-8 count as a read failure, not as a damaged list. No command falls back
// to the built-ins, so none of them goes on to save over the file.
TEST(StyleLibrary, UnreadableFileFailsEveryCommand)
{
    StyleHarness h;
    h.put(h.styles(), "[{\"id\":\"caf\xe9\"}]");
    const std::string expected = "cannot read " + h.styles().string() + ": stream did not contain valid UTF-8";
    EXPECT_EQ(h.call("list_styles").error(), expected);
    EXPECT_EQ(h.call("upsert_style", R"({"style":{}})").error(), expected);
    EXPECT_EQ(h.call("delete_style", R"({"id":"x"})").error(), expected);
    EXPECT_EQ(h.call("restore_builtin_styles").error(), expected);
    EXPECT_EQ(h.text(h.styles()), "[{\"id\":\"caf\xe9\"}]");
}

// A missing or blank id is made from the name, and a number from 2 upwards is added until it is
// free. The rows share one library, so each depends on the ones before it.
TEST(StyleLibrary, UpsertMakesFreeIds)
{
    StyleHarness h;
    struct Case {
        const char* style;
        const char* id;
        const char* name;
    };
    // "Bold & easy" meets the built-in bold-easy and becomes -2, then -3. A blank name turns into
    // "Untitled style" with the id "untitled"; a name without Latin letters also gets "untitled",
    // here with -2, but keeps its text. An id that was sent is used as it is, blanks included.
    for (const Case& c : std::initializer_list<Case>{
             {R"({"id":"","name":"Bold & easy"})", "bold-easy-2", "Bold & easy"},
             {R"({"id":"  ","name":"Bold & easy"})", "bold-easy-3", "Bold & easy"},
             {R"({"name":"Soft Watercolour!"})", "soft-watercolour", "Soft Watercolour!"},
             {R"({"name":"Soft Watercolour!"})", "soft-watercolour-2", "Soft Watercolour!"},
             {R"({"id":"","name":" "})", "untitled", "Untitled style"},
             {R"({"name":"مرحبا"})", "untitled-2", "مرحبا"},
             {R"({"id":" mine ","name":"  padded  "})", " mine ", "  padded  "},
         }) {
        SCOPED_TRACE(c.style);
        auto answer = h.call("upsert_style", std::string(R"({"style":)") + c.style + "}");
        ASSERT_TRUE(answer.ok) << answer.error();
        // A new style is appended, so the one just saved is the last in the reply.
        const Json last = Json::parse(answer.json).back();
        EXPECT_EQ(last.at("id"), c.id);
        EXPECT_EQ(last.at("name"), c.name);
        EXPECT_EQ(last.at("builtin"), false);
        EXPECT_EQ(last.at("artMode"), "line-art");
    }
    // 18 built-ins plus the seven rows, which shows that no row overwrote another.
    EXPECT_EQ(Json::parse(h.call("list_styles").json).size(), 25u);
}

// An existing id is edited where it stands and keeps its stored builtin flag, so the false sent
// for kawaii has no effect. Restoring then resets the edited built-in and brings back the deleted
// one, but leaves the user's own style alone.
TEST(StyleLibrary, UpsertEditsInPlaceAndRestoreGivesBuiltinsBack)
{
    StyleHarness h;
    h.call("upsert_style", R"({"style":{"id":"mine","name":"Mine","prompt":"p","artMode":"color","builtin":true}})");
    auto edited = h.call("upsert_style",
        R"({"style":{"id":"kawaii","name":"Cuter","prompt":"new","artMode":"monochrome","builtin":false}})");
    const Json list = Json::parse(edited.json);
    ASSERT_EQ(list.size(), 19u);
    EXPECT_EQ(
        list[2], Json::parse(R"({"id":"kawaii","name":"Cuter","prompt":"new","artMode":"monochrome","builtin":true})"));
    EXPECT_EQ(list[18].at("builtin"), true); // a new style keeps the flag it was sent with

    h.call("delete_style", R"({"id":"botanical"})");
    auto restored = h.call("restore_builtin_styles");
    const auto styles = load_styles(h.dir.path());
    ASSERT_EQ(styles.size(), 19u);
    EXPECT_EQ(styles[2], builtin_styles()[2]);
    // "mine" was at 18 and moved up when botanical was deleted. Its true flag does not make it a
    // built-in to be reset or dropped.
    EXPECT_EQ(styles[17].id, "mine");
    EXPECT_EQ(styles[17].prompt, "p");
    // Botanical was the fourth built-in and now stands last, because restoring appends.
    EXPECT_EQ(styles[18], builtin_styles()[3]);
    EXPECT_EQ(restored.json, serialize_style_list(styles));
}

TEST(StyleLibrary, MalformedStyleIsRefusedAndChangesNothing)
{
    StyleHarness h;
    // Seeds the files first, so there is a saved list that the refused calls could have changed.
    h.call("list_styles");
    const std::string before = h.text(h.styles());
    struct Case {
        const char* args;
        const char* error;
    };
    // The messages name the argument and the command as well as the cause, and are compared in
    // full, so a change of wording breaks this test.
    for (const Case& c : std::initializer_list<Case>{
             {R"({"style":{"name":"x","artMode":"sepia"}})",
                 "invalid args `style` for command `upsert_style`: unknown variant `sepia`, expected one of "
                 "`line-art`, `monochrome`, `grayscale`, `color`"},
             {R"({"style":{"name":5}})",
                 "invalid args `style` for command `upsert_style`: invalid type: integer `5`, expected a string"},
             {R"({"style":"x"})",
                 "invalid args `style` for command `upsert_style`: invalid type: string \"x\", expected struct Style"},
             {R"({})",
                 "invalid args `style` for command `upsert_style`: command upsert_style missing required key style"},
         }) {
        SCOPED_TRACE(c.args);
        auto answer = h.call("upsert_style", c.args);
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.error(), c.error);
    }
    EXPECT_EQ(h.call("delete_style", R"({"id":5})").error(),
        "invalid args `id` for command `delete_style`: invalid type: integer `5`, expected a string");
    EXPECT_EQ(h.text(h.styles()), before);
}

// A save that cannot create files in the folder must report the failure and leave the old list
// whole. Writing straight into styles.json could destroy it halfway.
TEST(StyleLibrary, FailedSaveKeepsThePreviousFile)
{
    StyleHarness h;
    h.call("list_styles");
    const std::string before = h.text(h.styles());
    // Placed after the listing, which itself has to create files. Being declared after h, it is
    // destroyed before the folder it acts on.
    test::NoNewFiles blocked(h.dir.path());
    if (!blocked.ok())
        GTEST_SKIP() << "this file system cannot refuse new files here";
    auto answer = h.call("upsert_style", R"({"style":{"name":"Lost"}})");
    EXPECT_FALSE(answer.ok);
    // Only the start of the message is compared; what follows the path is not pinned.
    EXPECT_EQ(answer.error().rfind("cannot write " + (h.dir / "styles.json").string(), 0), 0u) << answer.error();
    EXPECT_EQ(h.text(h.styles()), before);
}

// Each upsert reads the whole list, adds one style and writes everything back. Unless those steps
// are kept together, two threads could start from the same list and the later write would drop the
// other's style.
TEST(StyleLibrary, ConcurrentChangesAreNotLost)
{
    test::TempDir dir;
    // Seeds the library before any thread starts, so the workers compete only over their own
    // additions.
    load_styles(dir.path());
    constexpr int threads = 6;
    constexpr int per_thread = 10;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // t is copied because the loop goes on changing it while the thread runs; the rest
        // outlives the threads and is captured by reference.
        workers.emplace_back([&, t] {
            for (int i = 0; i < per_thread; ++i)
                upsert_style(dir.path(), Style{"", "t" + std::to_string(t) + " n" + std::to_string(i)});
        });
    }
    // All threads have to be joined before the count, and before the vector is destroyed, since
    // destroying a joinable thread ends the program.
    for (auto& w : workers)
        w.join();
    // 18 + 6 * 10 = 78. The names are all different, so no style replaces another.
    EXPECT_EQ(load_styles(dir.path()).size(), 18u + threads * per_thread);
}
