// quelb-testhost: the program's back end without a window, for the browser
// suite. Usage: quelb-testhost --app-data <folder> [--home <folder>] [--port <n>]
// [--openai-url <url>] [--gemini-url <url>] [--fonts-url <url>]
// [--image-hosts-port <n> --image-hosts-ca <file>]
// The provider and web-font addresses point the clients at stand-ins on this
// machine; only http://127.0.0.1 addresses are taken. The image-hosts pair
// sends the listing-image hosts to an HTTPS stand-in on 127.0.0.1 that
// presents a certificate from that CA file.
// Prints the URL to open (with the per-run token) as its first line of
// standard output, then serves until SIGINT or SIGTERM.

#include "lib.hpp"

#include "ai/service.hpp"
#include "amazon/references.hpp"
#include "base/error.hpp"
#include "base/exit_tasks.hpp"
#include "fonts/fonts.hpp"
#include "shell_core/config.hpp"
#include "shell_core/embedded_assets.hpp"
#include "testhost/testhost.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <unistd.h>

using namespace folvyn;
namespace fs = std::filesystem;

namespace {

int stop_pipe[2] = {-1, -1};

extern "C" void on_stop_signal(int)
{
    char byte = 1;
    [[maybe_unused]] ssize_t written = write(stop_pipe[1], &byte, 1);
}

[[noreturn]] void usage(const char* problem)
{
    std::fprintf(stderr,
        "quelb-testhost: %s\nusage: quelb-testhost --app-data <folder> [--home <folder>] [--port <n>] "
        "[--openai-url <url>] [--gemini-url <url>] [--fonts-url <url>]\n"
        "    [--image-hosts-port <n> --image-hosts-ca <file>]\n",
        problem);
    std::exit(2);
}

std::string loopback_url(const std::string& option, const std::string& value)
{
    if (!value.starts_with("http://127.0.0.1:"))
        usage((option + " takes an http://127.0.0.1:<port> address").c_str());
    return value;
}

testhost::HostOptions read_options(int argc, char** argv, ai::AiService& service)
{
    testhost::HostOptions options;
    net::ClientOptions image_hosts;
    int image_hosts_port = 0;
    if (const char* home = std::getenv("HOME"))
        options.home = home;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (i + 1 >= argc)
            usage(("missing value after " + arg).c_str());
        std::string value = argv[++i];
        if (arg == "--app-data")
            options.app_data = fs::absolute(value);
        else if (arg == "--home")
            options.home = fs::absolute(value);
        else if (arg == "--port")
            options.port = std::atoi(value.c_str());
        else if (arg == "--openai-url")
            service.openai_url = loopback_url(arg, value);
        else if (arg == "--gemini-url")
            service.gemini_url = loopback_url(arg, value);
        else if (arg == "--fonts-url") {
            const std::string base = loopback_url(arg, value);
            fonts::set_font_service({base + "/css2", base + "/metadata/fonts", std::nullopt});
        } else if (arg == "--image-hosts-port")
            image_hosts_port = std::atoi(value.c_str());
        else if (arg == "--image-hosts-ca")
            image_hosts.ca_file = fs::absolute(value).string();
        else
            usage(("unknown option " + arg).c_str());
    }
    if (options.app_data.empty())
        usage("--app-data is required");
    if ((image_hosts_port != 0) != image_hosts.ca_file.has_value() || image_hosts_port < 0 || image_hosts_port > 65535)
        usage("--image-hosts-port and --image-hosts-ca go together, with a port from 1 to 65535");
    if (image_hosts_port > 0) {
        for (const char* host : {"m.media-amazon.com", "images-na.ssl-images-amazon.com"})
            image_hosts.connect_to.push_back(std::string(host) + ":443:127.0.0.1:" + std::to_string(image_hosts_port));
        amazon::set_image_host_client(std::move(image_hosts));
    }
    return options;
}

} // namespace

int main(int argc, char** argv)
{
    ai::AiService service = ai::ai_service();
    testhost::HostOptions options = read_options(argc, argv, service);
    ai::set_ai_service(service);

    // SIGINT and SIGTERM wake a thread through a pipe (write is safe in a
    // signal handler); that thread stops the server.
    if (pipe(stop_pipe) != 0)
        usage("cannot create a pipe");
    std::signal(SIGINT, on_stop_signal);
    std::signal(SIGTERM, on_stop_signal);

    commands::Dispatcher dispatcher = commands::build_dispatcher();
    auto app = std::make_unique<app::App>();
    try {
        setup_hook(*app, [&] { return options.app_data; }, dispatcher.job_bodies());
    } catch (const std::exception& error) {
        stop_abnormally(std::string("Failed to setup app: ") + error.what());
    }

    testhost::TestHost host(*app, std::move(dispatcher), shell_core::embedded_asset_table(),
        shell_core::generated_context(), options);
    try {
        host.bind();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quelb-testhost: %s\n", error_chain_text(error).c_str());
        return 1;
    }
    std::printf("%s\n", host.url().c_str());
    std::fflush(stdout);

    std::thread waiter([&] {
        char byte = 0;
        while (read(stop_pipe[0], &byte, 1) < 0 && errno == EINTR) { }
        // The server finishes the requests it serves before it stops: the
        // turns that wait end first.
        end_running_turns(*app);
        host.stop();
    });
    host.listen();
    // As the window does: the process ends with its loop; jobs in progress
    // are found "interrupted" at the next start.
    run_exit_tasks();
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(0);
}
