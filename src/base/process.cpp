#include "base/process.hpp"

#include "base/error.hpp"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace folvyn {

namespace {

// The spawn attributes and file actions, destroyed on every path.
class SpawnPlan {
public:
    SpawnPlan()
    {
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawnattr_init(&attributes);
    }
    SpawnPlan(const SpawnPlan&) = delete;
    SpawnPlan& operator=(const SpawnPlan&) = delete;
    ~SpawnPlan()
    {
        ::posix_spawn_file_actions_destroy(&actions);
        ::posix_spawnattr_destroy(&attributes);
    }

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

bool is_given(const SpawnSetup& setup, int target)
{
    return std::any_of(setup.descriptors.begin(), setup.descriptors.end(),
        [target](const std::pair<int, int>& given) { return given.second == target; });
}

} // namespace

pid_t spawn_detached(
    const std::filesystem::path& program, const std::vector<std::string>& arguments, const SpawnSetup& setup)
{
    std::vector<std::string> words{program.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    SpawnPlan plan;
    int highest = STDERR_FILENO;
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (!is_given(setup, fd))
            ::posix_spawn_file_actions_addopen(
                &plan.actions, fd, "/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
    }
    for (const auto& [ours, theirs] : setup.descriptors) {
        ::posix_spawn_file_actions_adddup2(&plan.actions, ours, theirs);
        highest = std::max(highest, theirs);
    }
    // No descriptor of ours (a catalog, a hand-off's socket) goes along.
    ::posix_spawn_file_actions_addclosefrom_np(&plan.actions, highest + 1);

    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (setup.detach == Detach::session) {
        flags |= POSIX_SPAWN_SETSID;
    } else {
        ::posix_spawnattr_setpgroup(&plan.attributes, 0);
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    sigset_t all;
    sigfillset(&all);
    ::posix_spawnattr_setsigdefault(&plan.attributes, &all);
    sigset_t none;
    sigemptyset(&none);
    ::posix_spawnattr_setsigmask(&plan.attributes, &none);
    ::posix_spawnattr_setflags(&plan.attributes, flags);

    pid_t pid = 0;
    const int failed = ::posix_spawn(&pid, argv[0], &plan.actions, &plan.attributes, argv.data(), environ);
    if (failed != 0)
        throw Error(std::strerror(failed));
    return pid;
}

void reap_in_background(pid_t pid)
{
    std::thread([pid] {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) { }
    }).detach();
}

} // namespace folvyn
