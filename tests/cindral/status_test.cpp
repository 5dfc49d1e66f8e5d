#include "json/record_text_writer.hpp"
#include "cindral/status.hpp"
#include "relay_standin.hpp"
#include "settings/settings.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>

using namespace folvyn;

namespace {

class CindralStatusCheck : public testing::Test {
protected:
    // The answer as the command writes it.
    static Json status(const settings::AppSettings& s)
    {
        return Json::parse(to_json_compact(cindral::cindral_status(s)));
    }
    // A relay answering health and providers with these bodies.
    static std::unique_ptr<test::StandIn> relay(int health_status, std::string health, std::string providers)
    {
        // Held by pointer so that the running server can be handed to the caller, whose copy of
        // the pointer then decides how long it serves.
        auto server = std::make_unique<test::StandIn>();
        // Captures by value: the handlers run after relay() has returned, when its parameters are
        // gone.
        server->get("/api/health", [=](const httplib::Request&, httplib::Response& res) {
            res.status = health_status;
            res.set_content(health, "application/json");
        });
        // An empty text leaves the route out, so the providers request fails while health still
        // answers.
        if (!providers.empty())
            server->get("/api/providers", [=](const httplib::Request&, httplib::Response& res) {
                res.set_content(providers, "application/json");
            });
        server->start();
        return server;
    }
};

TEST_F(CindralStatusCheck, AnswersItsShape)
{
    struct Case {
        const char* name;
        int health_status;
        std::string health;
        std::string providers;
        settings::ImageSource image;
        settings::TextSource text;
        std::string text_provider;
        bool ok;
        std::string detail; // "{address}" stands for the relay's address
        Json offered;
    };
    using settings::ImageSource;
    using settings::TextSource;
    // The rows separate what is running from what is usable. Health of {} still reads as running
    // but gives ok false, and a missing gemini is the complaint where the text source is Cindral
    // too. Offered names are expected in sorted order: gemini, chatgpt comes back as chatgpt,
    // gemini.
    const std::vector<Case> cases{
        {"healthy", 200, R"({"ok":true})", R"({"gemini":{},"chatgpt":{}})", ImageSource::cindral, TextSource::provider,
            "gemini", true, "Cindral is running at {address}", {"chatgpt", "gemini"}},
        {"text provider missing", 200, R"({"ok":true})", R"({"chatgpt":1})", ImageSource::cindral, TextSource::cindral,
            "gemini", false, "Cindral is running, but is missing gemini \u2014 it has: chatgpt", {"chatgpt"}},
        {"config error", 200, R"({"ok":true,"configError":"bad line 3"})", R"({"chatgpt":1})", ImageSource::cindral,
            TextSource::provider, "gemini", false, "Cindral is running but its settings file has an error: bad line 3",
            {"chatgpt"}},
        {"providers fail", 200, R"({"ok":true})", "", ImageSource::provider, TextSource::provider, "gemini", false,
            "Cindral is running, but reports no providers at all", Json::array()},
        {"health without ok", 200, "{}", R"({"chatgpt":1})", ImageSource::provider, TextSource::provider, "gemini",
            false, "Cindral is running at {address}", {"chatgpt"}},
        {"another server", 404, "nope", "", ImageSource::cindral, TextSource::provider, "gemini", false,
            "{address} answered HTTP 404 Not Found \u2014 is that Cindral?", Json::array()},
        {"duplicate keys", 200, R"({"ok":true,"ok":false})", R"({"chatgpt":1})", ImageSource::cindral,
            TextSource::provider, "gemini", false, "{address} did not answer as Cindral does (", Json::array()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto server = relay(c.health_status, c.health, c.providers);
        settings::AppSettings s = settings::default_settings();
        // The added slash must not reach the messages, which are expected to hold the address as
        // url() gives it.
        s.cindral_url = server->url() + "/";
        s.image_source = c.image;
        s.text_source = c.text;
        // The spaces must be trimmed before the name is looked up: the row without gemini expects
        // only gemini to be reported missing, not chatgpt.
        s.cindral_provider = " chatgpt ";
        s.cindral_text_provider = c.text_provider;
        const Json answer = status(s);
        std::string detail = c.detail;
        // 9 is the length of {address}. Rows that do not mention the address are left as they are.
        if (auto at = detail.find("{address}"); at != std::string::npos)
            detail.replace(at, 9, server->url());
        EXPECT_EQ(answer["ok"], c.ok);
        // Only the start is compared, so the duplicate keys row can stop at the bracket and leave
        // the parser's own wording open.
        EXPECT_TRUE(answer["detail"].get<std::string>().starts_with(detail)) << answer["detail"];
        EXPECT_EQ(answer["providers"], c.offered);
        for (const auto& each : server->requests())
            EXPECT_NE(each.method, "POST"); // never a job
    }
}

TEST_F(CindralStatusCheck, DeadPort)
{
    std::string url;
    {
        // Starting and then destroying a server yields a port that was just in use and is now
        // closed. The address is copied out because the server dies with this block.
        test::StandIn gone;
        gone.start();
        url = gone.url();
    }
    settings::AppSettings s = settings::default_settings();
    s.cindral_url = url;
    const Json answer = status(s);
    EXPECT_EQ(answer["ok"], false);
    EXPECT_EQ(answer["providers"], Json::array());
    const std::string detail = answer["detail"];
    // The text between the brackets is the reason for the failed connection; it is left unchecked,
    // and only the wording around it is fixed.
    EXPECT_TRUE(detail.starts_with("nothing is listening at " + url + " (")) << detail;
    EXPECT_TRUE(detail.ends_with(") \u2014 start Cindral first")) << detail;
    // The answer keeps its documented key order.
    EXPECT_TRUE(to_json_compact(cindral::cindral_status(s)).starts_with("{\"ok\":false,\"detail\":"));
}

} // namespace
