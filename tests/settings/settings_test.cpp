#include "amazon/store_host.hpp"
#include "app/state.hpp"
#include "base/error.hpp"
#include "base/files.hpp"
#include "chrome/find_browser.hpp"
#include "claudecode/find_cli.hpp"
#include "commands/harness.hpp"
#include "settings/browser_launch.hpp"
#include "settings/prices.hpp"
#include "settings/styles.hpp"
#include "settings/view.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <functional>

using namespace folvyn;
using namespace folvyn::settings;

namespace {

std::string file_text(const fs::path& path) { return read_file_text(path); }

void put(const fs::path& path, std::string_view text) { write_file_atomic(path, text); }

Json view_of(const std::string& json) { return Json::parse(json); }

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

TEST(SettingsFile, MissingOrEmptyReadsDefaultsWithoutWriting)
{
    test::TempDir dir;
    EXPECT_EQ(read_settings(dir.path()), default_settings());
    EXPECT_FALSE(fs::exists(dir / "settings.json"));
    put(dir / "settings.json", "{}");
    EXPECT_EQ(read_settings(dir.path()), default_settings());
    EXPECT_EQ(file_text(dir / "settings.json"), "{}");
}

TEST(SettingsFile, RepairsAreAppliedAndWrittenBack)
{
    struct Case {
        const char* file;
        bool rewritten;
        std::function<void(const AppSettings&)> check;
    };
    for (const Case& c : std::vector<Case>{
             {R"({"chatApp":"dola"})", true, [](const AppSettings& s) { EXPECT_EQ(s.chat_app, ChatApp::chat_gpt); }},
             {R"({"chatApp":"custom","chatUrl":"  https://chat.example  "})", false,
                 [](const AppSettings& s) { EXPECT_EQ(s.chat_app, ChatApp::custom); }},
             {R"({"chatApp":"custom","chatUrl":"HTTPS://chat.example"})", true,
                 [](const AppSettings& s) {
                     EXPECT_EQ(s.chat_app, ChatApp::chat_gpt);
                     EXPECT_EQ(s.chat_url, "HTTPS://chat.example");
                 }},
             {R"({"geminiTextModel":"gemini-2.5-pro-preview"})", true,
                 [](const AppSettings& s) { EXPECT_EQ(s.gemini_text_model, "gemini-3.1-pro-preview"); }},
             {R"({"geminiImageModel":"Gemini-2.5-pro-preview"})", false,
                 [](const AppSettings& s) { EXPECT_EQ(s.gemini_image_model, "Gemini-2.5-pro-preview"); }},
             {R"({"cindralModel":"x","cindralTool":"y"})", true,
                 [](const AppSettings& s) {
                     EXPECT_EQ(s.cindral_model, "");
                     EXPECT_EQ(s.cindral_tool, "");
                 }},
         }) {
        SCOPED_TRACE(c.file);
        test::TempDir dir;
        put(dir / "settings.json", c.file);
        AppSettings s = read_settings(dir.path());
        c.check(s);
        std::string after = file_text(dir / "settings.json");
        EXPECT_EQ(after != c.file, c.rewritten);
        if (c.rewritten) {
            EXPECT_EQ(parse_settings_text(after), s);
            EXPECT_TRUE(after.starts_with("{\n  \"geminiKey\": "));
            EXPECT_TRUE(after.ends_with("\"\n}"));
        }
    }
}

TEST(SettingsFile, DamagedFileReadsDefaultsButIsKeptAside)
{
    for (const char* bad :
        {R"({"geminiKey":null,"openaiKey":"sk-secret"})", R"({"browserPort":70000})", R"({"browserPort":"9333"})",
            R"({"browserProfiles":256})", R"({"describeOnImport":0})", R"({"imageProvider":"Gemini"})",
            R"({"openaiKey":"a","openaiKey":"b"})", "\xef\xbb\xbf{}", R"({"geminiKey":"k",})", R"({} x)"}) {
        SCOPED_TRACE(bad);
        test::TempDir dir;
        put(dir / "settings.json", bad);
        EXPECT_EQ(read_settings(dir.path()), default_settings());
        EXPECT_EQ(file_text(dir / "settings.json"), bad);
        int kept = 0;
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            if (entry.path().filename().string().starts_with("settings.json.damaged-")) {
                ++kept;
                EXPECT_EQ(file_text(entry.path()), bad);
            }
        }
        EXPECT_EQ(kept, 1);
    }
}

