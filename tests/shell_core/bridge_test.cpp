/*
 * Checks the messages between the page and the program: which sender is admitted, how a JSON text
 * becomes an invoke or a service request, and how replies, events and the page's script are
 * written out. Most results are compared as exact text, so the wording of errors and the order of
 * JSON members are fixed here too.
 */
#include "shell_core/bridge.hpp"

#include "base/error.hpp"

#include <gtest/gtest.h>

using namespace folvyn;
using namespace folvyn::shell_core;

TEST(BridgeGate, AdmitsOnlyTheAppPagesMainFrame)
{
    BridgeGate gate("k3y-0123456789abcdef");
    struct Case {
        std::string_view page;
        std::string_view key;
        bool admitted;
    };
    // Page and key must both match. The key is compared whole, including case and length, and a
    // port or user name before or after "localhost" already makes it another page.
    for (const Case& c : std::initializer_list<Case>{
             {"app://localhost/index.html", "k3y-0123456789abcdef", true},
             {"app://localhost/", "k3y-0123456789abcdef", true},
             {"app://localhost/index.html", "k3y-0123456789abcdeF", false}, // a frame without the key
             {"app://localhost/index.html", "", false},
             {"app://localhost/index.html", "k3y-0123456789abcdef0", false},
             {"https://evil.test/", "k3y-0123456789abcdef", false}, // a remote page
             {"http://127.0.0.1:1440/", "k3y-0123456789abcdef", false},
             {"app://evil/index.html", "k3y-0123456789abcdef", false},
             {"app://localhost:8080/", "k3y-0123456789abcdef", false},
             {"app://x@localhost/", "k3y-0123456789abcdef", false},
             {"", "k3y-0123456789abcdef", false},
         }) {
        SCOPED_TRACE(std::string(c.page) + " " + std::string(c.key));
        EXPECT_EQ(gate.admits(c.page, c.key), c.admitted);
    }
    // Two empty keys are equal, so comparing them is not enough: a gate with an empty key has to
    // admit nobody.
    EXPECT_FALSE(BridgeGate("").admits("app://localhost/", ""));
    // A gate built without a key makes its own, 64 characters long and different for each gate.
    BridgeGate a, b;
    EXPECT_EQ(a.key().size(), 64u);
    EXPECT_NE(a.key(), b.key());
}

TEST(BridgeMessage, ParsesInvokeAndServiceMessages)
{
    BridgeMessage invoke =
        parse_bridge_message(R"({"key":"k","kind":"invoke","name":"load_project","args":{"id":"b1"}})");
    EXPECT_EQ(invoke.key, "k");
    auto& call = std::get<InvokeRequest>(invoke.request);
    EXPECT_EQ(call.name, "load_project");
    EXPECT_EQ(std::get<Json>(call.payload), Json({{"id", "b1"}}));

    // "AAEC" decodes to 0, 1, 2 and "/w==" to 255, so the payload covers both a zero byte and the
    // highest value. It arrives as Bytes, where "args" arrives as Json.
    BridgeMessage bytes = parse_bridge_message(R"({"key":"k","kind":"invoke","name":"put","bytes":"AAEC/w=="})");
    EXPECT_EQ(std::get<app::Bytes>(std::get<InvokeRequest>(bytes.request).payload), (app::Bytes{0, 1, 2, 255}));

    BridgeMessage service = parse_bridge_message(
        R"({"key":"k","kind":"service","service":"dialog","operation":"open","args":{"multiple":true}})");
    auto& svc = std::get<ServiceRequest>(service.request);
    EXPECT_EQ(svc.service, "dialog");
    EXPECT_EQ(svc.operation, "open");
    EXPECT_EQ(svc.args, Json({{"multiple", true}}));

    struct Bad {
        std::string_view text;
        std::string_view message;
    };
    for (const Bad& c : std::initializer_list<Bad>{
             {"", "malformed bridge message: not a JSON object"},
             {"[1]", "malformed bridge message: not a JSON object"},
             {R"({"kind":"invoke","name":"x"})", "malformed bridge message: no text \"key\""},
             {R"({"key":"k","kind":"invoke"})", "malformed bridge message: no text \"name\""},
             {R"({"key":"k","kind":"eval","name":"x"})", "malformed bridge message: unknown kind eval"},
             {R"({"key":"k","kind":"invoke","name":"x","bytes":"@@"})",
                 "malformed bridge message: \"bytes\" is not base64"},
         }) {
        SCOPED_TRACE(c.text);
        try {
            parse_bridge_message(c.text);
            // Reached only when the parser returns without throwing, which would otherwise let the
            // row pass unnoticed.
            ADD_FAILURE() << "accepted";
        } catch (const Error& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
}

TEST(BridgeMessage, ReplyEnvelopeKeepsTheValueText)
{
    // "z" stands before "a" on purpose: the value must be inserted as the text it is, since
    // parsing and writing it again could reorder its members.
    EXPECT_EQ(reply_envelope({true, R"({"z":1,"a":[2]})"}), R"({"ok":true,"value":{"z":1,"a":[2]}})");
    EXPECT_EQ(reply_envelope({false, R"("page not found")"}), R"({"ok":false,"error":"page not found"})");
    // The third text adds a "step" member; the replies above have none and leave it out.
    EXPECT_EQ(reply_envelope({true, R"({"id":"b"})", R"({"before":{},"after":{}})"}),
        R"({"ok":true,"value":{"id":"b"},"step":{"before":{},"after":{}}})");
    // The payload is quoted once more, so the page receives JSON text as a string. The test before
    // "&&" makes the script do nothing while the receiving function is not defined.
    EXPECT_EQ(event_delivery_script("agent-step", R"({"n":"</script>"})"),
        R"(window.__folvynDeliver && window.__folvynDeliver("agent-step","{\"n\":\"</script>\"}");)");
    // The key reaches the script as a JSON string, never as code.
    EXPECT_NE(window_bridge_script("\"+alert(1)+\"").find(R"(const KEY = "\"+alert(1)+\"";)"), std::string::npos);
}
