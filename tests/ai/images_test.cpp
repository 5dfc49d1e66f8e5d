/*
 * Checks how image requests are sized, worded, sent, retried and read for OpenAI and Gemini. The
 * first tests call the size, quality and reply helpers directly. The rest queue replies on a
 * ProviderStandIn, call generate_image or generate_image_with_references, and compare the result
 * or error sentence with the requests that were recorded. The number of requests matters as much
 * as the answer: it shows when a missing picture, a rejected configuration or a rate limit leads
 * to another attempt, and when a call stops before sending.
 */
#include "ai/images.hpp"
#include "base/ids.hpp"
#include "provider_standin.hpp"
#include "support/errors.hpp"

#include <gtest/gtest.h>

using namespace folvyn;
using namespace folvyn::ai;
using folvyn::test::error_of;
using folvyn::test::keyed_settings;
using folvyn::test::ProviderStandIn;

namespace {

Json json_of(const char* text) { return Json::parse(text); }

// Builds a successful reply with a text part ahead of the picture, so a reader that looked at the
// first part alone would miss the image.
Json gemini_picture(std::string_view bytes)
{
    return Json{{"candidates",
                    {{{"content",
                        {{"parts",
                            {{{"text", "here"}},
                                {{"inlineData", {{"mimeType", "image/png"}, {"data", base64_encode(bytes)}}}}}}}}}}},
        {"usageMetadata", {{"promptTokenCount", 5}, {"candidatesTokenCount", 1000}}}};
}

TEST(ImageSizes, RequestSizeTable)
{
    // Holds the wanted width and height, and the size text expected in the request.
    struct Case {
        std::uint32_t w, h;
        const char* sent;
    };
    // The expected sizes are multiples of 16, from 256 up to 3840 wide and 2160 high, with the
    // long side at most three times the short one. For 2550x3300, fitting the height to 2160
    // scales the width to about 1669, which rounds to 1664. For 300x3000 the same scaling would
    // leave 216, so the width is raised to 2160 / 3 = 720. A zero size gives the minimum.
    const Case cases[] = {
        {1024, 1024, "1024x1024"},
        {1000, 1000, "1008x1008"},
        {100, 100, "256x256"},
        {0, 0, "256x256"},
        {257, 255, "256x256"},
        {3840, 2160, "3840x2160"},
        {2160, 3840, "1216x2160"},
        {4000, 4000, "2160x2160"},
        {2550, 3300, "1664x2160"},
        {2625, 3375, "1680x2160"},
        {10000, 1000, "3840x1280"},
        {1000, 10000, "720x2160"},
        {300, 3000, "720x2160"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(image_request_size_text(c.w, c.h), c.sent) << c.w << "x" << c.h;
}

TEST(ImageSizes, AspectLabelForSize)
{
    // A zero side has no usable ratio, so the label falls back to square.
    EXPECT_EQ(aspect_label_for_size(0, 500), "1:1");
    // 2550 / 3300 is about 0.773, which is labelled 3:4, or 0.75.
    EXPECT_EQ(aspect_label_for_size(2550, 3300), "3:4");
}

TEST(ImageHelpers, QualityModelAndReplyText)
{
    // Surrounding spaces are ignored, and a value that is not recognised, including an empty one,
    // becomes high.
    for (auto [in, out] : std::vector<std::pair<const char*, const char*>>{{" medium ", "medium"}, {"low", "low"},
             {"auto", "auto"}, {"High", "high"}, {"ultra", "high"}, {"", "high"}})
        EXPECT_EQ(openai_image_quality(in), out) << in;
    // The model name is matched without regard to case.
    EXPECT_TRUE(is_gemini3_image_model("Gemini-3-Pro-Image-Preview"));
    EXPECT_FALSE(is_gemini3_image_model("gemini-2.5-flash-image"));
    // Just the first data entry counts: a picture in the second one is not picked up.
    EXPECT_EQ(read_b64_image(json_of(R"({"data":[{"url":"u"},{"b64_json":"AA=="}]})")), std::nullopt);
    EXPECT_EQ(read_b64_image(json_of(R"({"data":[{"b64_json":"AA=="}]})")), "AA==");
    // Thoughts, blank texts and parts that are not objects are left out; the remaining texts are
    // trimmed and stay separate.
    EXPECT_EQ(gemini_reply_text(
                  json_of(R"([{"text":" a "},{"text":"secret","thought":true},{"text":"  "},"x",{"text":"b"}])")),
        (std::vector<std::string>{"a", "b"}));
}

TEST(GenerateImage, OpenAiBodyAndSecondAttempt)
{
    ProviderStandIn stand_in;
    // This reply has a link instead of base64 data, so it counts as having no picture and leads to
    // a second attempt. Its usage is still charged: 10 + 10 input and 1 + 2 output tokens give the
    // totals 20 and 3.
    stand_in.reply(json_of(R"({"data":[{"url":"https://x"}],"usage":{"input_tokens":10,"output_tokens":1}})"));
    stand_in.reply(Json{{"data", {{{"b64_json", base64_encode(std::string_view("PNGDATA"))}}}},
        {"usage", {{"input_tokens", 10}, {"output_tokens", 2}}}});
    auto s = keyed_settings(AiProvider::open_ai);
    s.openai_image_quality = " medium ";
    ImageReply reply = generate_image(s, "a cat", 2550, 3300);
    EXPECT_EQ(std::string(reply.bytes.begin(), reply.bytes.end()), "PNGDATA");
    EXPECT_EQ(reply.usage, (Usage{20, 3}));
    auto seen = stand_in.seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].target, "/v1/images/generations");
    EXPECT_EQ(seen[0].header("Authorization"), std::string("Bearer ") + test::openai_key);
    EXPECT_EQ(seen[0].json(),
        json_of(R"({"model":"gpt-image-2","prompt":"a cat","size":"1664x2160","quality":"medium","n":1})"));
    // The second attempt repeats the request unchanged.
    EXPECT_EQ(seen[1].body, seen[0].body);
}

TEST(GenerateImage, OpenAiFailures)
{
    ProviderStandIn stand_in;
    auto s = keyed_settings(AiProvider::open_ai);
    // Both an empty list and an entry with just a link count as no image data, and after the
    // second one the call gives up.
    stand_in.reply(json_of(R"({"data":[]})")).reply(json_of(R"({"data":[{"url":"u"}]})"));
    EXPECT_EQ(error_of([&] { generate_image(s, "p", 1024, 1024); }), "OpenAI returned no image data, twice");
    // Data that is present but does not decode has its own sentence, separate from the one for
    // missing data.
    stand_in.reply(json_of(R"({"data":[{"b64_json":"not base64!"}]})"));
    EXPECT_EQ(error_of([&] { generate_image(s, "p", 1024, 1024); }),
        "OpenAI sent an image that could not be decoded: invalid base64 text");
    // A provider may quote the key in its error message, so the key must be replaced before the
    // message reaches the user.
    stand_in.reply(401, R"({"error":{"message":"Incorrect API key provided: sk-openai-test-key-0123456789"}})");
    EXPECT_EQ(error_of([&] { generate_image(s, "p", 1024, 1024); }),
        "Image generation failed (401 Unauthorized) \u2014 check the API key in Settings: Incorrect API key provided: "
        "[hidden key]");
    // The count is taken before the blank key is tried, to show that the call is refused without a
    // request.
    const auto sent = stand_in.seen().size();
    s.openai_key = " ";
    EXPECT_EQ(error_of([&] { generate_image(s, "p", 1024, 1024); }),
        "no API key for the selected image provider \u2014 add one in Settings");
    EXPECT_EQ(stand_in.seen().size(), sent);
}

TEST(GenerateImage, GeminiStagesOn400ForGemini3Models)
{
    ProviderStandIn stand_in;
    // One rejection is queued for each of the four stages, so the call runs through all of them
    // and ends with the error of the last.
    for (int i = 0; i < 4; ++i)
        stand_in.reply(400, R"({"error":{"message":"bad config"}})");
    auto s = keyed_settings(AiProvider::gemini);
    s.gemini_image_model = "Gemini-3-Pro-Image-Preview";
    EXPECT_EQ(error_of([&] { generate_image(s, "owl", 2550, 3300); }),
        "Image generation failed (400 Bad Request) \u2014 the model may have rejected the prompt or the requested "
        "size: bad config");
    auto seen = stand_in.seen();
    ASSERT_EQ(seen.size(), 4u);
    // The path carries the model name as it was written, although its capitals do not matter when
    // the model family is recognised.
    EXPECT_EQ(seen[0].target, "/v1beta/models/Gemini-3-Pro-Image-Preview:generateContent");
    EXPECT_EQ(seen[0].header("x-goog-api-key"), test::gemini_key);
    // The first stage asks for everything: image output, an aspect ratio and a 2K size.
    EXPECT_EQ(seen[0].json(), json_of(R"({"contents":[{"role":"user","parts":[{"text":"owl"}]}],"generationConfig":{
        "responseModalities":["IMAGE"],"imageConfig":{"aspectRatio":"3:4","imageSize":"2K"}}})"));
    // The second stage gives up the image size but keeps the aspect ratio.
    EXPECT_EQ(seen[1].json()["generationConfig"],
        json_of(R"({"responseModalities":["IMAGE"],"imageConfig":{"aspectRatio":"3:4"}})"));
    // The third stage also allows text in the reply, for models that refuse to answer with an
    // image alone.
    EXPECT_EQ(seen[2].json()["generationConfig"],
        json_of(R"({"responseModalities":["TEXT","IMAGE"],"imageConfig":{"aspectRatio":"3:4"}})"));
    // The last stage sends no configuration, leaving the choice to the model.
    EXPECT_FALSE(seen[3].json().contains("generationConfig"));
}

TEST(GenerateImage, GeminiOtherModelsSkipStageOneAndSumUsage)
{
    ProviderStandIn stand_in;
    // The rejection carries no usage, so the totals are those of the picture reply, 5 and 1000.
    stand_in.reply(400, "{}").reply(gemini_picture("IMG"));
    auto s = keyed_settings(AiProvider::gemini);
    s.gemini_image_model = "gemini-2.5-flash-image";
    ImageReply reply = generate_image(s, "owl", 1000, 1000);
    EXPECT_EQ(std::string(reply.bytes.begin(), reply.bytes.end()), "IMG");
    EXPECT_EQ(reply.usage, (Usage{5, 1000}));
    auto seen = stand_in.seen();
    ASSERT_EQ(seen.size(), 2u);
    // Without the 2K stage, the very first request already has an aspect ratio and no imageSize.
    EXPECT_EQ(seen[0].json()["generationConfig"]["imageConfig"], json_of(R"({"aspectRatio":"1:1"})"));
    // After the 400 the next stage adds TEXT, and the picture is then found behind the text part.
    EXPECT_EQ(seen[1].json()["generationConfig"]["responseModalities"], json_of(R"(["TEXT","IMAGE"])"));
}

TEST(GenerateImage, GeminiTextRepliesNudgeOnceThenFail)
{
    ProviderStandIn stand_in;
    auto s = keyed_settings(AiProvider::gemini);
    // The inlineData entry holds a number where base64 text belongs, so it does not count as a
    // picture and the reply is treated as text.
    const char* text_only = R"({"candidates":[{"content":{"parts":[{"text":"I drew nothing","thought":false},
        {"inlineData":{"data":5}}]},"finishReason":"STOP"}]})";
    stand_in.reply(json_of(text_only)).reply(json_of(text_only));
    EXPECT_EQ(error_of([&] { generate_image(s, "owl", 1000, 1000); }),
        "Gemini replied with text instead of an image, twice. Its reply: I drew nothing [finish reason: STOP]");
    auto seen = stand_in.seen();
    ASSERT_EQ(seen.size(), 2u);
    // The second request adds the nudge after a blank line, so the original prompt stays intact at
    // the front.
    EXPECT_EQ(seen[1].json()["contents"][0]["parts"][0]["text"], "owl\n\nGenerate the image now.");
    // The nudge does not move to another stage: the configuration was accepted, so it is kept.
    EXPECT_EQ(seen[1].json()["generationConfig"], seen[0].json()["generationConfig"]);

    // A blocked prompt or a safety stop would not be changed by a nudge, so these replies end the
    // call at once and the sentence lacks "twice".
    const std::pair<const char*, const char*> at_once[] = {
        {R"({"promptFeedback":{"blockReason":"OTHER"}})", "[prompt blocked: OTHER]"},
        {R"({"candidates":[{"finishReason":"IMAGE_SAFETY"}]})", "[finish reason: IMAGE_SAFETY]"},
    };
    for (const auto& [reply, detail] : at_once) {
        stand_in.reply(json_of(reply));
        EXPECT_EQ(error_of([&] { generate_image(s, "owl", 1000, 1000); }),
            std::string("Gemini replied with text instead of an image. Its reply: ") + detail);
    }
    // Two requests from the nudged call and one from each of the two blocked replies make four.
    EXPECT_EQ(stand_in.seen().size(), 4u);

    // The detail comes from the second reply, as the first has none. Its 600 characters are cut to
    // 500 and an ellipsis is added.
    stand_in.reply(json_of("{}"))
        .reply(Json{{"candidates", {{{"content", {{"parts", {{{"text", std::string(600, 'w')}}}}}}}}}});
    EXPECT_EQ(error_of([&] { generate_image(s, "owl", 1000, 1000); }),
        "Gemini replied with text instead of an image, twice. Its reply: " + std::string(500, 'w') + "\u2026");
    // With neither text nor a reason to report, the sentence still ends in a placeholder instead
    // of breaking off.
    stand_in.reply(json_of("{}")).reply(json_of("{}"));
    EXPECT_EQ(error_of([&] { generate_image(s, "owl", 1000, 1000); }),
        "Gemini replied with text instead of an image, twice. Its reply: (no detail)");
}

