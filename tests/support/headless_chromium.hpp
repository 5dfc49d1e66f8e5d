#pragma once

// Debian's chromium, headless, on a free port with a temporary profile, for
// the tests that drive a real browser. The configured browser path is a
// small wrapper that adds the switches a test machine needs, as a user may
// point the settings at any wrapper of their own.

#include "settings/browser_launch.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <csignal>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace folvyn::test {

inline std::uint16_t free_port()
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

inline bool chromium_installed() { return ::access("/usr/bin/chromium", X_OK) == 0; }

// A file of /proc/<pid>: empty when the process has gone meanwhile (reading
// a vanished process's file fails with ESRCH, which the stream throws).
inline std::string proc_file_text(const std::filesystem::path& file)
{
    try {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    } catch (const std::ios_base::failure&) {
        return {};
    }
}

// The process whose command line holds the profile switch, i.e. the browser itself.
inline std::optional<pid_t> browser_process(const std::filesystem::path& profile)
{
    std::string wanted = "--user-data-dir=" + profile.string();
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string line = proc_file_text(entry.path() / "cmdline");
        if (line.find(wanted) != std::string::npos && line.find("--type=") == std::string::npos)
            return static_cast<pid_t>(std::stoi(name));
    }
    return std::nullopt;
}

// Whether any process of the group still exists, zombies aside.
inline bool group_alive(pid_t group)
{
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string stat = proc_file_text(entry.path() / "stat");
        auto close = stat.rfind(')');
        if (close == std::string::npos || close + 4 >= stat.size())
            continue;
        char state = stat[close + 2];
        long pgrp = 0;
        if (std::sscanf(stat.c_str() + close + 4, "%*d %ld", &pgrp) == 1 && pgrp == group && state != 'Z')
            return true;
    }
    return false;
}

class HeadlessChromium {
public:
    // `switches` are added to the wrapper's command line (e.g. a host
    // resolver rule that sends a store's name to a loopback stand-in).
    explicit HeadlessChromium(const std::string& switches = "")
    {
        m_wrapper = m_folder / "chromium-headless";
        std::ofstream(m_wrapper) << "#!/bin/sh\nexec /usr/bin/chromium --headless=new --no-sandbox --disable-gpu "
                                    "--disable-dev-shm-usage "
                                 << switches << " \"$@\"\n";
        ::chmod(m_wrapper.c_str(), 0755);
        m_launch.browser_path = m_wrapper.string();
        m_launch.folder = m_folder / "app-data" / "browser-profile";
        m_launch.port = free_port();
        m_launch.window = settings::BrowserWindowMode::offscreen;
    }

    // Kills whatever the test left running, by the group the launch gave it.
    ~HeadlessChromium()
    {
        if (auto pid = browser_process(m_launch.folder))
            m_group = ::getpgid(*pid);
        if (m_group > 1 && group_alive(m_group)) {
            ::kill(-m_group, SIGKILL);
            wait_gone();
        }
    }

    const settings::BrowserLaunch& launch() const { return m_launch; }
    const std::filesystem::path& app_data() const { return m_app_data; }
    const std::filesystem::path& folder() const { return m_folder.path(); }

    // The group of the running browser, remembered for the final check.
    pid_t group()
    {
        if (auto pid = browser_process(m_launch.folder))
            m_group = ::getpgid(*pid);
        return m_group;
    }

    // True once nothing of the browser's group is left (generous limit for a loaded machine).
    bool wait_gone(std::chrono::seconds limit = std::chrono::seconds(60)) const
    {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (group_alive(m_group)) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return true;
    }

private:
    TempDir m_folder;
    std::filesystem::path m_app_data = m_folder / "app-data";
    std::filesystem::path m_wrapper;
    settings::BrowserLaunch m_launch;
    pid_t m_group = 0;
};

} // namespace folvyn::test