TEST(SettingsFile, DamagedFileIsKeptOnceAndItsKeysStayOffStderr)
{
    test::TempDir dir;
    const std::string bad = R"({"openaiKey":"sk-secret-4321","browserPort":"9333"})";
    put(dir / "settings.json", bad);
    auto kept_copies = [&] {
        std::vector<fs::path> kept;
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            if (entry.path().filename().string().starts_with("settings.json.damaged-"))
                kept.push_back(entry.path());
        }
        return kept;
    };
    testing::internal::CaptureStderr();
    EXPECT_EQ(read_settings(dir.path()), default_settings());
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("settings.json.damaged-"), std::string::npos);
    EXPECT_EQ(said.find("sk-secret"), std::string::npos);
    auto kept = kept_copies();
    ASSERT_EQ(kept.size(), 1u);
    struct stat st { };
    ASSERT_EQ(::stat(kept[0].c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Read again in a later second (the copy made "earlier"): no second copy, no second line.
    fs::rename(kept[0], dir / "settings.json.damaged-2000-01-01T00-00-00Z");
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(read_settings(dir.path()), default_settings());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(kept_copies().size(), 1u);

    // Other damaged content is kept as well.
    put(dir / "settings.json", "{");
    testing::internal::CaptureStderr();
    read_settings(dir.path());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(kept_copies().size(), 2u);
}

TEST(SettingsFile, DamagedFilesAreKeptAsideUnderUniqueNames)
{
    struct Case {
        std::string name;
        std::string first; // damaged contents, read one after the other
        std::string second; // within the same second
        std::function<void(const fs::path&)> read;
    };
    const std::string too_large = "{\"geminiKey\":\"" + std::string((16u << 20) + 1, 'k') + "\"}";
    for (const Case& c : std::initializer_list<Case>{
             {"settings.json", "{\"geminiKey\":\"caf\xe9\"}", too_large,
                 [](const fs::path& d) { EXPECT_EQ(read_settings(d), default_settings()); }},
             {"prices.json", R"({"version":2,"models":"none"})", "{",
                 [](const fs::path& d) { EXPECT_EQ(read_prices(d), default_prices()); }},
             {"styles.json", R"([{"artMode":"sepia"}])", "[",
                 [](const fs::path& d) { EXPECT_EQ(load_styles(d), builtin_styles()); }},
         }) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        auto kept = [&] {
            std::vector<std::string> contents;
            for (const auto& entry : fs::directory_iterator(dir.path())) {
                if (entry.path().filename().string().starts_with(c.name + ".damaged-"))
                    contents.push_back(read_file_text(entry.path(), 32u << 20));
            }
            std::sort(contents.begin(), contents.end());
            return contents;
        };
        testing::internal::CaptureStderr();
        put(dir / c.name, c.first);
        c.read(dir.path());
        c.read(dir.path()); // the same content is kept once
        put(dir / c.name, c.second);
        c.read(dir.path());
        testing::internal::GetCapturedStderr();
        std::vector<std::string> expected{c.first, c.second};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(kept(), expected);
        EXPECT_EQ(file_text(dir / c.name), c.second);
    }
}