TEST(GenerateImage, GeminiTextReplyNeverCarriesTheKey)
{
    ProviderStandIn stand_in;
    auto s = keyed_settings(AiProvider::gemini);
    // The key is pasted into raw JSON text, so it must not contain quotes or backslashes. It sits
    // in the middle of the text to show that the words around it and the finish reason survive the
    // replacement.
    const Json echo = Json::parse(std::string(R"({"candidates":[{"content":{"parts":[{"text":"key )") +
        test::gemini_key + R"( refused"}]},"finishReason":"STOP"}]})");
    stand_in.reply(echo).reply(echo);
    EXPECT_EQ(error_of([&] { generate_image(s, "owl", 1000, 1000); }),
        "Gemini replied with text instead of an image, twice. Its reply: key [hidden key] refused [finish reason: "
        "STOP]");
}

TEST(GenerateImage, GeminiReplyFailures)
{
    ProviderStandIn stand_in;
    auto s = keyed_settings(AiProvider::gemini);
    // An empty body with a success status is unreadable JSON, not a reply without a picture, so
    // the text reply sentence does not apply.
    stand_in.reply(200, "");
    EXPECT_TRUE(error_of([&] { generate_image(s, "owl", 1, 1); }).starts_with("unreadable Gemini reply: "));
    // The snake case spelling inline_data is accepted as well as inlineData; otherwise this would
    // be reported as a missing picture and not as bad base64.
    stand_in.reply(json_of(R"({"candidates":[{"content":{"parts":[{"inline_data":{"data":"%%"}}]}}]})"));
    EXPECT_EQ(error_of([&] { generate_image(s, "owl", 1, 1); }),
        "Gemini sent an image that could not be decoded: invalid base64 text");
}

