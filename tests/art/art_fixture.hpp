/*
 * Gives art tests a small book on disk, settings with placeholder keys, and canned answers from
 * picture providers and a chat app. The fixture writes the book before a test body runs, and its
 * helpers load it afresh or save it whole, so tests and the code they run meet through the files.
 * Contexts share one lock, counter and stop flag, but copy the chat driver, so use_chat_app must
 * come before context(). A FakeChatApp must outlive any use of the driver it hands out.
 */
#pragma once

#include "ai/vision.hpp"
#include "app/task_context.hpp"
#include "art/art.hpp"
#include "base/files.hpp"
#include "chatapp/contract.hpp"
#include "base/ids.hpp"
#include "json/json_text.hpp"
#include "imgops/encode.hpp"
#include "model/project.hpp"
#include "platform/book_paths.hpp"
#include "prompts/page_prompt.hpp"
#include "settings/ai_log.hpp"
#include "settings/settings.hpp"
#include "store/books.hpp"
#include "support/errors.hpp"
#include "support/pictures.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace folvyn::test {

namespace fs = std::filesystem;

// A Gemini reply carrying the picture.
inline Json gemini_picture(const std::vector<std::uint8_t>& bytes)
{
    // In these nested braces a list made up of pairs that start with a string becomes an object,
    // and other lists become arrays. The extra level around "content" and "inlineData" is what
    // makes candidates and parts arrays of one entry.
    return Json{
        {"candidates",
            {{{"content",
                {{"parts", {{{"inlineData", {{"mimeType", "image/png"}, {"data", base64_encode(bytes)}}}}}}}}}}},
        {"usageMetadata", {{"promptTokenCount", 5}, {"candidatesTokenCount", 1000}}}};
}

// An OpenAI images reply carrying the picture.
inline Json openai_picture(const std::vector<std::uint8_t>& bytes)
{
    return Json{
        {"data", {{{"b64_json", base64_encode(bytes)}}}}, {"usage", {{"input_tokens", 40}, {"output_tokens", 4000}}}};
}