TEST(SettingsFile, LenientShapes)
{
    std::string deep = std::string(300, '[') + std::string(300, ']');
    AppSettings s = parse_settings_text(R"({"other":)" + deep + R"(,"openaiKey":"k","browserProfiles":200})");
    EXPECT_EQ(s.openai_key, "k");
    EXPECT_EQ(s.browser_profiles, 200);
    EXPECT_EQ(parse_settings_text(settings_file_text(s)), s);

    AppSettings custom = default_settings();
    custom.gemini_key = "g";
    custom.text_provider = AiProvider::open_ai;
    custom.browser_port = 1234;
    Json fields = Json::parse(settings_file_text(custom));
    std::string array = "[";
    for (auto key : {"geminiKey", "openaiKey", "imageProvider", "visionProvider", "textProvider", "geminiImageModel",
             "openaiImageModel", "geminiTextModel", "openaiTextModel", "openaiImageQuality", "describeOnImport",
             "browserPath", "browserPort", "browserWindow", "browserProfiles", "imageSource", "textSource",
             "claudePath", "chatApp", "chatUrl", "cindralUrl", "cindralProvider", "cindralTextProvider", "cindralModel",
             "cindralTool", "amazonDomain"})
        array += (array.size() > 1 ? "," : "") + fields[key].dump();
    EXPECT_EQ(parse_settings_text(array + "]"), custom);
    EXPECT_THROW(parse_settings_text(array + ",\"extra\"]"), Error);
    EXPECT_EQ(parse_settings_text(R"({"textProvider":{"open-ai":null}})").text_provider, AiProvider::open_ai);
}

TEST(SettingsFile, WrittenWithOwnerOnlyMode)
{
    test::TempDir dir;
    write_settings(dir.path(), default_settings());
    struct stat st { };
    ASSERT_EQ(::stat((dir / "settings.json").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(SettingsPatch, MergeRules)
{
    struct Case {
        const char* patch;
        std::function<void(const AppSettings&)> check;
    };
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
        c.check(merge_settings_patch(stored, deserialize_settings_patch(Json::parse(c.patch))));
    }
    try {
        merge_settings_patch(stored, deserialize_settings_patch(Json::parse(R"({"cindralTextProvider":"Gemini"})")));
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "Choose ChatGPT or Gemini for Cindral text");
    }
}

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
    EXPECT_EQ(s.text_source, TextSource::provider);
    Json too_long = Json::array();
    for (int i = 0; i < 27; ++i)
        too_long.push_back(nullptr);
    EXPECT_THROW(deserialize_settings_patch(too_long), Error);
}

TEST(SettingsView, KeysInOrder)
{
    test::TempDir dir;
    const std::string json = serialize_settings_view(settings_view(default_settings(), dir.path()));
    std::vector<std::string> keys;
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
    EXPECT_EQ(v.gemini_key_hint, "\u20261234");
    EXPECT_TRUE(v.openai_key_set);
    EXPECT_EQ(v.openai_key_hint, "");
    EXPECT_TRUE(v.image_ready);
    EXPECT_FALSE(v.text_ready);
    EXPECT_EQ(v.text_provider, AiProvider::gemini);
    EXPECT_EQ(v.browser_profiles, 1);
    EXPECT_EQ(v.browser_resolved, "");
    std::string json = serialize_settings_view(v);
    EXPECT_EQ(json.find("secret"), std::string::npos);
    EXPECT_EQ(json.find("AIza"), std::string::npos);
    Json parsed = Json::parse(json);
    EXPECT_EQ(parsed.size(), 34u);
    EXPECT_TRUE(json.starts_with(R"({"geminiKeySet":true,"openaiKeySet":true,"geminiKeyHint":"…1234")"));
    EXPECT_TRUE(json.ends_with(R"("amazonDomain":"amazon.com","browserResolved":""})"));
}

