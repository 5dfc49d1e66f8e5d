/*
 * Runs the copy, save and prepare commands end to end and checks what they leave on disk and on
 * the clipboard. The fixture gives each of its tests a clipboard held in memory and points the
 * temporary and runtime variables at folders beside the test's data folder, so every expected path
 * can be worked out. Its tests send a command by name, then compare the answer or error with the
 * real files. The file name rule and the package write are called directly, with no fixture.
 * Environment, file size limit and signal handling belong to the whole process, so changes to them
 * are paired with code that puts the old state back.
 */
#include "base/files.hpp"
#include "bookplan/plan.hpp"
#include "categories/categories.hpp"
#include "helper/helper.hpp"
#include "jobs/jobs_fixture.hpp"
#include "publishing/helper_files.hpp"
#include "publishing/share_files.hpp"
#include "shell_core/clipboard.hpp"
#include "support/errors.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sys/resource.h>

using namespace folvyn;
namespace fs = std::filesystem;

namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    // The name is kept as a bare pointer and read again in the destructor, so it must outlive the
    // object; the literals passed here do. An empty `value` unsets the variable, which is not the
    // same as setting it to an empty string.
    ScopedEnv(const char* name, const std::optional<std::string>& value) : m_name(name)
    {
        // The old text is copied before the change, since `setenv` and `unsetenv` may invalidate
        // the pointer that `getenv` returned. A variable that was not set leaves `m_saved` empty,
        // and the destructor then unsets it again.
        if (const char* old = std::getenv(name))
            m_saved = old;
        value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
    }
    ~ScopedEnv() { m_saved ? ::setenv(m_name, m_saved->c_str(), 1) : ::unsetenv(m_name); }

private:
    const char* m_name;
    std::optional<std::string> m_saved;
};

// The commands with an in-memory clipboard, and the temporary and runtime
// folders moved into the test's own.
class Sharing : public test::QueueTest {
protected:
    // Members are initialised before this body runs, so both variables already point at the
    // folders that are created here.
    Sharing()
    {
        harness->app().manage<shell_core::Clipboard>(clipboard);
        fs::create_directories(temporary());
        fs::create_directories(runtime());
        fs::permissions(runtime(), fs::perms::owner_all);
    }
    fs::path temporary() const { return app_data().parent_path() / "tmp"; }
    fs::path runtime() const { return app_data().parent_path() / "run"; }
    fs::path shared() const { return runtime() / "folvyn-shared"; }

    // The app is handed this same object, so a test can read here what a command put on the
    // clipboard.
    std::shared_ptr<shell_core::MemoryClipboard> clipboard = std::make_shared<shell_core::MemoryClipboard>();
    // The path helpers need only the base class, which is complete by now, so they can be called
    // from a member initialiser.
    ScopedEnv tmpdir{"TMPDIR", temporary().string()};
    ScopedEnv runtime_dir{"XDG_RUNTIME_DIR", runtime().string()};
};

TEST(SkillFileName, KeepsPlainCharactersOnly)
{
    // A character outside the plain set becomes one hyphen, then dots and hyphens are trimmed from
    // both ends. "../../etc/passwd" turns into "..-..-etc-passwd" and ends as "etc-passwd", so no
    // path can leave the folder. The accented letters take two bytes each but give one hyphen
    // each, and the leading one is trimmed. A name with nothing left falls back to "vellora.md".
    const std::vector<std::pair<std::string, std::string>> cases{
        {"My Book: Plan.md", "My-Book--Plan.md"},
        {"...", "vellora.md"},
        {"", "vellora.md"},
        {"-plan-.md-", "plan-.md"},
        {"\xc3\x89t\xc3\xa9.md", "t-.md"},
        {"../../etc/passwd", "etc-passwd"},
    };
    for (const auto& [name, file] : cases)
        EXPECT_EQ(publishing::skill_file_name(name), file) << name;
}

