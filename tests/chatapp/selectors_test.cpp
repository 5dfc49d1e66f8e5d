/*
 * Checks how lists of page selectors are cleaned, merged, written as JSON and kept per host in a
 * file, and how answers read back from a chat page turn into values or error sentences. Learned
 * entries pass through update_learned_selectors to the file, come back through
 * load_learned_selectors, and selectors_for_app lays them over the built-in ones. The file tests
 * share a fixture with a temporary folder. The page tests need no browser: they pass JSON text,
 * error lines and probe values straight to the functions.
 */
#include "base/error.hpp"
#include "base/files.hpp"
#include "chatapp/page.hpp"
#include "chatapp/selectors.hpp"
#include "support/errors.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

namespace folvyn::chatapp {
namespace {

using Texts = std::vector<std::string>;

TEST(ChatSelectors, HostOfAnAddress)
{
    const std::pair<const char*, const char*> cases[] = {
        {"https://www.chatgpt.com/g/x", "chatgpt.com"},
        {"chat.example/path/more", "chat.example"},
        {"https://www.www.Example.COM:8443/a", "Example.COM:8443"},
        {"https://host.test?q=1/x", "host.test?q=1"},
        {"https://a.test://b.test/x", "a.test"},
    };
    for (const auto& [address, host] : cases)
        EXPECT_EQ(chat_app_host(address), host) << address;
}

TEST(ChatSelectors, LearnedListsGoFirstAndTheRestOfTheBaseStays)
{
    // Merging {a, blank, b, a} into {b, c, c}: the blank is dropped, but the learned a stays
    // twice. Base entries follow only if not in the result yet, so b is skipped, the first c is
    // added and the second c is then a repeat.
    Texts base = {"b", "c", "c"};
    merge_selector_list({"a", "  ", "b", "a"}, base);
    EXPECT_EQ(base, (Texts{"a", "b", "a", "c"}));

    // Only some fields may be learned: attachment and dismiss are set here to show that the
    // built-in lists survive. A min_image of 0 means nothing was learned, so the built-in 200
    // stays; 300 replaces it.
    Selectors learned;
    learned.composer = {"#x", " ", "#x"};
    learned.attachment = {"#ignored"};
    learned.dismiss = {"ignored"};
    const Selectors gpt = apply_learned_selectors(builtin_selectors(settings::ChatApp::chat_gpt), learned);
    EXPECT_EQ(gpt.composer, (Texts{"#x", "#x", "#prompt-textarea", "#mobile-composer-prompt",
                                "main div[contenteditable='true']", "textarea[aria-label*='Chat with' i]", "main textarea"}));
    EXPECT_EQ(gpt.min_image, 200u);
    EXPECT_EQ(gpt.attachment, builtin_selectors(settings::ChatApp::chat_gpt).attachment);
    EXPECT_EQ(gpt.dismiss.size(), 12u);
    learned.min_image = 300;
    EXPECT_EQ(apply_learned_selectors(builtin_selectors(settings::ChatApp::dola), learned).min_image, 300u);
}

TEST(ChatSelectors, ProposedSelectorsAreCleaned)
{
    // The limit of six counts entries kept, not entries read. The five rejected ones (201
    // characters, a double quote, a backslash, a closing tag, empty) use up no places, so #f still
    // fits as the sixth and #g is left out.
    Texts proposed = {" #a ", std::string(201, 'x'), "a\"b", "a\\b", "x</script>", "", "#b", "#c", "#d", "#e", "#f",
        "#g"};
    EXPECT_EQ(clean_selector_list(proposed, 6), (Texts{"#a", "#b", "#c", "#d", "#e", "#f"}));
}

TEST(ChatSelectors, JsonFormKeepsFieldOrder)
{
    // Compared as exact text, which pins the key order and shows that empty lists and empty
    // strings are written out too. The single quote passes unchanged, while the double quote is
    // escaped.
    Selectors s;
    s.composer = {"a'\"b"};
    s.min_image = 7;
    EXPECT_EQ(selectors_json(s), "{\"composer\":[\"a'\\\"b\"],\"send\":[],\"stop\":[],\"image\":[],\"attachment\":[],"
                                 "\"reply\":[],\"dismiss\":[],\"modes\":[],\"mode_ready\":\"\",\"min_image\":7,"
                                 "\"exclude\":[]}");
}

class LearnedFile : public ::testing::Test {
protected:
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // test loads it. Earlier content is replaced.
    void write(const std::string& text) { std::ofstream(dir / std::string(learned_file_name)) << text; }
    std::string read() { return read_file_text(dir / std::string(learned_file_name)); }
    test::TempDir dir;
};

TEST_F(LearnedFile, AnyBrokenRuleHidesEveryEntry)
{
    // Left open after a valid b.test entry; each tail below completes it. An empty result
    // therefore means the valid entry was dropped along with the broken one.
    const std::string good = R"({"b.test": {"learnedAt": "2026-01-01T00:00:00Z", "app": "custom", "selectors": {}}, )";
    // In order: app missing, app unknown, min_image negative, fractional and 4294967296 (one above
    // the largest 32-bit unsigned value), a null list, a key repeated inside selectors, and text
    // after the object.
    const char* broken[] = {
        R"("a.test": {"learnedAt": "x", "selectors": {}}})",
        R"("a.test": {"learnedAt": "x", "app": "other", "selectors": {}}})",
        R"("a.test": {"learnedAt": "x", "app": "dola", "selectors": {"min_image": -1}}})",
        R"("a.test": {"learnedAt": "x", "app": "dola", "selectors": {"min_image": 2.5}}})",
        R"("a.test": {"learnedAt": "x", "app": "dola", "selectors": {"min_image": 4294967296}}})",
        R"("a.test": {"learnedAt": "x", "app": "dola", "selectors": {"send": null}}})",
        R"("a.test": {"learnedAt": "x", "app": "dola", "selectors": {"send": [], "send": []}}})",
        R"("a.test": {"learnedAt": "x", "app": "dola", "selectors": {}}} trailing)",
    };
    for (const char* tail : broken) {
        write(good + tail);
        EXPECT_TRUE(load_learned_selectors(dir.path()).empty()) << tail;
    }
    // Unknown keys are tolerated at both levels. A host given twice is no error either, unlike a
    // repeated selector key: the later entry replaces the earlier one whole, so only #d remains.
    write(good + R"("a.test": {"learnedAt": "x", "app": "dola", "extra": 1, "selectors": {"composer": ["#c"], "x": 1}},
                    "a.test": {"learnedAt": "y", "app": "dola", "selectors": {"composer": ["#d"]}}})");
    const LearnedMap map = load_learned_selectors(dir.path());
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map.at("a.test").learned_at, "y");
    EXPECT_EQ(map.at("a.test").selectors.composer, (Texts{"#d"}));
    EXPECT_EQ(map.at("a.test").selectors.min_image, 0u);
    EXPECT_TRUE(load_learned_selectors(dir / "missing").empty());
}