// A reply over the 64 MiB cap (a picture too large to take) is a sentence
// that says the service answered, not that it could not be reached.
// (One provider: both go through the same send; the 64 MiB reply is slow
// to serve, so the stand-in gets a generous time-out.)
TEST(GenerateImage, RepliesOverTheCapSaySo)
{
    ProviderStandIn stand_in(std::chrono::seconds(120));
    // 64 shifted left by 20 is 67108864 bytes, and the extra one puts the body just past the cap.
    // The shift is done in size_t, and the spaces are cheap filler.
    stand_in.reply(200, std::string((std::size_t{64} << 20) + 1, ' '));
    EXPECT_EQ(error_of([&] { generate_image(keyed_settings(AiProvider::gemini), "owl", 1024, 1024); }),
        "Gemini answered, but the reply was larger than 64 MiB and was not read");
}

// "429 Too Many Requests" is waited out (Retry-After, else a doubling pause
// of our own) a few times before it becomes the answer.
TEST(GenerateImage, RateLimitAnswersAreWaitedOut)
{
    ProviderStandIn stand_in;
    AiService quick = ai_service();
    quick.rate_limit_pause = std::chrono::milliseconds(50);
    set_ai_service(quick);
    const auto s = keyed_settings(AiProvider::gemini);
    stand_in.reply(429, R"({"error":{"message":"slow down"}})")
        .reply(429, R"({"error":{"message":"slow down"}})")
        .reply(gemini_picture("drawn"));
    // A steady clock is used because a change of the system time must not affect the measured
    // pause.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(generate_image(s, "owl", 1024, 1024).bytes, (std::vector<std::uint8_t>{'d', 'r', 'a', 'w', 'n'}));
    // The queued replies name no Retry-After, so the doubling pause applies. This is a lower
    // bound; a slow machine may take longer.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150)); // 50 ms, then 100 ms
    EXPECT_EQ(stand_in.seen().size(), 3u);

    // The fourth 429 in a row becomes the answer: one first attempt and three repeats.
    for (int i = 0; i < 4; ++i)
        stand_in.reply(429, R"({"error":{"message":"slow down"}})");
    EXPECT_TRUE(error_of([&] {
        generate_image(s, "owl", 1024, 1024);
    }).starts_with("Image generation failed (429 Too Many Requests)"));
    // Three requests from the first call plus four from this one.
    EXPECT_EQ(stand_in.seen().size(), 7u);
}

