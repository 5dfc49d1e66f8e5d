#include "base/error.hpp"
#include "base/fd.hpp"
#include "base/files.hpp"
#include "base/own_message.hpp"
#include "base/process.hpp"

#include "support/errors.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace folvyn;

TEST(OpenRegularFile, OnlyARegularFileIsOpened)
{
    // The four bytes written here are where the expected size of 4 comes from.
    test::TempDir dir;
    write_file_atomic(dir / "page.txt", std::string_view("four"));
    fs::create_directory(dir / "folder");
    // No one ever writes to this fifo, so a plain blocking open for reading would hang the test.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    fs::create_symlink(dir / "page.txt", dir / "link");

    struct Case {
        const char* name;
        int flags;
        bool opened;
        int error;
        bool directory;
    };
    // The error field holds an errno value only when the system refused the open. The folder and
    // the pipe are refused for their kind, so their error stays 0, and only the folder sets
    // is_directory.
    for (const Case& c : std::initializer_list<Case>{{"page.txt", 0, true, 0, false}, {"link", 0, true, 0, false},
             {"link", O_NOFOLLOW, false, ELOOP, false}, {"folder", 0, false, 0, true}, {"pipe", 0, false, 0, false},
             {"missing", 0, false, ENOENT, false}}) {
        SCOPED_TRACE(std::string(c.name) + " flags " + std::to_string(c.flags));
        RegularFile file = open_regular_file(dir / c.name, c.flags);
        EXPECT_EQ(static_cast<bool>(file), c.opened);
        EXPECT_EQ(file.error, c.error);
        EXPECT_EQ(file.is_directory, c.directory);
        EXPECT_EQ(file.size, c.opened ? 4u : 0u);
    }
    // A pipe is refused at once, and read_file_text says so.
    EXPECT_EQ(test::error_of([&] { read_file_text(dir / "pipe"); }),
        "cannot read " + (dir / "pipe").string() + ": not a regular file");
}

TEST(UniqueFd, ClosesOnceAndHandsOver)
{
    int pair[2];
    ASSERT_EQ(::pipe(pair), 0);
    UniqueFd write_end(pair[1]);
    {
        UniqueFd read_end(pair[0]);
        UniqueFd moved = std::move(read_end);
        // The moved-from object must be empty, or both destructors would close the same descriptor
        // number.
        EXPECT_FALSE(read_end);
        EXPECT_EQ(moved.get(), pair[0]);
    }
    // The read end is closed: writing now fails with EPIPE (ignored here).
    std::signal(SIGPIPE, SIG_IGN);
    // EPIPE needs every read end of the pipe to be closed, so this also proves that the inner
    // scope closed its end. With the default action, SIGPIPE would end the test process before
    // write could return.
    EXPECT_EQ(::write(write_end.get(), "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    std::signal(SIGPIPE, SIG_DFL);
}

TEST(OwnMessageOnly, DropsCausesButKeepsAllocationFailures)
{
    // Gives back the text of the whole error chain, so a cause that survived would show up in the
    // comparison. If nothing is thrown, the result is "answered", which matches none of the
    // expected errors.
    const auto chain_of = [](auto work) {
        try {
            own_message_only(work);
        } catch (...) {
            return error_chain_text(std::current_exception());
        }
        return std::string("answered");
    };
    EXPECT_EQ(
        chain_of([] { throw_with_cause("Settings could not be read", "line 3: bad"); }), "Settings could not be read");
    EXPECT_EQ(chain_of([] { throw std::runtime_error("foreign"); }), "foreign");
    EXPECT_EQ(chain_of([] { throw std::bad_alloc(); }), out_of_memory_text);
    EXPECT_EQ(own_message_only([] { return 7; }), 7);
}

// The child reports what it was given: its standard input, its process
// group and session, its ignored signals (ours ignores SIGTERM meanwhile),
// and descriptor 3.
TEST(SpawnDetached, SetsTheChildApartWithOnlyWhatItIsGiven)
{
    test::TempDir dir;
    const fs::path report = dir / "report";
    // An ignored signal stays ignored across fork and exec, so the child would inherit this unless
    // spawn_detached resets it.
    std::signal(SIGTERM, SIG_IGN);
    int pipe_ends[2];
    ASSERT_EQ(::pipe2(pipe_ends, O_CLOEXEC), 0);
    UniqueFd read_end(pipe_ends[0]);
    // The copy gets a number of 10 or more, so descriptor 3 in the child can only come from the
    // mapping asked for below. Both ends are close-on-exec, so the child does not get them under
    // their own numbers.
    UniqueFd write_end(::fcntl(pipe_ends[1], F_DUPFD_CLOEXEC, 10));
    ::close(pipe_ends[1]);

    // At end of input, read leaves the variable empty and the first line is just "in=". Fields 5
    // and 6 of the stat line are the process group and the session.
    const std::string script = "read line; echo \"in=$line\"; echo \"ids $(cut -d' ' -f5,6 /proc/$$/stat)\"; "
                               "grep SigIgn /proc/$$/status; echo given >&3";
    for (Detach detach : {Detach::session, Detach::process_group}) {
        SCOPED_TRACE(detach == Detach::session ? "session" : "group");
        const pid_t pid = spawn_detached(
            "/bin/sh", {"-c", "{ " + script + "; } > " + report.string()}, SpawnSetup{{{write_end.get(), 3}}, detach});
        int status = 0;
        // Waiting first means that the report is complete and the bytes for descriptor 3 are in
        // the pipe before either is read.
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        const std::string seen = read_file_text(report);
        EXPECT_NE(seen.find("in=\n"), std::string::npos) << seen; // stdin is /dev/null
        const std::size_t ignored_at = seen.find("SigIgn:\t");
        ASSERT_NE(ignored_at, std::string::npos) << seen;
        // The label is 8 characters long and 16 hex digits follow it. Signal n is bit n - 1, so
        // SIGTERM, 15 on Linux, is bit 14.
        const unsigned long long ignored = std::stoull(seen.substr(ignored_at + 8, 16), nullptr, 16);
        EXPECT_EQ(ignored & (1ull << (SIGTERM - 1)), 0u) << seen;
        const std::string own = std::to_string(pid);
        // Its own process group either way; its own session only when asked.
        const bool own_session = seen.find("ids " + own + " " + own + "\n") != std::string::npos;
        EXPECT_NE(seen.find("ids " + own + " "), std::string::npos) << seen;
        EXPECT_EQ(own_session, detach == Detach::session) << seen;
        char got[8] = {};
        EXPECT_EQ(::read(read_end.get(), got, sizeof got), 6);
        EXPECT_EQ(std::string_view(got, 6), "given\n");
    }
    std::signal(SIGTERM, SIG_DFL);

    // A program that cannot be started is an error in the caller, with the system's own text.
    EXPECT_EQ(test::error_of([&] { spawn_detached(dir / "missing", {}, {}); }), "No such file or directory");
}
