/*
 * Checks how the settings, prices and styles files are read, repaired and saved, and how costs,
 * image sizes and browser launches are worked out. Each file test uses its own temporary folder:
 * it puts raw text there, calls a reader such as read_settings, then compares both the returned
 * value and the bytes left on disk. The second comparison matters because a read may leave the
 * file alone, rewrite it, or add a copy with ".damaged-" in its name. The price commands go
 * through SettingsHarness instead, while the cost, size and launch tests work on plain values
 * without any disk access.
 */
#include "app/state.hpp"
#include "base/error.hpp"
#include "base/files.hpp"
#include "commands/harness.hpp"
#include "settings/browser_launch.hpp"
#include "settings/prices.hpp"
#include "settings/styles.hpp"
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

// Runs commands by name against a Store that points at dir. The field order matters: dir is
// constructed first and destroyed last, so its path is ready for the constructor body and the
// folder object outlives the harness.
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

// Reading needs no file and creates none. An empty object is valid too: absent fields take their
// defaults, and that alone is no reason to rewrite the file.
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
        // True when the repair changed a value, so the read also has to save the result; false
        // when the file must keep its exact bytes.
        bool rewritten;
        std::function<void(const AppSettings&)> check;
    };
    // A custom chat app needs a URL that starts with lower-case https once outer blanks are
    // ignored. The padded URL passes and its file is left as it is, while the upper-case scheme
    // drops the app back to chat_gpt. Old model names are replaced only on an exact match, so the
    // capitalised one in the image field stays.
    for (const Case& c : std::vector<Case>{
             {R"({"chatApp":"dola"})", true, [](const AppSettings& s) { EXPECT_EQ(s.chat_app, ChatApp::chat_gpt); }},
             {R"({"chatApp":"custom","chatUrl":"  https://chat.example  "})", false,
                 [](const AppSettings& s) { EXPECT_EQ(s.chat_app, ChatApp::custom); }},
             {R"({"chatApp":"custom","chatUrl":"HTTPS://chat.example"})", true,
                 [](const AppSettings& s) {
                     EXPECT_EQ(s.chat_app, ChatApp::chat_gpt);
                     // Only the app choice is repaired; the URL that was refused is kept as the
                     // user typed it.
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
            // The rewritten text has to parse to the value that the read returned, otherwise the
            // next start would show other settings than this one.
            EXPECT_EQ(parse_settings_text(after), s);
            EXPECT_TRUE(after.starts_with("{\n  \"geminiKey\": "));
            // The last field is a string and no newline follows the closing brace.
            EXPECT_TRUE(after.ends_with("\"\n}"));
        }
    }
}

// One bad field discards the whole file: in the first row the valid second key is not used either.
// The original stays in place byte for byte, and exactly one copy of it appears beside it.
TEST(SettingsFile, DamagedFileReadsDefaultsButIsKeptAside)
{
    // The rows are null for a string, a port above 65535, a port given as text, 256 where 255 is
    // the most a byte holds, a number for a flag, an enum name in the wrong case, a repeated key,
    // a leading byte order mark, a trailing comma, and text after the closing brace.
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
    // Lists the folder afresh on each call, so the same lambda serves before and after the rename
    // and the second kind of damage.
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
    // The notice has to name the copy so that the user can find it, but must not quote the
    // content, which holds a key.
    EXPECT_NE(said.find("settings.json.damaged-"), std::string::npos);
    EXPECT_EQ(said.find("sk-secret"), std::string::npos);
    auto kept = kept_copies();
    // ASSERT rather than EXPECT, because kept[0] below would be out of bounds if no copy had been
    // made.
    ASSERT_EQ(kept.size(), 1u);
    struct stat st { };
    ASSERT_EQ(::stat(kept[0].c_str(), &st), 0);
    // The copy holds the same keys as the settings file, so it needs the same owner-only mode.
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
    // Copies are told apart by content: the renamed one still counts for the first text, and the
    // new text adds the second.
    EXPECT_EQ(kept_copies().size(), 2u);
}

// Two different damaged contents read in quick succession must both survive, so a file name built
// from the time in seconds alone would not be enough. Settings, prices and styles all have to
// follow this rule.
TEST(SettingsFile, DamagedFilesAreKeptAsideUnderUniqueNames)
{
    struct Case {
        std::string name;
        std::string first; // damaged contents, read one after the other
        std::string second; // within the same second
        std::function<void(const fs::path&)> read;
    };
    // The value alone is 16 MiB plus one byte, so the file is damaged by its size although its
    // JSON is well formed.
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
        // Collects the contents of the copies rather than their names, which depend on the clock.
        // They are sorted because a directory listing has no fixed order. The 32 MiB limit leaves
        // room for the copy of the oversized file.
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
        // Three reads leave two copies: the first content was read twice but kept once.
        EXPECT_EQ(kept(), expected);
        EXPECT_EQ(file_text(dir / c.name), c.second);
    }
}

