// The system instruction against a golden text, and the conversation
// history handed to the model at its limits.
#include "assistant_tools/briefing.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <variant>

namespace folvyn::assistant_tools {
namespace {

// Checks the instruction text from power_paragraphs and the chat history from history_for_model.
// The instruction is first compared whole with a golden file that read_text loads, then by
// fragments under several switch and source settings. History cases are written as role and text
// pairs: messages_of turns them into stored messages, history_for_model reduces those, and
// entries_of turns the result back into pairs for comparison. A golden file that cannot be opened
// reads as an empty string, so the comparison fails without an exception.
std::string read_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Briefing, InstructionMatchesGolden)
{
    settings::AppSettings s = settings::default_settings();
    s.image_source = settings::ImageSource::cindral;
    // Only the vision provider is set here, yet the last check expects gpt-5.1 as the text model:
    // with no text provider of its own, text follows vision.
    s.vision_provider = settings::AiProvider::open_ai;
    // The quotes and line break in the name put JSON escaping into the golden text.
    const Json overview{{"book", {{"name", "Sea \"Friends\"\n"}, {"textStyles", Json::array()}}}, {"pages", {1, 2}}};
    const std::string text = power_paragraphs(overview, {true, true, false}, s);
    const std::string path = std::string(FOLVYN_SOURCE_DIR) + "/tests/assistant_tools/data/instruction.txt";
    // The temporary stream is flushed and closed at the end of its statement, so the comparison
    // below reads the file just written.
    if (std::getenv("FOLVYN_UPDATE_GOLDEN"))
        std::ofstream(path, std::ios::binary) << text;
    EXPECT_EQ(text, read_text(path));
    // The instruction ends with the overview as indented JSON, whose closing brace stands on its
    // own line; an empty object ends as {} in the next test.
    EXPECT_TRUE(text.ends_with("\n}"));
    EXPECT_NE(text.find("(Fredoka, Luckiest Guy, "), std::string::npos);
    EXPECT_NE(text.find(", Knewave).\n"), std::string::npos);
    EXPECT_NE(text.find(". Text (you) comes from: gpt-5.1.\n"), std::string::npos);
}

TEST(Briefing, SwitchesAndSourcesPickTheParagraphs)
{
    struct Case {
        Powers powers;
        settings::ImageSource source;
        std::optional<settings::AiProvider> text_provider;
        std::vector<std::string_view> lines;
    };
    for (const Case& c : std::initializer_list<Case>{
             {{false, false, false}, settings::ImageSource::provider, std::nullopt,
                 {"Seeing: OFF — you cannot see", "Drawing: OFF — you have no drawing tools",
                     "Browsing: OFF — you cannot look at Amazon",
                     "Images come from: a billed image API. Text (you) "
                     "comes from: gemini-3.1-pro-preview."}},
             {{true, true, true}, settings::ImageSource::provider, settings::AiProvider::open_ai,
                 {"Seeing: ON — you have EYES.",
                     "Drawing: ON — you may call draw_pages and refine_page. They spend "
                     "real money",
                     "Browsing: ON — you may search Amazon", "Text (you) comes from: gpt-5.1."}},
             {{false, true, false}, settings::ImageSource::chat_app, std::nullopt,
                 {"Drawing: ON — you may call draw_pages and refine_page. They cost no money on this setup",
                     "Images come from: a chat app driven in the browser"}},
             {{false, false, false}, settings::ImageSource::cindral, std::nullopt,
                 {"Drawing: OFF", "Images come from: Cindral, a local app"}},
         }) {
        settings::AppSettings s = settings::default_settings();
        s.image_source = c.source;
        s.text_provider = c.text_provider;
        const std::string text = power_paragraphs(Json::object(), c.powers, s);
        for (std::string_view line : c.lines)
            EXPECT_NE(text.find(line), std::string::npos) << line;
        EXPECT_TRUE(text.ends_with("\n{}"));
    }
}

using Stored = std::vector<std::pair<std::string, std::string>>;

std::vector<assistant::Message> messages_of(const Stored& stored)
{
    std::vector<assistant::Message> messages;
    for (const auto& [role, text] : stored) {
        assistant::Message m;
        m.role = role;
        m.text = text;
        messages.push_back(m);
    }
    return messages;
}

// A turn that is neither user nor assistant text makes std::get throw, which fails the test.
Stored entries_of(const std::vector<ai::ChatTurn>& history)
{
    Stored entries;
    for (const ai::ChatTurn& turn : history) {
        if (const auto* user = std::get_if<ai::UserText>(&turn))
            entries.emplace_back("user", user->text);
        else
            entries.emplace_back("assistant", std::get<ai::AssistantText>(turn).text);
    }
    return entries;
}

TEST(Briefing, HistoryStartsWithTheUserAndMergesNeighbours)
{
    struct Case {
        Stored stored;
        Stored entries;
    };
    // Blank messages go before neighbours are merged, so " a", a blank reply and "b " become one
    // user entry, with their outer spaces kept. Roles are case-sensitive: "User" counts as the
    // assistant, so alone it is dropped as a leading assistant message, and after "a" it stays as
    // a reply.
    for (const Case& c : std::initializer_list<Case>{
             {{{"user", "a"}, {"user", "b"}, {"assistant", "c"}}, {{"user", "a\n\nb"}, {"assistant", "c"}}},
             {{{"assistant", "hi"}, {"user", "a"}, {"assistant", "c"}}, {{"user", "a"}, {"assistant", "c"}}},
             {{{"user", " a"}, {"assistant", "  \n"}, {"user", "b "}}, {{"user", " a\n\nb "}}},
             {{{"User", "a"}}, {}},
             {{{"user", "a"}, {"User", "b"}}, {{"user", "a"}, {"assistant", "b"}}},
         }) {
        EXPECT_EQ(entries_of(history_for_model(messages_of(c.stored))), c.entries);
    }
    // push_chat_message appends without merging, so two user turns in a row stay separate.
    std::vector<ai::ChatTurn> history = history_for_model(messages_of({{"user", "a"}}));
    push_chat_message(history, ai::UserText{"b"});
    EXPECT_EQ(entries_of(history), (Stored{{"user", "a"}, {"user", "b"}}));
}

TEST(Briefing, HistoryKeepsTheLast24MessagesCutTo3000Characters)
{
    Stored stored;
    for (int i = 1; i <= 30; ++i)
        stored.emplace_back(i % 2 ? "user" : "assistant", i == 7 ? " " : "m" + std::to_string(i));
    const Stored entries = entries_of(history_for_model(messages_of(stored)));
    // Message 7 (blank) and 6 (outside the window) are gone; 8 is the
    // assistant's, so the list starts at 9.
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.front(), (std::pair<std::string, std::string>{"user", "m9"}));
    // Messages 9 to 30 make 22 entries; the roles alternate, so none of them merge.
    EXPECT_EQ(entries.size(), 22u);

    // Each λ takes two bytes in UTF-8. All 6000 bytes must survive, which shows that the limit
    // counts characters and not bytes.
    std::string greek;
    for (int i = 0; i < 3000; ++i)
        greek += "λ";
    const Stored cut =
        entries_of(history_for_model(messages_of({{"user", std::string(5000, 'x')}, {"assistant", greek}})));
    EXPECT_EQ(cut[0].second, std::string(3000, 'x'));
    EXPECT_EQ(cut[1].second, greek);
}

} // namespace
} // namespace folvyn::assistant_tools