TEST_F(Sharing, SkillFilesGoOnTheClipboardInOrder)
{
    // Text of white space alone is refused before a file is written or the clipboard touched. The
    // next call shows that the test is only for blankness: its leading spaces reach the file
    // unchanged.
    EXPECT_EQ(call("copy_file_to_clipboard", {{"name", "x"}, {"text", " \n\t"}}).error(), "there was nothing to copy");
    EXPECT_FALSE(fs::exists(shared() / "x"));
    EXPECT_TRUE(clipboard->files().empty());

    EXPECT_EQ(call_ok("copy_file_to_clipboard", {{"name", "My Book: Plan.md"}, {"text", "  # Plan\n"}}), nullptr);
    EXPECT_EQ(clipboard->files(), (std::vector<fs::path>{shared() / "My-Book--Plan.md"}));
    EXPECT_EQ(read_file_text(shared() / "My-Book--Plan.md"), "  # Plan\n");

    // A new copy replaces the clipboard's list instead of adding to it, so the earlier plan is
    // gone and the skill comes first, followed by its two references.
    call_ok("copy_file_to_clipboard", {{"name", "skill.md"}, {"text", "# Skill"}, {"includeReferences", true}});
    EXPECT_EQ(clipboard->files(), (std::vector<fs::path>{shared() / "skill.md",
                                      shared() / "kdp-categories-paperback.json", shared() / "book-plan.schema.json"}));
    EXPECT_EQ(read_file_text(shared() / "kdp-categories-paperback.json"), categories::category_catalog_text());
    EXPECT_EQ(read_file_text(shared() / "book-plan.schema.json"), bookplan::book_plan_schema_text());

    // The call above left this reference behind, so it is removed first; otherwise finding it
    // later would prove nothing about the refused call.
    fs::remove(shared() / "kdp-categories-paperback.json");
    EXPECT_EQ(call("copy_file_to_clipboard",
                  {{"name", "book-plan.schema.json"}, {"text", "x"}, {"includeReferences", true}})
                  .error(),
        "skill and schema need separate file names");
    EXPECT_TRUE(fs::exists(shared() / "kdp-categories-paperback.json")) << "written before the refusal";
    EXPECT_EQ(call("copy_file_to_clipboard",
                  {{"name", "kdp-categories-paperback.json"}, {"text", "x"}, {"includeReferences", true}})
                  .error(),
        "skill and category reference need separate file names");
}

TEST_F(Sharing, SkillFilesGoToTheRuntimeFolderElseTheDataFolderNeverTheTemporaryOne)
{
    call_ok("copy_file_to_clipboard", {{"name", "a.md"}, {"text", "x"}});
    EXPECT_EQ(clipboard->files(), (std::vector<fs::path>{shared() / "a.md"}));
    // Two values that cannot be used: the variable not set at all, and a relative path. The inner
    // `ScopedEnv` hides the fixture's member of the same name and puts the test's runtime folder
    // back at the end of each round.
    for (const std::optional<std::string>& unusable : {std::optional<std::string>(), std::optional<std::string>("run")}) {
        ScopedEnv runtime_dir("XDG_RUNTIME_DIR", unusable);
        call_ok("copy_file_to_clipboard", {{"name", "b.md"}, {"text", "x"}});
        EXPECT_EQ(clipboard->files(), (std::vector<fs::path>{app_data() / "folvyn-shared" / "b.md"}));
    }
    // `TMPDIR` names this folder, so a fallback to the temporary folder would have left something
    // here.
    EXPECT_TRUE(fs::is_empty(temporary()));
}

TEST_F(Sharing, SharedFilesStayInAPrivateFolderAndFollowNoLinks)
{
    call_ok("copy_file_to_clipboard", {{"name", "a.md"}, {"text", "first"}});
    EXPECT_EQ(fs::status(shared()).permissions() & fs::perms::all, fs::perms::owner_all);

    // A link put where the next skill goes is replaced, never written through.
    const fs::path victim = temporary() / "victim";
    std::ofstream(victim) << "keep";
    // `create_symlink` fails when the name is taken, so the file from the first copy has to go.
    fs::remove(shared() / "a.md");
    fs::create_symlink(victim, shared() / "a.md");
    call_ok("copy_file_to_clipboard", {{"name", "a.md"}, {"text", "second"}});
    EXPECT_EQ(read_file_text(victim), "keep");
    EXPECT_FALSE(fs::is_symlink(shared() / "a.md"));
    EXPECT_EQ(read_file_text(shared() / "a.md"), "second");

    // A folder of that name that others may write to, or a link, is refused.
    fs::permissions(shared(), fs::perms::owner_all | fs::perms::others_all);
    // Only the end of the message is compared. The owner's rights are complete here, so the rights
    // given to others are what causes the refusal.
    EXPECT_TRUE(call("copy_file_to_clipboard", {{"name", "a.md"}, {"text", "x"}})
                    .error()
                    .ends_with("it is not a private folder of this user"));
    fs::remove_all(shared());
    fs::create_directory(temporary() / "elsewhere", temporary());
    // The link's target gets the very rights that a good folder has, so the refusal below can only
    // come from the link itself.
    fs::permissions(temporary() / "elsewhere", fs::perms::owner_all);
    fs::create_directory_symlink(temporary() / "elsewhere", shared());
    EXPECT_TRUE(call("copy_file_to_clipboard", {{"name", "a.md"}, {"text", "x"}})
                    .error()
                    .ends_with("it is not a private folder of this user"));
    // The refusal has to come before any write, or "a.md" would have landed behind the link.
    EXPECT_TRUE(fs::is_empty(temporary() / "elsewhere"));
}

