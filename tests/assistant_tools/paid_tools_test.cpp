// The looking and drawing tools against the provider stand-in on 127.0.0.1:
// through the same drawing, logging and pricing as the window's own
// drawings, with the progress notes, the stop flag and the refusals made
// before anything is paid for.
#include "art_fixture.hpp"
#include "provider_standin.hpp"

#include "assistant_tools/catalogue.hpp"
#include "imgops/decode.hpp"

using namespace folvyn;
using namespace folvyn::test;
using assistant_tools::Powers;
using assistant_tools::ToolResult;

namespace {

// A PNG whose header says 9000 × 9000 pixels (81 Mpx) with no pixels behind it.
const std::vector<std::uint8_t> huge_header_png{0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d,
    0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x23, 0x28, 0x00, 0x00, 0x23, 0x28, 0x08, 0x02, 0x00, 0x00, 0x00, 0xe2, 0xb7,
    0xe5, 0xed, 0x00, 0x00, 0x00, 0x08, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01, 0x48,
    0x06, 0x89, 0xd2, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// The smallest reply the tests need: one candidate with one text part, plus token counts. The 1200
// and 300 here are the usage that the look_at_pages test expects in the log.
Json gemini_text(std::string_view text)
{
    return Json{{"candidates", {{{"content", {{"parts", {{{"text", std::string(text)}}}}}}}}},
        {"usageMetadata", {{"promptTokenCount", 1200}, {"candidatesTokenCount", 300}}}};
}

// Runs the tools by name on book "b" of the fixture and collects their progress notes. Notes pile
// up over the calls of one test, so a test looks at the first or last one or clears the list in
// between.
class PaidTools : public ArtFixture {
protected:
    PaidTools()
    {
        set_settings([](settings::AppSettings&) {});
    }
    ToolResult call(std::string_view name, std::string_view arguments, Powers powers = {true, true, true}) const
    {
        app::TaskContext c = context();
        // The callback holds its own share of the list, so copies of the context can go on adding
        // notes after call returns.
        c.note = [notes = m_notes](std::string_view note) { notes->emplace_back(note); };
        return assistant_tools::run_book_tool(Json::parse(arguments), "b", name, c, powers);
    }
    // Gives the error text of a call that should fail. A call that succeeds yields "(no error)",
    // so the comparison shows a plain mismatch.
    std::string refusal(std::string_view name, std::string_view arguments) const
    {
        try {
            call(name, arguments);
        } catch (const std::exception& error) {
            return error_chain_text(error);
        }
        return "(no error)";
    }
    std::vector<std::string> notes() const { return *m_notes; }

    std::shared_ptr<std::vector<std::string>> m_notes = std::make_shared<std::vector<std::string>>();
};

TEST_F(PaidTools, LookAtPagesSendsEveryPictureInOneLoggedRequest)
{
    ProviderStandIn api;
    give_art("p1", "lion.png", patterned_png(2048, 1024, 1));
    give_art("p3", "whale.png", huge_header_png);
    EXPECT_EQ(
        refusal("look_at_pages", R"({"pages":["1"],"question":"  "})"), "say what you want to know about the pages");
    // Cub has no picture and page 3 has one that is too large, so nothing is left to send. Page 3
    // has an empty name, which is why the list ends in a comma and a space.
    EXPECT_EQ(refusal("look_at_pages", R"({"pages":["Cub","3"],"question":"q"})"),
        "none of those pages have artwork to look at yet (Cub, )");
    // None of the refusals above may have reached the provider.
    EXPECT_TRUE(api.seen().empty());

    api.reply(gemini_text("The lion's mane is open at the top."));
    // Seven references: the seventh is never resolved.
    const ToolResult looked =
        call("look_at_pages", R"({"pages":["Lion","Cub","p3","1","1","1","nope"],"question":" Is it closed? "})");
    EXPECT_EQ(looked.value["answer"], "The lion's mane is open at the top.");
    // Of the six references that are resolved, "Lion" and the three "1"s are the same page.
    // Repeats are kept, so it is sent four times, while Cub and the unnamed page 3 are reported as
    // not seen and do not fail the call.
    EXPECT_EQ(looked.value["lookedAt"], Json({"Lion", "Lion", "Lion", "Lion"}));
    EXPECT_EQ(looked.value["couldNotSee"], Json({"Cub", ""}));
    EXPECT_EQ(looked.value["question"], "Is it closed?");
    EXPECT_TRUE(looked.changes.empty());
    EXPECT_EQ(notes(), std::vector<std::string>{"Looking at 4 pages"});

    // Stops here if nothing was sent, since last() is read next.
    ASSERT_EQ(api.seen().size(), 1u);
    const Json sent = api.last().json();
    const Json& parts = sent["contents"][0]["parts"];
    std::size_t pictures = 0;
    std::string prompt;
    for (const Json& part : parts) {
        if (part.contains("inline_data")) {
            ++pictures;
            // Shrunk to 1024 px on its longer side before it is sent.
            const std::string data = part["inline_data"]["data"];
            const std::vector<std::uint8_t> png = base64_decode(data).value();
            EXPECT_EQ(imgops::decode_image_limited(png, imgops::white).width, 1024u);
        } else if (part.contains("text")) {
            prompt = part["text"];
        }
    }
    EXPECT_EQ(pictures, 4u);
    // The names follow the order of the pictures and repeat with them, and the question arrives
    // trimmed.
    EXPECT_TRUE(prompt.starts_with("You are looking at 4 interior page(s) from a print book of artwork to be coloured "
                                   "in, in the order named: Lion, Lion, Lion, Lion.\n\nAnswer this question about "
                                   "them:\n\nIs it closed?\n\n"));

    const auto entries = log();
    // Four pictures in one request make one log entry, with the page names joined. Its prompt is
    // the user's question and not the longer text sent to the model.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].kind, settings::ModelKind::vision);
    EXPECT_EQ(entries[0].model, "gemini-3.1-pro-preview");
    EXPECT_EQ(entries[0].page_name, "Lion, Lion, Lion, Lion");
    EXPECT_EQ(entries[0].prompt, "Is it closed?");
    EXPECT_EQ(entries[0].usage, (settings::Usage{1200, 300}));
    EXPECT_GT(entries[0].cost_usd, 0);

    // A failed request is logged and its text handed back.
    api.reply(500, R"({"error":{"message":"overloaded"}})");
    // The error text returned by the tool and the one in the log must be the same.
    const std::string failed = refusal("look_at_pages", R"({"pages":["1"],"question":"q"})");
    ASSERT_EQ(log().size(), 2u);
    EXPECT_FALSE(log()[1].ok);
    EXPECT_EQ(log()[1].error, failed);
}

TEST_F(PaidTools, DescribePageWritesThePromptAndRefusesHugePictures)
{
    ProviderStandIn api;
    give_art("p3", "whale.png", huge_header_png);
    // With a single page there is nothing else to look at, so a picture that is too large is an
    // error here and not an entry in couldNotSee. The file has no pixels, so the size in the
    // message can only come from its header.
    EXPECT_EQ(refusal("describe_page", R"({"page":"3"})"),
        "the picture is 9000×9000 pixels, too large to send to the vision model");
    EXPECT_TRUE(api.seen().empty());

    give_art("p2", "cub.png", patterned_png(64, 64, 2));
    api.reply(gemini_text("A lion cub asleep in tall grass."));
    const ToolResult described = call("describe_page", R"({"page":"Cub"})");
    EXPECT_EQ(described.value, (Json{{"page", "Cub"}, {"prompt", "A lion cub asleep in tall grass."}}));
    // U+2068 and U+2069 isolate the page name, so a name in a right-to-left script does not
    // reorder the words around it. The value handed to the model has the plain name.
    EXPECT_EQ(described.changes, std::vector<std::string>{"read \u2068Cub\u2069 and wrote its prompt"});
    // The description is stored in the book as the page's prompt as well as returned.
    EXPECT_EQ(page_of("p2").prompt, "A lion cub asleep in tall grass.");
    EXPECT_EQ(notes().back(), "Reading \u2068Cub\u2069");
}

TEST_F(PaidTools, DrawPagesDrawsABatchThroughTheLoggedAndPricedPath)
{
    ProviderStandIn api;
    // An empty list is not the same as no list: it selects nothing and is refused, while leaving
    // pages out selects the undrawn pages that have a prompt.
    EXPECT_EQ(refusal("draw_pages", R"({"pages":[]})"),
        "nothing to draw: every page either already has artwork or has no prompt yet. Name the pages explicitly to "
        "redraw them.");
    // One unknown reference refuses the whole batch before anything is drawn, even though page 1
    // comes before it.
    EXPECT_EQ(refusal("draw_pages", R"({"pages":["1","nope","3"]})"),
        "no page called \"nope\" — use the id or the page number from book_overview");
    EXPECT_TRUE(api.seen().empty());

    // Without pages: the undrawn pages with a prompt, Lion and p3; limit 0 draws one.
    api.reply(gemini_picture(patterned_png(64, 64, 1)));
    const ToolResult first = call("draw_pages", R"({"limit":0})", {false, true, false});
    EXPECT_EQ(first.value["drawn"], Json({"Lion"}));
    // Two pages qualified and one was drawn, so page 3 is left in this request. Undrawn in the
    // whole book are two, since Cub counts there even without a prompt.
    EXPECT_EQ(first.value["leftInThisRequest"], 1);
    EXPECT_EQ(first.value["stillUndrawn"], 2);
    // Looking is switched off in this call, so the note sends the model to the user; with looking
    // on, the next batch points to look_at_pages.
    EXPECT_EQ(first.value["note"], "You cannot see the images. Ask the user how they look before drawing more.");
    EXPECT_EQ(first.changes, std::vector<std::string>{"drew \u2068Lion\u2069"});
    EXPECT_EQ(notes(), std::vector<std::string>{"Drawing \u2068Lion\u2069 (1 of 1)"});
    EXPECT_FALSE(page_of("p1").file.empty());
    ASSERT_EQ(log().size(), 1u);
    EXPECT_EQ(log()[0].kind, settings::ModelKind::image);
    EXPECT_EQ(log()[0].page_name, "Lion");
    EXPECT_GT(log()[0].cost_usd, 0);

    // A failed page (Cub has no prompt) does not end the batch; a named page
    // is drawn again.
    api.reply(gemini_picture(patterned_png(64, 64, 2)));
    const ToolResult second = call("draw_pages", R"({"pages":["Cub","1"]})");
    EXPECT_EQ(second.value["drawn"], Json({"Lion"}));
    ASSERT_EQ(second.value["failed"].size(), 1u);
    EXPECT_EQ(second.value["failed"][0]["page"], "Cub");
    EXPECT_FALSE(second.value["failed"][0]["error"].get<std::string>().empty());
    EXPECT_TRUE(second.value["note"].get<std::string>().starts_with("Look at what came back with look_at_pages"));

    // The stop flag keeps every page of the batch from being drawn.
    m_notes->clear();
    m_stop->store(true);
    // Earlier calls have already sent requests, so the count is taken now and must not grow.
    const std::size_t asked = api.seen().size();
    const ToolResult stopped = call("draw_pages", R"({"pages":["1","3"]})");
    // Being stopped is a normal result and not an error. Both pages are listed, page 3 by its
    // empty name, and no progress note is given for a page that was never started.
    EXPECT_EQ(stopped.value["stoppedBeforeDrawing"], Json({"Lion", ""}));
    EXPECT_EQ(stopped.value["drawn"], Json::array());
    EXPECT_EQ(stopped.value["note"], "The user stopped this. Do not start it again; say what got drawn and wait.");
    EXPECT_TRUE(notes().empty());
    EXPECT_EQ(api.seen().size(), asked);
}

TEST_F(PaidTools, CoverAndRefine)
{
    ProviderStandIn api;
    // The default book has matching switched on and no front cover, so the back is refused before
    // its own prompt matters.
    EXPECT_EQ(refusal("draw_cover", R"({"slot":"back"})"),
        "there is no front cover yet and cover.matchFront is on, so the back would have nothing to match. Draw the "
        "front first, or turn matchFront off.");
    // A prompt of spaces alone counts as empty.
    change_book([](model::Project& b) { b.cover.front_prompt = "   "; });
    EXPECT_EQ(refusal("draw_cover", R"({"slot":"front"})"),
        "cover.frontPrompt is empty. Set it with update_settings first — say what the front cover shows — then draw.");
    EXPECT_TRUE(api.seen().empty());

    change_book([](model::Project& b) { b.cover.front_prompt = "A lion on a cliff at dawn"; });
    api.reply(gemini_picture(patterned_png(64, 96, 3)));
    const ToolResult front = call("draw_cover", R"({"slot":"front"})");
    EXPECT_EQ(front.value["drew"], "Front cover");
    EXPECT_EQ(front.value["frontSet"], true);
    EXPECT_EQ(front.value["backSet"], false);
    EXPECT_TRUE(front.value["note"].get<std::string>().starts_with("The front is drawn."));
    EXPECT_EQ(front.changes, std::vector<std::string>{"drew the front cover"});
    EXPECT_EQ(notes().front(), "Drawing the front cover");
    EXPECT_EQ(log().back().cost_usd > 0, true);

    // Page 1 has no artwork yet at this point, so this message also shows that the instruction is
    // checked before the picture.
    EXPECT_EQ(refusal("refine_page", R"({"page":"1","instruction":" \n"})"), "say what to change about the page");
    give_art("p1", "lion.png", patterned_png(64, 64, 1));
    api.reply(gemini_picture(patterned_png(64, 64, 4)));
    const ToolResult refined =
        call("refine_page", R"({"page":"Lion","instruction":" give the lion a tail "})", {false, true, false});
    // The instruction is trimmed once, and the same trimmed text appears in the change line below.
    EXPECT_EQ(refined.value["instruction"], "give the lion a tail");
    EXPECT_EQ(refined.value["refined"], "Lion");
    EXPECT_TRUE(refined.value["note"].get<std::string>().starts_with("You cannot see the result."));
    EXPECT_EQ(refined.changes, std::vector<std::string>{"refined Lion: give the lion a tail"});
    EXPECT_EQ(notes().back(), "Refining \u2068Lion\u2069");
    // The refined picture gets a file name of its own, so the page no longer points at lion.png.
    EXPECT_NE(page_of("p1").file, "lion.png");
}

} // namespace
