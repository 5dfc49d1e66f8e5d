#pragma once

// The test host started as a process of its own on a data folder, called
// over its HTTP bridge, and stopped or killed like the real program.

#include "base/files.hpp"
#include "json/json_text.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace folvyn::test {

// One run of the test host on a data folder, as a process of its own.
class Host {
public:
    // `options` go after the data and home folders (such as "--openai-url" and
    // a stand-in's address).
    Host(const std::filesystem::path& app_data, const std::filesystem::path& home, const std::filesystem::path& output,
        const std::vector<std::string>& options = {})
    {
        fs::remove(output);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const std::string data = app_data.string(), home_text = home.string();
        std::vector<const char*> argv{FOLVYN_TESTHOST, "--app-data", data.c_str(), "--home", home_text.c_str()};
        for (const std::string& option : options)
            argv.push_back(option.c_str());
        argv.push_back(nullptr);
        const int spawned =
            posix_spawn(&m_pid, FOLVYN_TESTHOST, &actions, nullptr, const_cast<char**>(argv.data()), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            throw std::runtime_error("cannot start the test host");
        // The first line is the address with the run's token, printed once the
        // start-up (and its clean-up) is done.
        for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60); std::chrono::steady_clock::now() < until;) {
            std::string text;
            try {
                text = read_file_text(output);
            } catch (const std::exception&) {
            }
            if (auto end = text.find('\n'); end != std::string::npos) {
                const std::string url = text.substr(0, end);
                const auto colon = url.rfind(':'), slash = url.find('/', colon);
                m_port = std::stoi(url.substr(colon + 1, slash - colon - 1));
                m_token = url.substr(url.find("token=") + 6);
                // Serving: only from then on does a stop signal end the host.
                httplib::Client client("127.0.0.1", m_port);
                while (!client.Get("/__test/record", httplib::Headers{{"X-Folvyn-Token", m_token}}))
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill();
        throw std::runtime_error("the test host did not start");
    }
    ~Host()
    {
        if (m_pid > 0)
            kill();
    }
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // The command's reply envelope; an empty object when the host went away.
    Json call(const std::string& name, const Json& args = Json::object()) const
    {
        httplib::Client client("127.0.0.1", m_port);
        client.set_read_timeout(std::chrono::seconds(300));
        auto response = client.Post("/__folvyn/invoke/" + name, httplib::Headers{{"X-Folvyn-Token", m_token}},
            json_compact(args), "application/json");
        return response ? Json::parse(response->body) : Json::object();
    }
    Json ok(const std::string& name, const Json& args = Json::object()) const
    {
        Json envelope = call(name, args);
        EXPECT_EQ(envelope.value("ok", false), true) << name << ": " << envelope.dump();
        return envelope.value("value", Json());
    }

    void kill() { end(SIGKILL); }
    void stop() { end(SIGTERM); }

    // Holds every thread of the host where it is: once this returns, the
    // host writes nothing more until resume(), and a kill() meanwhile ends
    // it with its files exactly as they are now.
    void pause()
    {
        ::kill(m_pid, SIGSTOP);
        int status = 0;
        while (::waitpid(m_pid, &status, WUNTRACED) < 0 && errno == EINTR) { }
    }
    void resume() { ::kill(m_pid, SIGCONT); }

private:
    void end(int signal)
    {
        ::kill(m_pid, signal);
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) { }
        m_pid = -1;
    }

    pid_t m_pid = -1;
    int m_port = 0;
    std::string m_token;
};

} // namespace folvyn::test
