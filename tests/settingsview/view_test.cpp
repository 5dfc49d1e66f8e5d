/*
 * Checks the way settings travel to and from the user interface: a JSON patch is deserialized,
 * merged into the stored settings and saved, and the result is shown as a view that says whether
 * keys are set without containing them. The first tests call these steps one at a time. The
 * command tests then run save_settings and load_settings through SettingsHarness and compare the
 * replies with the file on disk. The last test covers the lookups for the store host, the browser
 * and the command line tool, and changes environment variables of the process while it runs.
 */
#include "amazon/store_host.hpp"
#include "app/state.hpp"
#include "base/error.hpp"
#include "base/files.hpp"
#include "chrome/find_browser.hpp"
#include "claudecode/find_cli.hpp"
#include "commands/harness.hpp"
#include "settingsview/view.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace folvyn;
using namespace folvyn::settings;
using namespace folvyn::settingsview;

namespace {

std::string file_text(const fs::path& path) { return read_file_text(path); }

void put(const fs::path& path, std::string_view text) { write_file_atomic(path, text); }

Json view_of(const std::string& json) { return Json::parse(json); }

// Connects the commands to a Store in a temporary folder, so that a test can read the same
// settings.json that the commands write. The folder is declared first and therefore destroyed
// last.
struct SettingsHarness {
    test::TempDir dir;
    commands::Harness harness;
    SettingsHarness() { harness.app().manage(std::make_shared<app::Store>(app::Store{dir.path(), dir / "projects"})); }
    commands::Harness::Answer call(const std::string& name, const std::string& args = "{}")
    {
        return harness.call(name, args);
    }
};

} // namespace

// Each field has its own answer to bad input: some fall back to a fixed value, some are limited to
// a range, some keep what was stored, and one refuses the whole patch. Absent fields keep their
// stored value.
TEST(SettingsPatch, MergeRules)
{
    struct Case {
        const char* patch;
        std::function<void(const AppSettings&)> check;
    };
    // These three fields get values of their own, so that a row can tell "kept the stored value"
    // from "cleared" or "replaced". The other fields hold their defaults.
    AppSettings stored = default_settings();
    stored.gemini_key = "old";
    stored.chat_url = "https://kept.example";
    stored.cindral_url = "http://localhost:1";
    for (const Case& c :
        std::vector<Case>{
            {R"({"geminiKey":null})", [](const AppSettings& s) { EXPECT_EQ(s.gemini_key, "old"); }},
            {R"({"geminiKey":"   "})", [](const AppSettings& s) { EXPECT_EQ(s.gemini_key, ""); }},
            {R"({"geminiKey":" AIza-1234 "})", [](const AppSettings& s) { EXPECT_EQ(s.gemini_key, "AIza-1234"); }},
            {R"({"geminiImageModel":""})",
                [](const AppSettings& s) { EXPECT_EQ(s.gemini_image_model, "gemini-3-pro-image-preview"); }},
            {R"({"openaiTextModel":"  gpt-x "})",
                [](const AppSettings& s) { EXPECT_EQ(s.openai_text_model, "gpt-x"); }},
            {R"({"openaiImageQuality":"low"})", [](const AppSettings& s) { EXPECT_EQ(s.openai_image_quality, "low"); }},
            {R"({"openaiImageQuality":"Low"})",
                [](const AppSettings& s) { EXPECT_EQ(s.openai_image_quality, "high"); }},
            {R"({"openaiImageQuality":" medium"})",
                [](const AppSettings& s) { EXPECT_EQ(s.openai_image_quality, "high"); }},
            {R"({"browserPort":80})", [](const AppSettings& s) { EXPECT_EQ(s.browser_port, 9333); }},
            {R"({"browserPort":1024})", [](const AppSettings& s) { EXPECT_EQ(s.browser_port, 1024); }},
            {R"({"browserProfiles":0})", [](const AppSettings& s) { EXPECT_EQ(s.browser_profiles, 1); }},
            {R"({"browserProfiles":12})", [](const AppSettings& s) { EXPECT_EQ(s.browser_profiles, 8); }},
            {R"({"chatUrl":"http://x.example"})",
                [](const AppSettings& s) { EXPECT_EQ(s.chat_url, "https://kept.example"); }},
            {R"({"chatUrl":"  "})", [](const AppSettings& s) { EXPECT_EQ(s.chat_url, ""); }},
            {R"({"cindralUrl":"  http://localhost:8765/api//  "})",
                [](const AppSettings& s) { EXPECT_EQ(s.cindral_url, "http://localhost:8765/api"); }},
            {R"({"cindralUrl":"http://[::1]:9"})",
                [](const AppSettings& s) { EXPECT_EQ(s.cindral_url, "http://[::1]:9"); }},
            {R"({"cindralUrl":"https://localhost:8765"})",
                [](const AppSettings& s) { EXPECT_EQ(s.cindral_url, "http://localhost:1"); }},
            {R"({"cindralUrl":"http://relay.example.com"})",
                [](const AppSettings& s) { EXPECT_EQ(s.cindral_url, "http://localhost:1"); }},
            {R"({"cindralProvider":""})", [](const AppSettings& s) { EXPECT_EQ(s.cindral_provider, "chatgpt"); }},
            {R"({"cindralTextProvider":" gemini "})",
                [](const AppSettings& s) { EXPECT_EQ(s.cindral_text_provider, "gemini"); }},
            {R"({"textProvider":"open-ai"})",
                [](const AppSettings& s) { EXPECT_EQ(s.text_provider, AiProvider::open_ai); }},
            {R"({"textProvider":null})", [](const AppSettings& s) { EXPECT_EQ(s.text_provider, std::nullopt); }},
            {R"({"amazonDomain":" WWW.Amazon.co.uk "})",
                [](const AppSettings& s) { EXPECT_EQ(s.amazon_domain, "amazon.co.uk"); }},
            {R"({"amazonDomain":"evil.com"})", [](const AppSettings& s) { EXPECT_EQ(s.amazon_domain, "amazon.com"); }},
        }) {
        SCOPED_TRACE(c.patch);
        // stored is never modified by the merge, so every row starts from the same values.
        c.check(merge_settings_patch(stored, deserialize_settings_patch(Json::parse(c.patch))));
    }
    // Unlike a bad quality, a wrong text provider is an error and not a silent fallback. "Gemini"
    // fails on its capital letter, whereas " gemini " in the table above is accepted after
    // trimming.
    try {
        merge_settings_patch(stored, deserialize_settings_patch(Json::parse(R"({"cindralTextProvider":"Gemini"})")));
        // Reached only if the merge did not throw; without it the test would pass for the wrong
        // reason.
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "Choose ChatGPT or Gemini for Cindral text");
    }
}

