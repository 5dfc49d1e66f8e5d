#include "base/error.hpp"
#include "claudecode/find_cli.hpp"
#include "claudecode/run_cli.hpp"
#include "support/errors.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

using namespace folvyn;
using folvyn::test::error_of;
using namespace folvyn::claudecode;

namespace {

std::filesystem::path write_script(const std::filesystem::path& path, const std::string& body)
{
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    ::chmod(path.c_str(), 0755);
    return path;
}

std::string read_text(const std::filesystem::path& path)
{
    std::stringstream out;
    out << std::ifstream(path).rdbuf();
    return out.str();
}

std::string first_line(const std::filesystem::path& path)
{
    std::string line;
    std::getline(std::ifstream(path) >> std::ws, line);
    return line;
}

// A process that no longer runs: gone, or a zombie left to init after its
// parent was killed.
bool process_gone(const std::string& pid_text)
{
    const std::string stat = read_text("/proc/" + pid_text + "/stat");
    if (stat.empty())
        return true;
    const auto close = stat.rfind(')');
    return close != std::string::npos && stat.size() > close + 2 && stat[close + 2] == 'Z';
}

class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value)
        : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// For runs that end by themselves: a time-out that only a run that hangs
// reaches, however slowly a busy machine starts and feeds the program.
constexpr RunLimits roomy{std::chrono::milliseconds(120'000), std::chrono::milliseconds(20)};

} // namespace

TEST(RunClaudeCli, PromptOnStdinArgumentsAndTrimmedAnswer)
{
    test::TempDir dir;
    auto script = write_script(dir / "claude",
        "printf '%s|' \"$@\" > \"$(dirname \"$0\")/args\"\nprintf '\\n  answer: '\ncat\nprintf ' \\n\\n'");
    EXPECT_EQ(run_claude_cli(script, "h\u00e9llo\nworld", nullptr, roomy), "answer: h\u00e9llo\nworld");
    EXPECT_EQ(read_text(dir / "args"), "--print|--output-format|text|");
    // An empty prompt closes standard input at once.
    EXPECT_EQ(run_claude_cli(script, "", nullptr, roomy), "answer:");
}

TEST(RunClaudeCli, LargePromptAndLargeAnswerDoNotBlock)
{
    test::TempDir dir;
    // Answers only after reading everything: the prompt must be fed while
    // output is read, both beyond a pipe's buffer. Pipes that block each
    // other hold the run until its time-out.
    auto script =
        write_script(dir / "claude", "wc -c\nhead -c 2000000 /dev/zero | tr '\\0' a\nhead -c 300000 /dev/zero >&2");
    const std::string answer = run_claude_cli(script, std::string(1'000'000, 'p'), nullptr, roomy);
    ASSERT_EQ(answer.size(), std::string("1000000\n").size() + 2'000'000);
    EXPECT_TRUE(answer.starts_with("1000000\naaa"));
}

TEST(RunClaudeCli, FailuresTable)
{
    test::TempDir dir;
    std::string long_error;
    for (int i = 0; i < 1000; ++i)
        long_error += "\u00e9";
    struct Case {
        const char* name;
        std::string body;
        std::string message;
    };
    const std::vector<Case> cases{
        {"stderr", "echo out\necho '  bad sign-in \n' >&2\nexit 1", "Claude Code failed: bad sign-in"},
        {"stdout only", "echo '  only out '\nexit 3", "Claude Code failed: only out"},
        {"silent", "exit 1", "Claude Code failed: "},
        {"blank answer", "printf ' \\n\\t '",
            "Claude Code returned nothing. Run `claude` in a terminal once to check it is signed in."},
        {"cut to 400 characters", "printf '" + long_error + "' >&2\nexit 1",
            "Claude Code failed: " + long_error.substr(0, 800)},
        {"killed by a signal", "kill -9 $$", "Claude Code failed: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each reads its prompt first: one that ends before the prompt is
        // written fails the write instead (tested below).
        auto script = write_script(dir / "claude", "cat > /dev/null\n" + c.body);
        EXPECT_EQ(error_of([&] { run_claude_cli(script, "x", nullptr, roomy); }), c.message);
    }
    auto invalid = write_script(dir / "claude", "cat > /dev/null\nprintf 'a\\377b'");
    EXPECT_EQ(run_claude_cli(invalid, "x", nullptr, roomy), "a\uFFFDb");
    EXPECT_EQ(error_of([&] { run_claude_cli(dir / "missing", "x", nullptr, roomy); }),
        "cannot run " + (dir / "missing").string() + ": No such file or directory");
}

TEST(RunClaudeCli, TimeOutAndStopLeaveNoProcessBehind)
{
    test::TempDir dir;
    // The program and a child of its own, both recording their pids.
    auto script = write_script(
        dir / "claude", "d=\"$(dirname \"$0\")\"\necho $$ > \"$d/pid\"\nsleep 60 &\necho $! > \"$d/child\"\nsleep 60");
    const RunLimits timed{std::chrono::seconds(3), std::chrono::milliseconds(20)}; // room for a slow start
    EXPECT_EQ(error_of([&] { run_claude_cli(script, "x", nullptr, timed); }),
        "Claude Code did not answer within 3s. Run `claude` in a terminal once to check it is signed in.");
    // Our own child is reaped (no /proc entry at all); its child was killed with the group.
    ASSERT_FALSE(first_line(dir / "pid").empty());
    EXPECT_TRUE(read_text("/proc/" + first_line(dir / "pid") + "/stat").empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(process_gone(first_line(dir / "child")));

    std::filesystem::remove(dir / "pid");
    std::filesystem::remove(dir / "child");
    std::atomic<bool> stop{false};
    std::thread stopper([&] {
        // Stops once the program and its child have both started.
        while (first_line(dir / "child").empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        stop = true;
    });
    const RunLimits long_wait{std::chrono::seconds(60), std::chrono::milliseconds(20)};
    EXPECT_EQ(error_of([&] { run_claude_cli(script, "x", &stop, long_wait); }), "stopped");
    stopper.join();
    EXPECT_TRUE(read_text("/proc/" + first_line(dir / "pid") + "/stat").empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(process_gone(first_line(dir / "child")));
}

// The program starts a child in its group and one that leaves it with
// setsid; whichever way the run ends, neither outlives it, nor outlives
// the host when the host itself is killed mid-run.
TEST(RunClaudeCli, EveryDescendantEndsWithTheRunOrTheHost)
{
    test::TempDir dir;
    // Each reads its prompt first, as the real program does: one that ends
    // before the prompt is written fails the write instead.
    const std::string start = "cat > /dev/null\nd=\"$(dirname \"$0\")\"\necho $$ > \"$d/pid\"\nsetsid sleep 60 &\n"
                              "echo $! > \"$d/escaped\"\nsleep 60 &\necho $! > \"$d/child\"\n";
    const auto started = [&] { return !first_line(dir / "child").empty(); };
    const auto all_gone = [&] {
        for (int i = 0; i < 200; ++i) {
            if (process_gone(first_line(dir / "pid")) && process_gone(first_line(dir / "escaped")) &&
                process_gone(first_line(dir / "child")))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    };
    const auto clear = [&] {
        for (const char* name : {"pid", "escaped", "child"})
            std::filesystem::remove(dir / name);
    };
    const RunLimits long_wait{std::chrono::seconds(60), std::chrono::milliseconds(20)};

    // A normal end: the answer comes back, the descendants go.
    auto script = write_script(dir / "claude", start + "echo answer");
    EXPECT_EQ(run_claude_cli(script, "x", nullptr, long_wait), "answer");
    ASSERT_TRUE(started());
    EXPECT_NE(first_line(dir / "escaped"), first_line(dir / "pid"));
    EXPECT_TRUE(all_gone());

    // A stop.
    clear();
    script = write_script(dir / "claude", start + "sleep 60");
    std::atomic<bool> stop{false};
    std::thread stopper([&] {
        while (!started())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        stop = true;
    });
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(error_of([&] { run_claude_cli(script, "x", &stop, long_wait); }), "stopped");
    stopper.join();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(5));
    EXPECT_TRUE(all_gone());

    // The host killed while the run waits: nothing it started survives.
    clear();
    const pid_t host = ::fork();
    ASSERT_GE(host, 0);
    if (host == 0) {
        try {
            run_claude_cli(script, "x", nullptr, long_wait);
        } catch (...) {
        }
        ::_exit(0);
    }
    while (!started())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::kill(host, SIGKILL);
    ::waitpid(host, nullptr, 0);
    EXPECT_TRUE(all_gone());
}

TEST(RunClaudeCli, OutputBeyondTheCapEndsTheRun)
{
    test::TempDir dir;
    auto script = write_script(dir / "claude", "cat > /dev/null\nyes 'chatter chatter chatter'");
    EXPECT_EQ(error_of([&] { run_claude_cli(script, "x", nullptr, roomy); }),
        "Claude Code wrote more than 16 MiB of output, far more than a reply; it was stopped");
    // Standard error is only kept in part, never a failure of its own.
    script = write_script(dir / "claude", "cat > /dev/null\nhead -c 20000000 /dev/zero | tr '\\0' e >&2\necho fine");
    EXPECT_EQ(run_claude_cli(script, "x", nullptr, roomy), "fine");
}

TEST(RunClaudeCli, ProgramThatIgnoresItsInputFailsTheWrite)
{
    test::TempDir dir;
    auto script = write_script(dir / "claude", "exec 0<&-\nsleep 0.2\necho early");
    const std::string message = error_of([&] { run_claude_cli(script, std::string(1'000'000, 'p'), nullptr, roomy); });
    EXPECT_EQ(message, "could not write the prompt to Claude Code: Broken pipe");
}

TEST(FindClaudeCli, ConfiguredPathAndSearch)
{
    test::TempDir dir;
    std::filesystem::create_directories(dir / "home");
    std::filesystem::create_directories(dir / "bin");
    std::filesystem::create_directories(dir / "cwd");
    const auto installed = write_script(dir / "bin" / "claude", "echo hi");
    write_script(dir / "cwd" / "claude", "echo planted");
    ScopedEnv home("HOME", (dir / "home").string());
    ScopedEnv path("PATH", "::.:" + (dir / "bin").string());
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir / "cwd");

    // Empty and "." entries of PATH never pick the current folder's program.
    EXPECT_EQ(find_claude_cli("   "), installed);
    EXPECT_EQ(find_claude_cli("  " + installed.string() + " "), installed);
    EXPECT_EQ(error_of([&] { find_claude_cli((dir / "bin").string()); }),
        "no Claude Code CLI at " + (dir / "bin").string() + " \u2014 clear the path in Settings to search for it");
    {
        ScopedEnv empty_path("PATH", ".:");
        EXPECT_EQ(error_of([&] { find_claude_cli(""); }),
            "could not find the Claude Code CLI. Install it, or set the path in Settings \u2014 `claude` must be "
            "runnable from a terminal.");
    }
    std::filesystem::current_path(cwd);
}
