/*
 * Checks what the page may ask of the desktop: opening addresses and paths, revealing files and
 * showing dialogs. A request goes by service name, operation name and JSON arguments to
 * ShellServices, which refuses it or passes it on to RecordingDesktop, and the outcome comes back
 * as a Reply whose text is JSON. RecordingDesktop notes what it was told to open and answers
 * dialogs from values that a test sets before the call. The last test is separate and checks how
 * the data folder is chosen from environment variables.
 */
#include "shell_core/services.hpp"

#include "base/files.hpp"
#include "shell_core/xdg.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <map>

using namespace folvyn;
using namespace folvyn::shell_core;
namespace fs = std::filesystem;

namespace {

// Each dialog calls done before it returns, so a test can read the reply straight after the call
// without an event loop.
struct RecordingDesktop : Desktop {
    std::vector<std::string> opened;
    std::vector<fs::path> revealed;
    std::vector<std::string> next_paths;
    bool next_confirm = false;
    OpenDialogOptions last_open;

    // Hands over all prepared paths, whatever the options say; reducing them to one for a single
    // choice is left to ShellServices.
    void open_dialog(const OpenDialogOptions& options, std::function<void(std::vector<std::string>)> done) override
    {
        last_open = options;
        done(next_paths);
    }
    void save_dialog(const SaveDialogOptions&, std::function<void(std::optional<std::string>)> done) override
    {
        // An empty next_paths plays the part of a cancelled dialog.
        done(next_paths.empty() ? std::nullopt : std::optional(next_paths.front()));
    }
    void message_dialog(const MessageOptions&, std::function<void()> done) override { done(); }
    void confirm_dialog(const MessageOptions&, std::function<void(bool)> done) override { done(next_confirm); }
    void open_with_system(const std::string& uri) override { opened.push_back(uri); }
    void reveal_in_folder(const fs::path& path) override { revealed.push_back(path); }
};

class Services : public ::testing::Test {
protected:
    void SetUp() override
    {
        home = dir.path() / "home";
        app_data = home / ".local" / "share" / "com.tarnel.quelb";
        fs::create_directories(app_data / "projects" / "b1" / "out");
        fs::create_directories(home / "Documents");
        // "mnt" lies beside "home" in the temporary folder, so it is outside every allowed folder,
        // as a second drive would be.
        fs::create_directories(dir.path() / "mnt" / "usb");
        write_file_atomic(app_data / "projects" / "b1" / "out" / "book-interior.pdf", std::string_view("%PDF"));
        write_file_atomic(home / "Documents" / "notes.txt", std::string_view("n"));
        write_file_atomic(dir.path() / "mnt" / "usb" / "export.pdf", std::string_view("%PDF"));
        // The link's own path is below Documents, but what it leads to is not.
        fs::create_symlink(dir.path() / "mnt" / "usb", home / "Documents" / "usb-link");
        services = std::make_unique<ShellServices>(
            desktop, open_path_rules({app_data, home / "Desktop", home / "Documents", home / "Downloads", home}));
    }

    app::Reply call(std::string_view service, std::string_view operation, const Json& args)
    {
        app::Reply reply;
        int calls = 0;
        // The callback writes to local variables by reference, so it has to run before
        // services->call returns. The counter makes sure that each request, refused or not, is
        // answered exactly once.
        services->call(service, operation, args, [&](app::Reply r) {
            reply = std::move(r);
            ++calls;
        });
        EXPECT_EQ(calls, 1);
        return reply;
    }