// These fail on type or range while the patch is being deserialized, before any merge rule can
// mend them: 70000 is too large for the port type and -1 is below the unsigned range, whereas a 0
// or 12 for the profiles is readable and is limited later.
TEST(SettingsPatch, UnreadablePatchesAreRefused)
{
    for (auto bad : {R"({"browserPort":70000})", R"({"imageSource":"Provider"})", R"({"describeOnImport":"yes"})",
             R"("x")", R"({"browserProfiles":-1})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(deserialize_settings_patch(Json::parse(bad)), Error);
    }
}

TEST(SettingsPatch, ArrayFormFollowsThePatchFieldOrder)
{
    // The patch lists browserProfiles before browserWindow (the file the other way round).
    SettingsPatch p = deserialize_settings_patch(Json::parse(
        R"([" key ",null,"open-ai",null,null,null,null,null,null,null,false,null,2000,3,"minimized","cindral"])"));
    AppSettings s = merge_settings_patch(default_settings(), p);
    EXPECT_EQ(s.gemini_key, "key");
    EXPECT_EQ(s.image_provider, AiProvider::open_ai);
    EXPECT_FALSE(s.describe_on_import);
    EXPECT_EQ(s.browser_port, 2000);
    EXPECT_EQ(s.browser_profiles, 3);
    EXPECT_EQ(s.browser_window, BrowserWindowMode::minimized);
    EXPECT_EQ(s.image_source, ImageSource::cindral);
    // This field comes after imageSource, the last one in the array, so it keeps its default.
    EXPECT_EQ(s.text_source, TextSource::provider);
    Json too_long = Json::array();
    // 27 elements are too many even though every one is null: surplus values are refused, not
    // ignored.
    for (int i = 0; i < 27; ++i)
        too_long.push_back(nullptr);
    EXPECT_THROW(deserialize_settings_patch(too_long), Error);
}

TEST(SettingsView, KeysInOrder)
{
    test::TempDir dir;
    const std::string json = serialize_settings_view(settings_view(default_settings(), dir.path()));
    std::vector<std::string> keys;
    // ordered_json keeps the keys as they stand in the text, while the library's plain json type
    // sorts them by name and would hide a wrong order.
    const nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(json);
    for (auto it = parsed.begin(); it != parsed.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys,
        (std::vector<std::string>{"geminiKeySet", "openaiKeySet", "geminiKeyHint", "openaiKeyHint", "imageProvider",
            "visionProvider", "textProvider", "geminiImageModel", "openaiImageModel", "geminiTextModel",
            "openaiTextModel", "openaiImageQuality", "describeOnImport", "imageReady", "visionReady", "textReady",
            "path", "browserPath", "browserPort", "browserProfiles", "browserWindow", "imageSource", "textSource",
            "claudePath", "claudeReady", "chatApp", "chatUrl", "cindralUrl", "cindralProvider", "cindralTextProvider",
            "cindralModel", "cindralTool", "amazonDomain", "browserResolved"}));
    EXPECT_EQ(Json::parse(json)["path"], (dir / "settings.json").string());
}

// The view is sent out of the program, so it may carry at most a short hint of a key. This test
// also shows values that are corrected for display although they are stored differently.
TEST(SettingsView, HintsReadinessAndNoKeyMaterial)
{
    test::TempDir dir;
    AppSettings s = default_settings();
    s.gemini_key = " AIzaSyD-secret-tail1234 ";
    s.openai_key = "abc";
    s.image_source = ImageSource::chat_app;
    s.text_source = TextSource::cindral;
    s.cindral_text_provider = " gemini";
    s.browser_profiles = 0;
    s.browser_path = (dir / "missing-browser").string();
    SettingsView v = settings_view(s, dir.path());
    EXPECT_TRUE(v.gemini_key_set);
    // The key is trimmed before its last four characters are taken; otherwise the hint would end
    // in a blank. The three-letter key counts as set but gets no hint, as that would reveal all of
    // it.
    EXPECT_EQ(v.gemini_key_hint, "\u20261234");
    EXPECT_TRUE(v.openai_key_set);
    EXPECT_EQ(v.openai_key_hint, "");
    // The chat app source counts as ready without any provider key, and even though the configured
    // browser does not exist.
    EXPECT_TRUE(v.image_ready);
    // Not ready because of the leading blank in the provider name: the view compares it as stored,
    // while a merge would have trimmed it.
    EXPECT_FALSE(v.text_ready);
    // The setting itself is null; the view fills in the provider that is really used, which is the
    // one for vision.
    EXPECT_EQ(v.text_provider, AiProvider::gemini);
    EXPECT_EQ(v.browser_profiles, 1);
    // A path that leads nowhere becomes an empty text, so that the settings page can still be
    // shown.
    EXPECT_EQ(v.browser_resolved, "");
    std::string json = serialize_settings_view(v);
    EXPECT_EQ(json.find("secret"), std::string::npos);
    EXPECT_EQ(json.find("AIza"), std::string::npos);
    Json parsed = Json::parse(json);
    EXPECT_EQ(parsed.size(), 34u);
    // The ellipsis is written as UTF-8 and not as an escape sequence.
    EXPECT_TRUE(json.starts_with(R"({"geminiKeySet":true,"openaiKeySet":true,"geminiKeyHint":"…1234")"));
    EXPECT_TRUE(json.ends_with(R"("amazonDomain":"amazon.com","browserResolved":""})"));
}

// Pictures, vision and text are judged separately, each by the source and provider chosen for it.
// A provider source needs that provider's key, the relay needs a valid provider name but no key,
// and Claude Code needs its program to be found.
TEST(SettingsView, ReadinessRules)
{
    test::TempDir dir;
    put(dir / "claude", "#!/bin/sh\n");
    struct Case {
        const char* what;
        std::function<void(AppSettings&)> change;
        // The expected flags, in the order in which the rows give them.
        bool image, vision, text, claude;
    };
    const std::string claude = (dir / "claude").string();
    const std::string no_claude = (dir / "no-claude").string();
    // The key must belong to the chosen provider: with only the second provider's key and pictures
    // switched to it, vision and text stay unready. A null text provider follows vision, so
    // switching vision readies both. A key made of blanks, including the wide U+3000, counts as
    // unset. In the last row the program is found but text stays unready, because its source is
    // still the provider.
    for (const Case& c : std::vector<Case>{
             {"nothing set", [](AppSettings&) {}, false, false, false, false},
             {"gemini key serves all three", [](AppSettings& s) { s.gemini_key = "g"; }, true, true, true, false},
             {"blank key is not set", [](AppSettings& s) { s.gemini_key = " \u3000 "; }, false, false, false, false},
             {"image provider's key",
                 [](AppSettings& s) {
                     s.openai_key = "o";
                     s.image_provider = AiProvider::open_ai;
                 },
                 true, false, false, false},
             {"text provider null follows vision",
                 [](AppSettings& s) {
                     s.openai_key = "o";
                     s.vision_provider = AiProvider::open_ai;
                 },
                 false, true, true, false},
             {"text provider set",
                 [](AppSettings& s) {
                     s.openai_key = "o";
                     s.text_provider = AiProvider::open_ai;
                 },
                 false, false, true, false},
             {"relay pictures need a relay provider",
                 [](AppSettings& s) {
                     s.image_source = ImageSource::cindral;
                     s.cindral_provider = "  ";
                 },
                 false, false, false, false},
             {"relay pictures", [](AppSettings& s) { s.image_source = ImageSource::cindral; }, true, false, false,
                 false},
             {"relay text", [](AppSettings& s) { s.text_source = TextSource::cindral; }, false, false, true, false},
             {"relay text, other case",
                 [](AppSettings& s) {
                     s.text_source = TextSource::cindral;
                     s.cindral_text_provider = "Gemini";
                 },
                 false, false, false, false},
             {"claude code found",
                 [&](AppSettings& s) {
                     s.text_source = TextSource::claude_code;
                     s.claude_path = claude;
                 },
                 false, false, true, true},
             {"claude code missing",
                 [&](AppSettings& s) {
                     s.text_source = TextSource::claude_code;
                     s.claude_path = no_claude;
                 },
                 false, false, false, false},
             {"claude found whatever the text source", [&](AppSettings& s) { s.claude_path = claude; }, false, false,
                 false, true},
         }) {
        SCOPED_TRACE(c.what);
        AppSettings s = default_settings();
        s.claude_path = no_claude; // never search this machine
        // Runs after the path above is set, so a row that needs the existing program can replace
        // it.
        c.change(s);
        SettingsView v = settings_view(s, dir.path());
        EXPECT_EQ(v.image_ready, c.image);
        EXPECT_EQ(v.vision_ready, c.vision);
        EXPECT_EQ(v.text_ready, c.text);
        EXPECT_EQ(v.claude_ready, c.claude);
    }
}

// A save writes the full file even when the patch changes nothing: three fields go in and all 26
// come out, with the stored values kept.
TEST(SettingsCommands, EmptyPatchRewritesTheRepairedFile)
{
    SettingsHarness h;
    put(h.dir / "settings.json", R"({"chatApp":"custom","chatUrl":"https://chat.example","openaiKey":"sk-1"})");
    auto saved = h.call("save_settings", R"({"patch":{}})");
    ASSERT_TRUE(saved.ok) << saved.error();
    const std::string written = file_text(h.dir / "settings.json");
    EXPECT_TRUE(written.starts_with("{\n  \"geminiKey\": \"\",\n  \"openaiKey\": \"sk-1\","));
    EXPECT_EQ(Json::parse(written).size(), 26u);
    EXPECT_EQ(Json::parse(saved.json)["chatApp"], "custom");

    // A value that the next read repairs is answered as merged, and shown repaired afterwards.
    auto dola = h.call("save_settings", R"({"patch":{"chatApp":"dola","cindralModel":" m "}})");
    EXPECT_EQ(Json::parse(dola.json)["chatApp"], "dola");
    EXPECT_EQ(Json::parse(dola.json)["cindralModel"], "m");
    // Loading reads the file again and applies the repairs: "dola" is no longer an accepted app,
    // and the model that was just saved is emptied.
    auto loaded = Json::parse(h.call("load_settings").json);
    EXPECT_EQ(loaded["chatApp"], "chat-gpt");
    EXPECT_EQ(loaded["cindralModel"], "");
}

TEST(SettingsCommands, SaveMergesWritesAndNeverShowsKeys)
{
    SettingsHarness h;
    auto saved =
        h.call("save_settings", R"({"patch":{"openaiKey":"  sk-very-secret-9876 ","imageProvider":"open-ai"}})");
    ASSERT_TRUE(saved.ok) << saved.json;
    // The reply may contain the hint below, but no longer piece of the key.
    EXPECT_EQ(saved.json.find("very-secret"), std::string::npos);
    Json view = view_of(saved.json);
    EXPECT_EQ(view["openaiKeyHint"], "\u20269876");
    EXPECT_EQ(view["imageReady"], true);
    // The file, unlike the view, holds the whole key, without its outer blanks.
    EXPECT_EQ(read_settings(h.dir.path()).openai_key, "sk-very-secret-9876");

    auto loaded = h.call("load_settings");
    ASSERT_TRUE(loaded.ok);
    // Nothing in this patch needs repair, so saving and loading must answer with the same text.
    EXPECT_EQ(loaded.json, saved.json);

    auto refused = h.call("save_settings", R"({"patch":{"cindralTextProvider":"CHATGPT","geminiKey":"new"}})");
    EXPECT_EQ(refused.error(), "Choose ChatGPT or Gemini for Cindral text");
    // A refused patch is dropped as a whole: the valid key sent along with the bad provider was
    // not saved.
    EXPECT_EQ(read_settings(h.dir.path()).gemini_key, "");

    auto malformed = h.call("save_settings", R"({"patch":{"browserPort":70000}})");
    EXPECT_EQ(malformed.error(),
        "invalid args `patch` for command `save_settings`: invalid value: integer `70000`, expected u16");

    // A file that is not UTF-8 reads as the defaults once kept aside, so a save can replace it.
    const std::string not_utf8 = "{\"geminiKey\":\"sk-\xff\"}";
    put(h.dir / "settings.json", not_utf8);
    // Captured only to keep the notice about the damaged file out of the test output; the text is
    // not checked.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(h.call("load_settings").ok);
    ASSERT_TRUE(h.call("save_settings", R"({"patch":{"geminiKey":"new"}})").ok);
    testing::internal::GetCapturedStderr();
    // The other half of the patch's effect: the save started from the defaults and replaced the
    // unreadable bytes.
    EXPECT_EQ(read_settings(h.dir.path()).gemini_key, "new");
    int kept = 0;
    for (const auto& entry : fs::directory_iterator(h.dir.path())) {
        if (entry.path().filename().string().starts_with("settings.json.damaged-")) {
            ++kept;
            EXPECT_EQ(file_text(entry.path()), not_utf8);
        }
    }
    // Load and save both met the same damaged bytes, yet only one copy was made.
    EXPECT_EQ(kept, 1);
}

TEST(ProgramLookup, ConfiguredPathsAndSearchMessages)
{
    EXPECT_EQ(amazon::amazon_store_host("amazon.de"), "www.amazon.de");
    EXPECT_EQ(amazon::amazon_store_host("www.www.AMAZON.com"), "www.amazon.com");
    EXPECT_EQ(amazon::amazon_store_host("amazonx.com"), "www.amazon.com");
    EXPECT_EQ(amazon::amazon_store_host("amazon.c_m"), "www.amazon.com");
    try {
        // A configured path that does not exist is an error and does not start a search, so a
        // typing mistake is not hidden by some other browser. The message shows the path without
        // its outer blanks.
        chrome::find_browser_executable(" /no/such/browser ");
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()),
            "no browser at /no/such/browser — clear the path in Settings to search the usual places");
    }
    try {
        claudecode::find_claude_cli("/no/claude");
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(
            std::string(e.what()), "no Claude Code CLI at /no/claude — clear the path in Settings to search for it");
    }
    test::TempDir dir;
    put(dir / "claude", "#!/bin/sh\n");
    // The search is for a program that can be run, so the script gets its execute permission
    // before the lookup.
    fs::permissions(dir / "claude", fs::perms::owner_all);
    // Copied into strings, since the pointer from getenv may become invalid after setenv. The
    // check for null is needed because a std::string cannot be made from a null pointer.
    std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    std::string old_home = std::getenv("HOME") ? std::getenv("HOME") : "";
    // PATH is reduced to the test folder and HOME points to a folder that was never created, so a
    // copy installed on this machine cannot be found instead.
    setenv("PATH", dir.path().c_str(), 1);
    setenv("HOME", (dir / "home").c_str(), 1);
    // EXPECT rather than ASSERT, so that a wrong result does not end the test before PATH and HOME
    // are put back for the tests that follow.
    EXPECT_EQ(claudecode::find_claude_cli(""), dir / "claude");
    setenv("PATH", old_path.c_str(), 1);
    setenv("HOME", old_home.c_str(), 1);
}