TEST(GenerateWithReferences, OpenAiSendsAFormInPartOrder)
{
    ProviderStandIn stand_in;
    // The empty list forces a second attempt, so the loop below can check that the form is sent
    // again complete, pictures included.
    stand_in.reply(json_of(R"({"data":[]})"));
    // QUJD is base64 for ABC. This reply has no usage field, which must not stop the picture from
    // being read.
    stand_in.reply(Json{{"data", {{{"b64_json", "QUJD"}}}}});
    auto s = keyed_settings(AiProvider::open_ai);
    // Three different types show that each picture keeps its own media type in the form.
    std::vector<ImageAttachment> pictures{
        {{'p', '1'}, "image/png"}, {{'j', '2'}, "image/jpeg"}, {{'w', '3'}, "image/webp"}};
    ImageReply reply = generate_image_with_references(s, "Refining", "make it blue", pictures, 2550, 3300);
    EXPECT_EQ(std::string(reply.bytes.begin(), reply.bytes.end()), "ABC");
    auto seen = stand_in.seen();
    ASSERT_EQ(seen.size(), 2u);
    for (const auto& request : seen) {
        EXPECT_EQ(request.target, "/v1/images/edits");
        EXPECT_EQ(request.header("Authorization"), std::string("Bearer ") + test::openai_key);
        EXPECT_TRUE(request.header("Content-Type").starts_with("multipart/form-data; boundary="));
        // Tuples let the whole form be compared at once, so a missing, extra or reordered part
        // fails the test.
        std::vector<std::tuple<std::string, std::string, std::string, std::string>> parts;
        for (const auto& part : request.parts)
            parts.emplace_back(part.name, part.data, part.file_name, part.content_type);
        // Plain fields come first and have no file name or type of their own. The pictures share
        // the name image[] and follow in the caller's order, with file names numbered from 1; the
        // content type, not the file name, tells the format.
        EXPECT_EQ(parts,
            (decltype(parts){{"model", "gpt-image-2", "", ""}, {"prompt", "make it blue", "", ""},
                {"size", "1664x2160", "", ""}, {"quality", "high", "", ""}, {"n", "1", "", ""},
                {"image[]", "p1", "reference-1.png", "image/png"}, {"image[]", "j2", "reference-2.png", "image/jpeg"},
                {"image[]", "w3", "reference-3.png", "image/webp"}}));
    }
}