    test::TempDir dir;
    fs::path home;
    fs::path app_data;
    RecordingDesktop desktop;
    std::unique_ptr<ShellServices> services;
};

TEST_F(Services, OpenUrlFollowsTheAllowList)
{
    // An operation without a result replies with the JSON text null, not with an empty text.
    EXPECT_EQ(call("opener", "open_url", {{"url", "https://www.amazon.com/dp/B0X"}}), (app::Reply{true, "null"}));
    // The host is the allowed one, but the scheme is not. The next address begins with the same
    // host name and goes on with ".br", so comparing only the beginning would wrongly accept it.
    EXPECT_EQ(call("opener", "open_url", {{"url", "http://www.amazon.com/dp/B0X"}}),
        (app::Reply{false, R"("the address is not allowed: http://www.amazon.com/dp/B0X")"}));
    EXPECT_EQ(call("opener", "open_url", {{"url", "https://www.amazon.com.br/"}}).ok, false);
    EXPECT_EQ(call("opener", "open_url", Json::object()),
        (app::Reply{false, R"("opener.open_url needs the text argument url")"}));
    // Only the accepted address reached the desktop; the three refused calls left no trace there.
    EXPECT_EQ(desktop.opened, std::vector<std::string>{"https://www.amazon.com/dp/B0X"});
}

TEST_F(Services, OpenPathFollowsPathListA)
{
    fs::path pdf = app_data / "projects" / "b1" / "out" / "book-interior.pdf";
    EXPECT_TRUE(call("opener", "open_path", {{"path", pdf.string()}}).ok);
    EXPECT_TRUE(call("opener", "open_path", {{"path", (home / "Documents" / "notes.txt").string()}}).ok);
    // A folder can be opened as well as a file, as long as it lies below an allowed one.
    EXPECT_TRUE(call("opener", "open_path", {{"path", (app_data / "projects" / "b1").string()}}).ok);

    // A second drive is refused, also through a link from inside the home folder.
    fs::path usb = dir.path() / "mnt" / "usb" / "export.pdf";
    EXPECT_EQ(call("opener", "open_path", {{"path", usb.string()}}),
        (app::Reply{false, "\"the path is not allowed: " + usb.string() + "\""}));
    // This path and the next both begin with the home folder's text. They are refused because
    // following the link or the ".." parts ends on the second drive.
    EXPECT_FALSE(call("opener", "open_path", {{"path", (home / "Documents" / "usb-link" / "export.pdf").string()}}).ok);
    EXPECT_FALSE(call(
        "opener", "open_path", {{"path", (home / "Documents" / ".." / ".." / "mnt" / "usb" / "export.pdf").string()}})
                     .ok);
    EXPECT_FALSE(call("opener", "open_path", {{"path", "relative/file.pdf"}}).ok);
    EXPECT_FALSE(call("opener", "open_path", {{"path", home.string()}}).ok); // "$HOME/**" is below the folder only
    // Exactly the three accepted calls at the top were passed on, and local paths are handed over
    // as file addresses.
    EXPECT_EQ(desktop.opened.size(), 3u);
    EXPECT_EQ(desktop.opened.front().rfind("file://", 0), 0u);

    // Revealing needs only an existing path: the file on the second drive can be shown.
    EXPECT_TRUE(call("opener", "reveal_item_in_dir", {{"path", usb.string()}}).ok);
    // The path is below home, so the refusal comes from the missing file and not from the rules.
    EXPECT_EQ(call("opener", "reveal_item_in_dir", {{"path", (home / "gone.pdf").string()}}),
        (app::Reply{false, "\"the path does not exist: " + (home / "gone.pdf").string() + "\""}));
    EXPECT_EQ(desktop.revealed, std::vector<fs::path>{usb});
}

// The helper sheet opens the folder of the helper's files, also when the
// data folder is not below home; the rest of the data folder stays closed.
TEST_F(Services, OpenPathReachesTheHelperFolderOnly)
{
    // This data folder lies beside home, so no rule for home or its subfolders can let its files
    // through by accident.
    const fs::path data = dir.path() / "data";
    fs::create_directories(data / "browser-helper" / "vellora-helper");
    write_file_atomic(data / "settings.json", std::string_view("{}"));
    // A second ShellServices with its own rules; the fixture's one knows nothing of this data
    // folder.
    ShellServices outside(
        desktop, open_path_rules({data, home / "Desktop", home / "Documents", home / "Downloads", home}));
    const auto open = [&](const fs::path& path) {
        app::Reply reply;
        outside.call("opener", "open_path", {{"path", path.string()}}, [&](app::Reply r) { reply = std::move(r); });
        return reply.ok;
    };
    EXPECT_TRUE(open(data / "browser-helper" / "vellora-helper"));
    EXPECT_FALSE(open(data / "settings.json"));
    // The text begins with the open helper folder, but ".." leads back to the settings file, so
    // the path must be resolved before it is compared.
    EXPECT_FALSE(open(data / "browser-helper" / ".." / "settings.json"));
}

TEST_F(Services, DialogsAnswerTheirValues)
{
    // Two paths are prepared so that the cases differ: with "multiple" the reply is an array of
    // both, without it only the first comes back, as a plain string.
    desktop.next_paths = {"/a/one.png", "/a/two.png"};
    EXPECT_EQ(call("dialog", "open",
                  {{"multiple", true}, {"filters", {{{"name", "Pictures"}, {"extensions", {"png", "jpg"}}}}}}),
        (app::Reply{true, R"(["/a/one.png","/a/two.png"])"}));
    // Shows that the filters given as JSON reached the desktop as name and extension list.
    EXPECT_EQ(desktop.last_open.filters, (std::vector<DialogFilter>{{"Pictures", {"png", "jpg"}}}));
    EXPECT_EQ(call("dialog", "open", Json::object()), (app::Reply{true, R"("/a/one.png")"}));
    EXPECT_EQ(call("dialog", "save", {{"defaultPath", "/a/book.pdf"}}), (app::Reply{true, R"("/a/one.png")"}));
    // From here on the dialogs count as cancelled, and both open and save answer null instead of
    // failing.
    desktop.next_paths.clear();
    EXPECT_EQ(call("dialog", "open", {{"directory", true}}), (app::Reply{true, "null"}));
    EXPECT_TRUE(desktop.last_open.directory);
    EXPECT_EQ(call("dialog", "save", Json::object()), (app::Reply{true, "null"}));
    EXPECT_EQ(call("dialog", "message", {{"text", "Saved"}}), (app::Reply{true, "null"}));
    // The default is false, so "true" in the reply can only come from the desktop's answer.
    desktop.next_confirm = true;
    EXPECT_EQ(call("dialog", "confirm", {{"text", "Delete?"}}), (app::Reply{true, "true"}));
}

TEST_F(Services, OperationsOutsideTheCapabilityAreRefused)
{
    // "dialog.ask_password" belongs to a service that exists, which shows that the operation is
    // checked too and not just the service name.
    for (auto [service, operation] : std::initializer_list<std::pair<std::string_view, std::string_view>>{
             {"fs", "read_file"}, {"fs", "write_text_file"}, {"fs", "remove"}, {"shell", "execute"},
             {"window", "close"}, {"dialog", "ask_password"}}) {
        SCOPED_TRACE(std::string(service) + "." + std::string(operation));
        EXPECT_EQ(call(service, operation, {{"path", "/etc/passwd"}}),
            (app::Reply{false, "\"" + std::string(service) + "." + std::string(operation) + " is not allowed\""}));
    }
    EXPECT_TRUE(desktop.opened.empty());
}

TEST(Xdg, AppDataFolder)
{
    // Builds a lookup that keeps its own copy of the map, so it stays valid after env returns, and
    // the process's real environment is neither read nor changed. A name not in the map counts as
    // unset.
    auto env = [](std::map<std::string, std::string> values) {
        return [values](std::string_view name) -> std::optional<std::string> {
            auto it = values.find(std::string(name));
            return it == values.end() ? std::nullopt : std::optional(it->second);
        };
    };
    // XDG_DATA_HOME wins when both are set, and the identifier is appended to it directly. With
    // HOME alone, ".local/share" comes in between.
    EXPECT_EQ(app_data_dir("com.tarnel.quelb", env({{"XDG_DATA_HOME", "/data"}, {"HOME", "/home/u"}})),
        fs::path("/data/com.tarnel.quelb"));
    // A relative XDG_DATA_HOME is ignored, as the base directory rules say.
    EXPECT_EQ(app_data_dir("com.tarnel.quelb", env({{"XDG_DATA_HOME", "data"}, {"HOME", "/home/u"}})),
        fs::path("/home/u/.local/share/com.tarnel.quelb"));
    EXPECT_EQ(app_data_dir("com.tarnel.quelb", env({{"HOME", "/home/u"}})),
        fs::path("/home/u/.local/share/com.tarnel.quelb"));
}

} // namespace