// Built from the byte range, so zero bytes inside a picture do not end the text early.
inline std::string text_of(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A book "b", "Sea Animals", in a temporary data folder, with three pages:
// p1 "Lion" (a prompt), p2 "Cub" (no prompt), p3 unnamed (a prompt).
class ArtFixture : public testing::Test {
protected:
    ArtFixture()
    {
        // The folder has to exist before the book is saved into it. The temporary directory is a
        // member, so it is ready by the time this body runs.
        fs::create_directories(projects());
        model::Project book = model::default_project();
        book.id = "b";
        book.name = "Sea Animals";
        book.pages = {page("p1", "Lion", "A lion on a rock"), page("p2", "Cub", ""), page("p3", "", "A whale")};
        store::persist_project(projects(), book);
    }
    static model::Page page(std::string id, std::string name, std::string prompt)
    {
        model::Page p;
        p.id = std::move(id);
        p.name = std::move(name);
        p.prompt = std::move(prompt);
        return p;
    }

    fs::path app_data() const { return m_dir.path(); }
    fs::path projects() const { return m_dir.path() / "projects"; }
    // The folder is named after the book's id, so it must change together with the "b" set in the
    // constructor.
    fs::path folder() const { return projects() / "b"; }

    app::TaskContext context() const
    {
        // Each call makes a new context around the same shared pointers, so work in two contexts
        // contends for one lock and stops on one flag. No progress callback is set; a test that
        // wants one adds it to its copy.
        app::TaskContext c;
        c.projects = projects();
        c.app_data = app_data();
        c.edit_lock = m_lock;
        c.profile_rotation = m_counter;
        c.stop = m_stop;
        c.chat_app_driver = m_chat_driver;
        return c;
    }

    // Every context made from now on is handed this chat-app driver.
    void use_chat_app(chatapp::ChatAppDriver driver) { m_chat_driver = std::move(driver); }

    void set_settings(const std::function<void(settings::AppSettings&)>& change)
    {
        // Starts from the defaults on each call, so changes from an earlier call are not kept. The
        // keys are filled in before the change runs, which lets a test clear or replace them.
        settings::AppSettings s = settings::default_settings();
        s.openai_key = "sk-openai-test-key-0123456789";
        s.gemini_key = "AIza-gemini-test-key-0123456789";
        change(s);
        settings::write_settings(app_data(), s);
    }

    model::Project book() const { return store::load_book(projects(), "b"); }
    // The id must exist, since the result is dereferenced unchecked. The page is copied out before
    // the temporary book it belongs to is gone.
    model::Page page_of(const std::string& id) const { return *model::find_page(book(), id); }

    void change_book(const std::function<void(model::Project&)>& change)
    {
        // Loads, changes and saves the whole book without taking the edit lock, so call it while
        // no job is writing. Copies a test loaded earlier do not see the change.
        model::Project b = book();
        change(b);
        store::persist_project(projects(), b);
    }

    // Gives the page art of its own, written straight into the art folder.
    void give_art(const std::string& page_id, const std::string& file, const std::vector<std::uint8_t>& bytes)
    {
        fs::create_directories(folder() / "art");
        std::FILE* out = std::fopen((folder() / "art" / file).c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
        // The file is written and closed first, so the saved book never names art that is not
        // there yet.
        change_book([&](model::Project& b) { model::find_page_mut(b, page_id)->file = file; });
    }

    prompts::ComposedPrompt prompt_of(const std::string& page_id) const
    {
        // Held in a variable so that the book and the page handed on come from the same loaded
        // copy.
        model::Project b = book();
        return prompts::compose_page_prompt(b, *model::find_page(b, page_id), folder());
    }

    // The log, oldest first.
    std::vector<settings::AiLogEntry> log() const
    {
        // Entries are read newest first and turned round here, so back() is the latest request.
        auto entries = settings::read_ai_log(app_data(), settings::no_ai_log_limit);
        return {entries.rbegin(), entries.rend()};
    }

    // Shared with the contexts already handed out, so a test can set it while work is running.
    std::shared_ptr<std::atomic<bool>> m_stop = std::make_shared<std::atomic<bool>>(false);
    chatapp::ChatAppDriver m_chat_driver; // none until a test hands one

private:
    TempDir m_dir;
    std::shared_ptr<std::mutex> m_lock = std::make_shared<std::mutex>();
    std::shared_ptr<std::atomic<std::uint64_t>> m_counter = std::make_shared<std::atomic<std::uint64_t>>(0);
};

// A chat app that answers from a script and keeps every request; its
// driver() is what a test hands to the work it runs.
class FakeChatApp {
public:
    // Without pictures the reply still carries its text, which plays a chat that answers in words
    // alone.
    explicit FakeChatApp(std::vector<std::vector<std::uint8_t>> pictures = {})
        : m_pictures(std::move(pictures))
    {
    }

    chatapp::ChatAppDriver driver()
    {
        // The driver holds a bare pointer to this object. The mutex is kept for the whole call, so
        // simultaneous requests are answered one after the other.
        return [this](const chatapp::ChatRequest& request) {
            std::lock_guard lock(m_mutex);
            Seen seen{request, {}};
            // The bytes are read during the request, so a test can compare what was attached even
            // if the file changes later. A file that cannot be opened leaves an empty entry, which
            // keeps the indexes in step with the attachments.
            for (const fs::path& file : request.attachments) {
                std::vector<std::uint8_t> bytes;
                if (std::FILE* in = std::fopen(file.c_str(), "rb")) {
                    // An int, because EOF must stay distinct from the byte 0xFF, which is common
                    // in picture data.
                    int c;
                    while ((c = std::fgetc(in)) != EOF)
                        bytes.push_back(std::uint8_t(c));
                    std::fclose(in);
                }
                seen.attachment_bytes.push_back(std::move(bytes));
            }
            // Recorded before the failure below, so refused requests show up in seen() too.
            m_seen.push_back(std::move(seen));
            if (fail)
                throw Error(*fail);
            ai::TextAndImages reply;
            reply.text = "here you go";
            // Copied, not moved, so later requests get the same pictures until answer() replaces
            // them.
            reply.images = m_pictures;
            reply.ms = 1234;
            return reply;
        };
    }

    struct Seen {
        chatapp::ChatRequest request;
        std::vector<std::vector<std::uint8_t>> attachment_bytes;
    };
    std::vector<Seen> seen() const
    {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }
    void answer(std::vector<std::vector<std::uint8_t>> pictures)
    {
        std::lock_guard lock(m_mutex);
        m_pictures = std::move(pictures);
    }
    // While set, every request throws this text. It is written without the mutex, so set it before
    // the work starts.
    std::optional<std::string> fail;

private:
    mutable std::mutex m_mutex;
    std::vector<std::vector<std::uint8_t>> m_pictures;
    std::vector<Seen> m_seen;
};

} // namespace folvyn::test