TEST_F(Sharing, HelperPackageIsSavedWhereChosen)
{
    test::TempDir chosen;
    // The target is trimmed before use: three spaces count as no choice, and the padded path below
    // is answered with its trimmed form.
    EXPECT_EQ(call("save_vellora_helper", {{"target", "   "}}).error(), "no location chosen");

    const fs::path file = chosen / "helper.crx";
    EXPECT_EQ(call_ok("save_vellora_helper", {{"target", " " + file.string() + " "}}), file.string());
    EXPECT_EQ(read_file_text(file), helper::helper_package());
    // "Cr24" is the signature at the start of a packed Chromium extension.
    EXPECT_TRUE(read_file_text(file).starts_with("Cr24"));

    const fs::path missing = chosen / "no" / "helper.crx";
    // A missing parent folder is an error and is not created on the way.
    EXPECT_EQ(call("save_vellora_helper", {{"target", missing.string()}}).error(),
        "saving the browser helper: No such file or directory");
    EXPECT_FALSE(fs::exists(chosen / "no"));

    const fs::path by_address = chosen / "by address.crx";
    // A target may also be a file address. Its "%20" is decoded, so the file on disk has a real
    // space in its name.
    EXPECT_EQ(call_ok("save_vellora_helper", {{"target", "file://" + (chosen / "by%20address.crx").string()}}),
        by_address.string());
    EXPECT_EQ(read_file_text(by_address), helper::helper_package());
    for (const auto& entry : fs::directory_iterator(temporary()))
        EXPECT_FALSE(entry.path().filename().string().starts_with("vellora-helper-")) << entry.path();
}

// A write that fails part-way (here the file size limit stops it) leaves the
// file the user had, whole, and nothing beside it.
TEST(HelperPackage, AFailedWriteKeepsTheOldFile)
{
    test::TempDir chosen;
    const fs::path file = chosen / "helper.crx";
    write_file_atomic(file, std::string_view("the earlier package"));
    // At 256 KiB the package is four times the limit set below, so the write starts well and fails
    // part-way.
    const std::string package(256 * 1024, 'p');

    struct rlimit before { };
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    // Going over the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write fails with an ordinary error instead.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    // Only the soft limit is lowered, so the process may raise it again without special rights.
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The error is kept as text so that limit and handler can be restored before the checks, which
    // might themselves write to a file.
    const std::string error = test::error_of([&] { publishing::write_package(file, package); });
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, old_handler);

    EXPECT_EQ(error, "File too large");
    EXPECT_EQ(read_file_text(file), "the earlier package");
    // One entry means that the old package is alone and no partly written file stayed beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(chosen.path()), fs::directory_iterator()), 1);
}

TEST_F(Sharing, HelperFolderHoldsTheFileTable)
{
    const fs::path folder = app_data() / "browser-helper" / "vellora-helper";
    // The folder exists beforehand with a file of the user's in it: preparing must add to it, not
    // empty it.
    fs::create_directories(folder);
    std::ofstream(folder / "mine.txt") << "the user's";
    EXPECT_EQ(call_ok("prepare_vellora_helper_folder", Json::object()), folder.string());
    EXPECT_EQ(read_file_text(folder / "manifest.json"), helper::helper_file("manifest.json"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "core"), fs::directory_iterator()), 12);
    EXPECT_EQ(read_file_text(folder / "mine.txt"), "the user's");

    // The key that pairs the helper with this program: private to the user,
    // and kept when the folder is prepared again.
    const fs::path pairing = folder / "pairing.json";
    const std::string key = helper::read_pairing_key(folder);
    EXPECT_EQ(read_file_text(pairing), R"({"key":")" + key + "\"}\n");
    EXPECT_EQ(fs::status(pairing).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // The folder was made above with default rights, so preparing also has to tighten a folder
    // that already exists.
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(folder.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(call_ok("prepare_vellora_helper_folder", Json::object()), folder.string());
    // A new key here would break the pairing with a helper that was loaded from the earlier
    // preparation.
    EXPECT_EQ(helper::read_pairing_key(folder), key);

    // A plain file now holds the folder's name. The command reports that and does not clear it
    // away.
    fs::remove_all(folder);
    std::ofstream(folder.parent_path() / "vellora-helper") << "a file in the way";
    EXPECT_EQ(call("prepare_vellora_helper_folder", Json::object()).error(), "Not a directory");
}

} // namespace