TEST_F(LearnedFile, SelectorsForAHostComeFromTheFileByExactHost)
{
    update_learned_selectors(dir.path(), [](LearnedMap& map) {
        map["chat.test"] = {"2026-03-01T00:00:00Z", settings::ChatApp::custom, {}};
        map["chat.test"].selectors.composer = {"#learned"};
        map["b.test"] = {"2026-01-01T00:00:00Z", settings::ChatApp::dola, {}};
    });
    // The lookup is case-sensitive. Another spelling of the host, or an empty folder path, falls
    // back to the built-in selectors, whose first composer entry is main textarea.
    EXPECT_EQ(selectors_for_app(settings::ChatApp::custom, "chat.test", dir.path()).composer.front(), "#learned");
    EXPECT_EQ(selectors_for_app(settings::ChatApp::custom, "Chat.test", dir.path()).composer.front(), "main textarea");
    EXPECT_EQ(selectors_for_app(settings::ChatApp::custom, "chat.test", {}).composer.front(), "main textarea");

    const std::vector<LearnedRow> rows = learned_selectors_list(dir.path());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].host, "chat.test"); // March before January
    // Position 2 is right after the opening brace and line break, so b.test is the first key in
    // the file although the list above puts chat.test first.
    EXPECT_EQ(read().find("  \"b.test\": {\n    \"learnedAt\""), 2u);

    // Erasing a differently spelled host matches nothing, so both entries stay.
    update_learned_selectors(dir.path(), [](LearnedMap& map) { map.erase("CHAT.test"); });
    EXPECT_EQ(learned_selectors_list(dir.path()).size(), 2u);
    update_learned_selectors(dir.path(), [](LearnedMap& map) { map.clear(); });
    EXPECT_EQ(read(), "{}");
}

TEST_F(LearnedFile, WritersAtOnceKeepEachOthersEntries)
{
    // Each update must read, change and write the file as one step. If two writers started from
    // the same content, the later write would lose the other's host and fewer than eight would
    // remain.
    std::vector<std::thread> writers;
    for (int i = 0; i < 8; ++i)
        writers.emplace_back([&, i] {
            update_learned_selectors(dir.path(), [i](LearnedMap& map) {
                map["h" + std::to_string(i)] = {"2026-01-01T00:00:00Z", settings::ChatApp::custom, {}};
            });
        });
    for (std::thread& writer : writers)
        writer.join();
    EXPECT_EQ(load_learned_selectors(dir.path()).size(), 8u);
    EXPECT_FALSE(std::filesystem::exists(dir / (std::string(learned_file_name) + ".tmp")));
}