// The parser accepts more than the writer produces: unknown keys with deep nesting, fields given
// by position, and an enum written as an object with one key.
TEST(SettingsFile, LenientShapes)
{
    std::string deep = std::string(300, '[') + std::string(300, ']');
    AppSettings s = parse_settings_text(R"({"other":)" + deep + R"(,"openaiKey":"k","browserProfiles":200})");
    EXPECT_EQ(s.openai_key, "k");
    // Parsing takes any count that fits a byte. The limit of 8 profiles is applied elsewhere, so
    // 200 must come through unchanged here.
    EXPECT_EQ(s.browser_profiles, 200);
    EXPECT_EQ(parse_settings_text(settings_file_text(s)), s);

    AppSettings custom = default_settings();
    custom.gemini_key = "g";
    custom.text_provider = AiProvider::open_ai;
    custom.browser_port = 1234;
    // Goes through the written text to get each field's JSON form, so the array below holds the
    // same values in the order in which the file lists them.
    Json fields = Json::parse(settings_file_text(custom));
    std::string array = "[";
    for (auto key : {"geminiKey", "openaiKey", "imageProvider", "visionProvider", "textProvider", "geminiImageModel",
             "openaiImageModel", "geminiTextModel", "openaiTextModel", "openaiImageQuality", "describeOnImport",
             "browserPath", "browserPort", "browserWindow", "browserProfiles", "imageSource", "textSource",
             "claudePath", "chatApp", "chatUrl", "cindralUrl", "cindralProvider", "cindralTextProvider", "cindralModel",
             "cindralTool", "amazonDomain"})
        array += (array.size() > 1 ? "," : "") + fields[key].dump();
    // A value in the wrong position would change a field or fail to parse, so this pins the order
    // of all 26 fields. One element more is refused.
    EXPECT_EQ(parse_settings_text(array + "]"), custom);
    EXPECT_THROW(parse_settings_text(array + ",\"extra\"]"), Error);
    EXPECT_EQ(parse_settings_text(R"({"textProvider":{"open-ai":null}})").text_provider, AiProvider::open_ai);
}

TEST(SettingsFile, WrittenWithOwnerOnlyMode)
{
    test::TempDir dir;
    // The settings file holds keys in plain text, so a newly written one must be readable by its
    // owner only.
    write_settings(dir.path(), default_settings());
    struct stat st { };
    ASSERT_EQ(::stat((dir / "settings.json").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A file without a version, or with version 1, is replaced by the built-in prices, even if it
// lists models of its own. A version 2 file is never rewritten here: absent models are filled in
// for the result only, and a bad kind or trailing text gives the built-in prices and leaves the
// file as it was.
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
        // With no file at the start there is nothing to compare, so that row counts as rewritten;
        // the read just before it expects the file to be there by now.
        EXPECT_EQ(c.file == nullptr || after != c.file, c.rewritten);
    }
    test::TempDir dir;
    put(dir / "prices.json", R"({"version":2,"models":[{"id":"only"}],"qualityHigh":4})");
    Prices one = read_prices(dir.path());
    ASSERT_EQ(one.models.size(), 1u);
    // A model that gives only its id is taken as an image model billed per image.
    EXPECT_EQ(one.models[0].kind, ModelKind::image);
    EXPECT_EQ(one.models[0].billing, Billing::per_image);
    write_prices(dir.path(), one);
    std::string text = file_text(dir / "prices.json");
    // The whole number 4 is read as a floating-point value and is written back as 4.0.
    EXPECT_NE(text.find("\"qualityHigh\": 4.0"), std::string::npos);
    EXPECT_TRUE(text.starts_with("{\n  \"version\": 2,\n  \"models\": [\n    {\n      \"id\": \"only\","));
    EXPECT_EQ(parse_prices_text(text), one);
}

// The reply echoes the received prices with their gaps filled, not the stored form. A missing
// version is answered as 0, yet the following load shows version 2 and keeps the 5.0, so the saved
// file is not mistaken for an old one and replaced.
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
    // Token prices count per million, so this is the input price plus the output price. Ids must
    // match exactly: another case or a trailing blank costs 0 instead of raising an error.
    EXPECT_DOUBLE_EQ(text_call_cost(p.models, "gemini-3.1-pro-preview", 1'000'000, 1'000'000), 14.0);
    EXPECT_EQ(text_call_cost(p.models, "GPT-5.1", 1000, 1000), 0.0);
    EXPECT_EQ(text_call_cost(p.models, "gpt-5.1 ", 1000, 1000), 0.0);
    EXPECT_DOUBLE_EQ(image_cost_usd(p, "gemini-3-pro-image-preview", 4000, 4000, "high"), 0.134);
    EXPECT_DOUBLE_EQ(image_cost_usd(p, "unknown", 10, 10, std::nullopt), 0.15);
    // 2000 x 1000 is 2 megapixels, at 0.05 each, times 0.11 for low quality. An unknown quality
    // leaves out the factor. 10 x 10 would be 0.0001 megapixels but is charged as 0.01.
    EXPECT_DOUBLE_EQ(image_cost_usd(p, "gpt-image-2", 2000, 1000, "low"), 2 * 0.05 * 0.11);
    EXPECT_DOUBLE_EQ(image_cost_usd(p, "gpt-image-2", 2000, 1000, "other"), 2 * 0.05);
    EXPECT_DOUBLE_EQ(image_cost_usd(p, "gpt-image-2", 10, 10, std::nullopt), 0.01 * 0.05);
    // Put at the front because the first entry with a given id sets the price: one million input
    // tokens at 1 cost 1.0.
    p.models.insert(p.models.begin(), ModelPrice{"gpt-5.1", ModelKind::text, Billing::tokens, 0, 0, 1, 1});
    EXPECT_DOUBLE_EQ(text_call_cost(p.models, "gpt-5.1", 1'000'000, 0), 1.0);
}

TEST(Costs, ImageRequestSize)
{
    struct Case {
        std::uint32_t w, h;
        PixelSize out;
    };
    // The sides in every result are multiples of 16. 2550 x 3300 shrinks to a height of 2160,
    // where the width would be 1669 and becomes 1664. Very flat shapes are brought to about 3:1,
    // so 8000 x 1000 becomes 3840 x 1280, and 100 is raised to 256.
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
    // Index 0 uses the plain folder name and index n gets the suffix n + 1. An index above 7 is
    // treated as 7, so 200 gives profile 8 on port 9333 + 7 = 9340. The port stops at the top of
    // its range: 65530 + 7 gives 65535 instead of wrapping round to 1.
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
