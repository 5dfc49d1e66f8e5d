// The programs the user works in as their own start with the umask the
// program started with, not the data folder's private one.
#include "base/files.hpp"
#include "shell/gtk_file_editor.hpp"
#include "shell/user_launch.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <sys/stat.h>
#include <thread>

using namespace folvyn;
namespace fs = std::filesystem;

namespace {

// What the started program wrote, once it has written it whole.
std::string written(const fs::path& file)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(file) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return fs::exists(file) ? read_file_text(file) : "(never written)";
}

} // namespace

TEST(UsersPrograms, StartWithTheUmaskTheProgramStartedWith)
{
    test::TempDir dir;
    ::umask(022);
    make_data_folder_private(dir / "data");
    ASSERT_EQ(::umask(077), 077u);

    // A program that records its umask, the desktop's handler of web links and
    // the "xdg-open" that the picture editor is started through.
    fs::create_directories(dir / "bin");
    fs::create_directories(dir / "share" / "applications");
    fs::create_directories(dir / "config");
    const fs::path probe = dir / "bin" / "probe";
    write_file_atomic(probe, "#!/bin/sh\numask > \"$1.tmp\" && mv \"$1.tmp\" \"$1\"\n", 0755);
    write_file_atomic(dir / "bin" / "xdg-open", "#!/bin/sh\nexec '" + probe.string() + "' \"$1.umask\"\n", 0755);
    write_file_atomic(dir / "share" / "applications" / "probe.desktop",
        "[Desktop Entry]\nType=Application\nName=Probe\nExec=" + probe.string() + " " + (dir / "link.umask").string() +
            " %u\nMimeType=x-scheme-handler/http;\n");
    write_file_atomic(dir / "config" / "mimeapps.list", "[Default Applications]\nx-scheme-handler/http=probe.desktop\n");
    ::setenv("XDG_DATA_HOME", (dir / "share").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (dir / "share").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", (dir / "config").c_str(), 1);
    ::setenv("PATH", ((dir / "bin").string() + ":/usr/bin:/bin").c_str(), 1);

    shell::open_in_users_program("http://127.0.0.1:1/page");
    EXPECT_EQ(written(dir / "link.umask"), "0022\n");
    shell::GtkFileEditor().open_for_editing(dir / "picture");
    EXPECT_EQ(written(dir / "picture.umask"), "0022\n");
}