TEST(ChatPage, ReadingWhatThePageAnswers)
{
    // A label is the first line cut to 48 characters, trailing space included. An empty first line
    // gives an empty label; only a wholly empty script gets the fallback name.
    EXPECT_EQ(script_label("first line of a script that is certainly longer than 48\nmore"),
        "first line of a script that is certainly longer ");
    EXPECT_EQ(script_label("\nx"), "");
    EXPECT_EQ(script_label(""), "script");

    // A missing why reads as empty text, but ok is required and its absence throws.
    const SendOut only_ok = read_send_out(R"({"ok": true})");
    EXPECT_TRUE(only_ok.ok);
    EXPECT_EQ(only_ok.why, "");
    EXPECT_ANY_THROW(read_send_out(R"({"why": "x"})"));
    EXPECT_ANY_THROW(read_state_out(R"({"streaming": false, "images": [{"key": "k"}]})"));
    // A page answer nests no deeper than any JSON the program reads.
    const std::string deep = std::string(200, '[') + std::string(200, ']');
    EXPECT_EQ(test::error_of([&] { read_send_out(R"({"ok": true, "x": )" + deep + "}"); }).find("recursion limit exceeded"),
        0u);

    // B and C share the key k2 and both are returned, so the keys and the sources line up by
    // position.
    const std::vector<Shot> shots = {{"A", "k1"}, {"B", "k2"}, {"C", "k2"}};
    EXPECT_EQ(new_picture_keys(shots, {"k1"}), (Texts{"k2", "k2"}));
    EXPECT_EQ(new_picture_sources(shots, {"k1"}), (Texts{"B", "C"}));
}

TEST(ChatPage, ExplainingAPageThatFailed)
{
    // The first error is passed over and the second recognised; the file name is the last part of
    // the address in it. When no name can be read, the sentence says one of its scripts, and an
    // ordinary script error gives no result.
    const auto failure = site_code_failure({"TypeError: x is undefined",
        "ChunkLoadError: Loading chunk 42 failed. (error: https://cdn.test/assets/app-42.js)"});
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->starts_with("the site's own code did not load: app-42.js failed to arrive from its CDN "
                                     "(ChunkLoadError: Loading chunk 42 failed. (error: https://cdn.test/assets/app-42.js))."))
        << *failure;
    EXPECT_NE(site_code_failure({"Loading CSS chunk 3 failed .js"})->find("one of its scripts"), std::string::npos);
    EXPECT_FALSE(site_code_failure({"ReferenceError"}));

    // What a page without a message box shows decides whether it is worth
    // working out, and what the user is told.
    struct Shows {
        FindOut probe;
        PageShows shows;
        std::string_view diagnosis;
    };
    // Order matters when a text fits two cases: a human check wins over the words Log in beside
    // it. The plain words just a moment, without the capital and dots, are not taken for a check.
    for (const Shows& c : std::initializer_list<Shows>{
             {{false, "", false}, PageShows::not_loaded, "The page never finished loading."},
             {{false, "Please Log In", true}, PageShows::sign_in, "Sign in to the chat app in the program's browser first"},
             {{false, "Welcome back", true, true}, PageShows::sign_in, "Sign in to the chat app in the program's browser"},
             {{false, "Just a moment...", true}, PageShows::human_check, "The site is asking to prove you are human."},
             {{false, "Verify you are human. Log in", true}, PageShows::human_check, "asking to prove you are human"},
             {{false, "just a moment", true}, PageShows::something_else, "the site changed its layout"}}) {
        SCOPED_TRACE(c.probe.text);
        EXPECT_EQ(page_shows(c.probe), c.shows);
        EXPECT_NE(missing_composer_text(settings::ChatApp::custom, c.probe, "https://x").find(c.diagnosis),
            std::string::npos);
    }
    const std::string changed =
        missing_composer_text(settings::ChatApp::chat_gpt, {false, "just a moment", true}, "https://x/y");
    EXPECT_EQ(changed, "ChatGPT did not offer a place to type. The page loaded but no message box was found, which "
                       "usually means the site changed its layout.\n  at https://x/y\n  page said: just a moment");

    // The flag is set before the call, so the pause has to end by throwing; the time bound shows
    // that it does so promptly.
    std::atomic<bool> stop{true};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(step_pause(&stop, ChatTimings{}), Error);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
}

} // namespace
} // namespace folvyn::chatapp