TEST(GenerateWithReferences, LabelsAndRoutes)
{
    ProviderStandIn stand_in;
    auto s = keyed_settings(AiProvider::open_ai);
    // Without pictures: plain generation, with its own label.
    stand_in.reply(500, R"({"error":{"message":"down"}})");
    EXPECT_EQ(error_of([&] { generate_image_with_references(s, "Refining", "p", {}, 1024, 1024); }),
        "Image generation failed (500 Internal Server Error): down");
    // With no pictures there is nothing to edit, so the generations path is used and not the edits
    // path.
    EXPECT_EQ(stand_in.last().target, "/v1/images/generations");
    // A picture whose type is not a media type stops before sending.
    for (const char* type : {"", "png", "image/png\r\nX: 1"})
        EXPECT_EQ(error_of([&] {
            // The last type holds a line break, which in a form part would begin a header line of
            // its own. The sentence is compared over its first 49 characters, exactly the length
            // of the expected text, so what follows is left open.
            generate_image_with_references(s, "Refining", "p", {{{1}, type}}, 1024, 1024);
        }).substr(0, 49),
            "a reference picture is not a type the API accepts")
            << type;
    // The one request is the failed generation above; the three refused types added none.
    EXPECT_EQ(stand_in.seen().size(), 1u);
    // Gemini: inline parts before the text, the caller's label on errors.
    s.image_provider = AiProvider::gemini;
    // Switching image_provider is enough to change the route, since the settings hold keys for
    // both services.
    stand_in.reply(403, R"({"error":{"message":"denied"}})");
    EXPECT_EQ(error_of([&] {
        generate_image_with_references(s, "Refining", "p", {{{1, 2}, "image/jpeg"}}, 2550, 3300);
    }),
        "Refining failed (403 Forbidden) \u2014 check the API key in Settings: denied");
    Json body = stand_in.last().json();
    // The bytes 1 and 2 encode to AQI=, and the picture comes ahead of the prompt that refers to
    // it.
    EXPECT_EQ(body["contents"][0]["parts"],
        json_of(R"([{"inline_data":{"mime_type":"image/jpeg","data":"AQI="}},{"text":"p"}])"));
    // The wanted size reaches Gemini as a ratio here too, in the same way as without pictures.
    EXPECT_EQ(body["generationConfig"]["imageConfig"]["aspectRatio"], "3:4");
}

} // namespace