TEST(SettingsView, ReadinessRules)
{
    test::TempDir dir;
    put(dir / "claude", "#!/bin/sh\n");
    struct Case {
        const char* what;
        std::function<void(AppSettings&)> change;
        bool image, vision, text, claude;
    };
    const std::string claude = (dir / "claude").string();
    const std::string no_claude = (dir / "no-claude").string();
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
        c.change(s);
        SettingsView v = settings_view(s, dir.path());
        EXPECT_EQ(v.image_ready, c.image);
        EXPECT_EQ(v.vision_ready, c.vision);
        EXPECT_EQ(v.text_ready, c.text);
        EXPECT_EQ(v.claude_ready, c.claude);
    }
}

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
    EXPECT_EQ(saved.json.find("very-secret"), std::string::npos);
    Json view = view_of(saved.json);
    EXPECT_EQ(view["openaiKeyHint"], "\u20269876");
    EXPECT_EQ(view["imageReady"], true);
    EXPECT_EQ(read_settings(h.dir.path()).openai_key, "sk-very-secret-9876");

    auto loaded = h.call("load_settings");
    ASSERT_TRUE(loaded.ok);
    EXPECT_EQ(loaded.json, saved.json);

    auto refused = h.call("save_settings", R"({"patch":{"cindralTextProvider":"CHATGPT","geminiKey":"new"}})");
    EXPECT_EQ(refused.error(), "Choose ChatGPT or Gemini for Cindral text");
    EXPECT_EQ(read_settings(h.dir.path()).gemini_key, "");

    auto malformed = h.call("save_settings", R"({"patch":{"browserPort":70000}})");
    EXPECT_EQ(malformed.error(),
        "invalid args `patch` for command `save_settings`: invalid value: integer `70000`, expected u16");

    // A file that is not UTF-8 reads as the defaults once kept aside, so a save can replace it.
    const std::string not_utf8 = "{\"geminiKey\":\"sk-\xff\"}";
    put(h.dir / "settings.json", not_utf8);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(h.call("load_settings").ok);
    ASSERT_TRUE(h.call("save_settings", R"({"patch":{"geminiKey":"new"}})").ok);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_settings(h.dir.path()).gemini_key, "new");
    int kept = 0;
    for (const auto& entry : fs::directory_iterator(h.dir.path())) {
        if (entry.path().filename().string().starts_with("settings.json.damaged-")) {
            ++kept;
            EXPECT_EQ(file_text(entry.path()), not_utf8);
        }
    }
    EXPECT_EQ(kept, 1);
}

TEST(Prices, FileRules)
{
    struct Case {
        const char* file; // nullptr: no file
        bool built_in;
        bool rewritten;
    };
    for (const Case& c : std::initializer_list<Case>{
             {nullptr, true, true},
             {"{}", true, true},
             {R"({"version":2})", true, false},
             {R"({"version":1,"models":[{"id":"mine"}]})", true, true},
             {R"({"version":2,"models":[{"id":"x","kind":"Image"}]})", true, false},
             {R"({"version":2} ])", true, false},
         }) {
        SCOPED_TRACE(c.file ? c.file : "(none)");
        test::TempDir dir;
        if (c.file)
            put(dir / "prices.json", c.file);
        Prices p = read_prices(dir.path());
        EXPECT_EQ(p == default_prices(), c.built_in);
        std::string after = file_text(dir / "prices.json");
        EXPECT_EQ(c.file == nullptr || after != c.file, c.rewritten);
    }
    test::TempDir dir;
    put(dir / "prices.json", R"({"version":2,"models":[{"id":"only"}],"qualityHigh":4})");
    Prices one = read_prices(dir.path());
    ASSERT_EQ(one.models.size(), 1u);
    EXPECT_EQ(one.models[0].kind, ModelKind::image);
    EXPECT_EQ(one.models[0].billing, Billing::per_image);
    write_prices(dir.path(), one);
    std::string text = file_text(dir / "prices.json");
    EXPECT_NE(text.find("\"qualityHigh\": 4.0"), std::string::npos);
    EXPECT_TRUE(text.starts_with("{\n  \"version\": 2,\n  \"models\": [\n    {\n      \"id\": \"only\","));
    EXPECT_EQ(parse_prices_text(text), one);
}

TEST(Prices, SaveAnswersWhatItReceived)
{
    SettingsHarness h;
    auto saved = h.call("save_prices", R"({"prices":{"qualityHigh":5}})");
    ASSERT_TRUE(saved.ok) << saved.json;
    Json reply = Json::parse(saved.json);
    EXPECT_EQ(reply["version"], 0);
    EXPECT_EQ(reply["models"].size(), 7u);
    EXPECT_TRUE(saved.json.starts_with(R"({"version":0,"models":[{"id":"gemini-3-pro-image-preview","kind":"image")"));
    auto loaded = Json::parse(h.call("load_prices").json);
    EXPECT_EQ(loaded["version"], 2);
    EXPECT_EQ(loaded["qualityHigh"], 5.0);
    EXPECT_EQ(Json::parse(h.call("save_prices", R"({"prices":{"version":7,"models":[]}})").json)["version"], 7);
    EXPECT_EQ(h.call("save_prices", R"({"prices":{"models":[{"kind":"video"}]}})").error(),
        "invalid args `prices` for command `save_prices`: unknown variant `video`, expected one of `image`, `vision`, "
        "`text`");
}

