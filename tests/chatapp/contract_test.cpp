// The contract the rest of the program asks a chat app through: the driver
// a run was handed, the app's addresses and the profile rotation.
#include "chatapp/contract.hpp"
#include "chrome/tab.hpp"
#include "support/errors.hpp"

#include <gtest/gtest.h>

using namespace folvyn;
using namespace folvyn::chatapp;
using settings::ChatApp;

namespace {

TEST(ChatContract, TheDriverARunWasHanded)
{
    // A default-made driver is empty, and asking for it throws instead of returning something that
    // cannot be called.
    EXPECT_EQ(test::error_of([] { chat_app_driver(ChatAppDriver()); }), "the chat-app driver is not installed");
    const ChatAppDriver handed = ChatAppDriver([](const ChatRequest& request) {
        return ai::TextAndImages{"asked: " + request.prompt, {}, 7};
    });
    ChatRequest request;
    request.prompt = "hello";
    EXPECT_EQ(chat_app_driver(handed)(request).text, "asked: hello");
}

// The mixed case shows that ids are accepted in either case and come back unchanged.
const std::string hex32 = "0123456789abcdef0123456789ABCDEF";

TEST(ChatAddresses, AppAddressAndBookProjects)
{
    // One settings object is changed step by step, so later checks build on earlier assignments.
    settings::AppSettings s = settings::default_settings();
    EXPECT_EQ(chat_app_address(s), (ChatAddress{ChatApp::chat_gpt, "https://chatgpt.com/"}));
    s.chat_app = ChatApp::dola;
    EXPECT_EQ(chat_app_address(s), (ChatAddress{ChatApp::dola, "https://www.dola.com/chat/"}));
    s.chat_app = ChatApp::custom; // no default address: ChatGPT takes over
    EXPECT_EQ(chat_app_address(s), (ChatAddress{ChatApp::chat_gpt, "https://chatgpt.com/"}));
    // Surrounding blanks are trimmed and the path is kept. The plain http address after it is not
    // accepted, and then both the app and the address fall back to ChatGPT.
    s.chat_url = "  https://chat.example.org/x ";
    EXPECT_EQ(chat_app_address(s), (ChatAddress{ChatApp::custom, "https://chat.example.org/x"}));
    s.chat_url = "http://chat.example.org/";
    EXPECT_EQ(chat_app_address(s), (ChatAddress{ChatApp::chat_gpt, "https://chatgpt.com/"}));

    // Only the 32 digits come back, without the prefix before them or the book name after them.
    EXPECT_EQ(chrome::chatgpt_project_id("https://chatgpt.com/g/g-p-" + hex32 + "-my-book/project"), hex32);
    EXPECT_EQ(chrome::chatgpt_project_id("https://chatgpt.com/g/g-p-0123456789abcde/project"), std::nullopt); // 15 digits
    EXPECT_EQ(chrome::chatgpt_project_id("https://chatgpt.com/c/abc"), std::nullopt);

    const std::string project_page = "https://chatgpt.com/g/g-p-" + hex32 + "/project";
    settings::AppSettings gpt = settings::default_settings();
    // A bare id, one with blanks, and project addresses on two other ChatGPT hosts lead to the
    // same rebuilt page. An id whose last digit is not hexadecimal, a foreign host or an empty
    // text gives the plain start address.
    const std::pair<std::string, std::string> cases[] = {
        {"g-p-" + hex32, project_page},
        {"  " + hex32 + " ", project_page},
        {"g-p-" + hex32.substr(0, 31) + "x", "https://chatgpt.com/"},
        {"https://www.chatgpt.com/g/g-p-" + hex32 + "-book/project", project_page},
        {"https://chat.openai.com/g/g-p-" + hex32, project_page},
        {"https://evil.example/g/g-p-" + hex32, "https://chatgpt.com/"},
        {"", "https://chatgpt.com/"},
    };
    for (const auto& [project, address] : cases)
        EXPECT_EQ(chat_address_for_book(gpt, project).address, address) << project;
    // A ChatGPT project has no place in another app, so the id is ignored when Dola is chosen.
    settings::AppSettings dola = settings::default_settings();
    dola.chat_app = ChatApp::dola;
    EXPECT_EQ(chat_address_for_book(dola, "g-p-" + hex32).address, "https://www.dola.com/chat/");
}

TEST(ChatAddresses, ProfilesTakeTurns)
{
    // Each run of the lambda starts its own counter at 0, and the launches within a run share it
    // by reference, which is what moves them on to the next folder.
    const auto turns = [](std::uint8_t profiles, int count) {
        settings::AppSettings s = settings::default_settings();
        s.browser_profiles = profiles;
        std::atomic<std::uint64_t> counter{0};
        std::vector<std::string> folders;
        for (int i = 0; i < count; ++i)
            folders.push_back(next_browser_launch(s, "/data", counter).folder.filename().string());
        return folders;
    };
    // Zero profiles behaves as one, and the first folder carries no number.
    EXPECT_EQ(turns(0, 2), (std::vector<std::string>{"browser-profile", "browser-profile"}));
    EXPECT_EQ(turns(2, 3), (std::vector<std::string>{"browser-profile", "browser-profile-2", "browser-profile"}));
    // Twelve is held to eight: the launch at index 7 takes folder 8, and index 8 wraps round to
    // the first.
    const std::vector<std::string> twelve = turns(12, 9);
    EXPECT_EQ(twelve[7], "browser-profile-8");
    EXPECT_EQ(twelve[8], "browser-profile");
}

} // namespace
