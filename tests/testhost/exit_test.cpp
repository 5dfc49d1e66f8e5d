// The program ends on SIGTERM while an assistant turn waits for the model's
// reply, as it ends idle: the request in flight is abandoned, and the turn
// is kept in its conversation with that said.
#include "ai/provider_standin.hpp"
#include "host_process.hpp"
#include "settings/settings.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <thread>

using namespace folvyn;

TEST(ExitWithATurnWaiting, TheTurnEndsAndIsKept)
{
    test::TempDir dir;
    const auto data = dir / "data", home = dir / "home", output = dir / "host-output";
    std::filesystem::create_directories(home);
    settings::AppSettings saved = test::keyed_settings(settings::AiProvider::open_ai);
    saved.text_source = settings::TextSource::provider;
    settings::write_settings(data, saved);
    test::ProviderStandIn model;
    // The model's reply is still on its way when the program is told to end.
    model.reply_with({200, "{}", {}, {}, true});
    std::string book, session;
    {
        test::Host host(data, home, output, {"--openai-url", model.url()});
        const Json plan = {{"title", "Cats"}, {"pages", {{{"name", "Cat"}, {"prompt", "a cat"}}}}};
        book = host.ok("create_book_from_json", {{"spec", Json::object()}, {"json", json_compact(plan)}, {"styleId", nullptr}})
                   ["project"]["id"];
        session = host.ok("book_agent_new_session", {{"id", book}})["id"];
        std::thread turn([&] {
            host.call("book_agent_chat", {{"id", book}, {"sessionId", session}, {"message", "How many pages?"},
                                             {"powers", {{"look", false}, {"draw", false}, {"browse", false}}}});
        });
        model.wait_for_requests(1);
        host.stop(); // returns once the process has ended
        turn.join();
    }
    test::Host host(data, home, output);
    const Json history = host.ok("book_agent_history", {{"id", book}, {"sessionId", session}});
    ASSERT_EQ(history["messages"].size(), 2u);
    EXPECT_EQ(history["messages"][0]["text"], "How many pages?");
    EXPECT_EQ(history["messages"][1]["error"], "The program was closed while this turn was running.");
    host.stop();
}