TEST(Costs, TokenAndImageRules)
{
    Prices p = default_prices();
    EXPECT_DOUBLE_EQ(text_call_cost(p.models, "gemini-3.1-pro-preview", 1'000'000, 1'000'000), 14.0);
    EXPECT_EQ(text_call_cost(p.models, "GPT-5.1", 1000, 1000), 0.0);
    EXPECT_EQ(text_call_cost(p.models, "gpt-5.1 ", 1000, 1000), 0.0);
    EXPECT_DOUBLE_EQ(image_cost_usd(p, "gemini-3-pro-image-preview", 4000, 4000, "high"), 0.134);
    EXPECT_DOUBLE_EQ(image_cost_usd(p, "unknown", 10, 10, std::nullopt), 0.15);
    EXPECT_DOUBLE_EQ(image_cost_usd(p, "gpt-image-2", 2000, 1000, "low"), 2 * 0.05 * 0.11);
    EXPECT_DOUBLE_EQ(image_cost_usd(p, "gpt-image-2", 2000, 1000, "other"), 2 * 0.05);
    EXPECT_DOUBLE_EQ(image_cost_usd(p, "gpt-image-2", 10, 10, std::nullopt), 0.01 * 0.05);
    p.models.insert(p.models.begin(), ModelPrice{"gpt-5.1", ModelKind::text, Billing::tokens, 0, 0, 1, 1});
    EXPECT_DOUBLE_EQ(text_call_cost(p.models, "gpt-5.1", 1'000'000, 0), 1.0);
}

TEST(Costs, ImageRequestSize)
{
    struct Case {
        std::uint32_t w, h;
        PixelSize out;
    };
    for (const Case& c : std::initializer_list<Case>{{1024, 1024, {1024, 1024}}, {2550, 3300, {1664, 2160}},
             {100, 100, {256, 256}}, {3000, 200, {3008, 1008}}, {8000, 1000, {3840, 1280}}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_EQ(image_request_size(c.w, c.h), c.out);
    }
}

TEST(BrowserLaunch, ProfilesAndPorts)
{
    AppSettings s = default_settings();
    fs::path data = "/data";
    struct Case {
        std::uint16_t port;
        std::uint8_t index;
        const char* folder;
        std::uint16_t out;
    };
    for (const Case& c :
        std::initializer_list<Case>{{9333, 0, "browser-profile", 9333}, {9333, 3, "browser-profile-4", 9336},
            {9333, 7, "browser-profile-8", 9340}, {9333, 200, "browser-profile-8", 9340},
            {65530, 7, "browser-profile-8", 65535}, {0, 2, "browser-profile-3", 2}}) {
        s.browser_port = c.port;
        auto launch = browser_launch_config(s, data, c.index);
        EXPECT_EQ(launch.folder, data / c.folder);
        EXPECT_EQ(launch.port, c.out);
    }
}

TEST(ProgramLookup, ConfiguredPathsAndSearchMessages)
{
    EXPECT_EQ(amazon::amazon_store_host("amazon.de"), "www.amazon.de");
    EXPECT_EQ(amazon::amazon_store_host("www.www.AMAZON.com"), "www.amazon.com");
    EXPECT_EQ(amazon::amazon_store_host("amazonx.com"), "www.amazon.com");
    EXPECT_EQ(amazon::amazon_store_host("amazon.c_m"), "www.amazon.com");
    try {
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
    fs::permissions(dir / "claude", fs::perms::owner_all);
    std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    std::string old_home = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("PATH", dir.path().c_str(), 1);
    setenv("HOME", (dir / "home").c_str(), 1);
    EXPECT_EQ(claudecode::find_claude_cli(""), dir / "claude");
    setenv("PATH", old_path.c_str(), 1);
    setenv("HOME", old_home.c_str(), 1);
}
