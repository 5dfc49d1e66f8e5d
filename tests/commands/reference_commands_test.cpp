/*
 * Imports reference pictures from file paths and from pasted base64 text, then checks the files
 * that end up in the picked folder under the app data. The fixture only sets paths and registers
 * the store; it never creates that folder, so the import commands have to. Counting the folder's
 * entries shows what a refused import leaves behind. The last test covers the planning prompt,
 * which saves no picture.
 */
#include "app/state.hpp"
#include "base/files.hpp"
#include "base/ids.hpp"
#include "json/json_parse.hpp"
#include "commands/harness.hpp"
#include "support/pictures.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

using namespace folvyn;
using folvyn::commands::Harness;
namespace fs = std::filesystem;

namespace {

class ReferenceCommands : public testing::Test {
protected:
    ReferenceCommands()
    {
        m_state->app_data = m_dir.path() / "app";
        m_state->projects = m_state->app_data / "projects";
        m_harness.app().manage(m_state);
    }

    Harness::Answer call(const std::string& command, const Json& args)
    {
        return m_harness.call(command, json_compact(args));
    }

    fs::path picked_dir() const { return m_state->app_data / "inspiration" / "picked"; }

    std::size_t saved_count() const
    {
        // Iterating over a folder that does not exist would throw, so a missing folder counts as
        // zero. The empty braces stand for the end iterator.
        return fs::exists(picked_dir()) ? std::size_t(std::distance(fs::directory_iterator(picked_dir()), {})) : 0;
    }

    test::TempDir m_dir;
    std::shared_ptr<app::Store> m_state = std::make_shared<app::Store>();
    Harness m_harness;
};

TEST_F(ReferenceCommands, ImportKeepsTheFirstEightPicturesUnchangedAndRefusesOthers)
{
    const std::vector<std::uint8_t> png = test::solid_png(3, 2, {90, 90, 90});
    std::vector<std::string> paths;
    for (int i = 0; i < 10; ++i) {
        // Gives ref0.JpG, ref1 without an extension, and ref2.png to ref9.png, with the same PNG
        // bytes in all ten. Name and content disagree for the first, and the second has no
        // extension to go by.
        const fs::path path = m_dir.path() / ("ref" + std::to_string(i) + (i == 0 ? ".JpG" : i == 1 ? "" : ".png"));
        write_file_atomic(path, png);
        paths.push_back(path.string());
    }
    Harness::Answer answer = call("import_references", {{"paths", paths}});
    ASSERT_TRUE(answer.ok) << answer.json;
    const Json saved = parse_json_value(answer.json);
    // Ten paths go in and eight come out, so the surplus is dropped without an error.
    ASSERT_EQ(saved.size(), 8u);
    EXPECT_EQ(fs::path(saved[0].get<std::string>()).extension(), ".png"); // a PNG named ".JpG" is saved as one
    EXPECT_EQ(fs::path(saved[1].get<std::string>()).extension(), ".png");
    for (const Json& path : saved) {
        EXPECT_EQ(fs::path(path.get<std::string>()).parent_path(), picked_dir());
        // Equal bytes show that a picture is copied as it is and not encoded again.
        EXPECT_EQ(read_file_bytes(path.get<std::string>()), png);
    }

    const fs::path text = m_dir.path() / "notes.png";
    write_file_atomic(text, std::string("not a picture"));
    // A good path comes before the bad one, to show that a failure partway does not undo the
    // earlier import.
    answer = call("import_references", {{"paths", {paths[2], text.string()}}});
    ASSERT_FALSE(answer.ok);
    EXPECT_TRUE(answer.error().starts_with("notes.png is not an image the app can read: ")) << answer.error();
    // Eight from the first call plus one more make nine. That picture had been imported before, so
    // repeated content gets a new file and is not merged.
    EXPECT_EQ(saved_count(), 9u); // the first entry stays saved
}

TEST_F(ReferenceCommands, PastedPictureIsDecodedCheckedAndNamedByItsType)
{
    const std::vector<std::uint8_t> png = test::solid_png(3, 2, {90, 90, 90});
    const std::vector<std::uint8_t> jpeg = test::solid_jpeg(3, 2, {90, 90, 90});
    struct Case {
        // A reference, so the cases share the two pictures declared above, which must outlive the
        // loop.
        const std::vector<std::uint8_t>& bytes;
        std::string mime, extension;
    };
    // The media type names the file when it names the picture's real type;
    // a picture sent under another type is saved as what it is.
    for (const Case& c : std::vector<Case>{{jpeg, " IMAGE/JPEG ", ".jpg"}, {jpeg, "image/jpg", ".jpg"},
             {jpeg, "image/png", ".jpg"}, {png, "image/png", ".png"}, {png, " IMAGE/JPEG ", ".png"},
             {png, "image/webp", ".png"}, {png, "image/gif", ".png"}, {png, "text/plain", ".png"}}) {
        // The space in front and the newline behind the base64 text must be tolerated, as pasted
        // data may carry them.
        Harness::Answer answer =
            call("import_pasted_reference", {{"data", " " + base64_encode(c.bytes) + "\n"}, {"mime", c.mime}});
        ASSERT_TRUE(answer.ok) << answer.json;
        const fs::path path = parse_json_value(answer.json).get<std::string>();
        EXPECT_EQ(path.extension(), c.extension) << c.mime;
        EXPECT_EQ(read_file_bytes(path), c.bytes);
    }
    const std::size_t before = saved_count();
    // The two refusals come from different stages. A data URL prefix holds characters that are not
    // base64, so decoding fails; the next call decodes properly but yields plain text, so the
    // picture check fails.
    Harness::Answer answer = call("import_pasted_reference", {{"data", "data:image/png;base64,AAAA"}, {"mime", "x"}});
    EXPECT_EQ(answer.error(), "the pasted picture could not be decoded");
    answer = call("import_pasted_reference", {{"data", base64_encode(std::string("plain text"))}, {"mime", "x"}});
    EXPECT_TRUE(answer.error().starts_with("the pasted picture is not an image the app can read: ")) << answer.error();
    // Neither refused paste may leave a file, so the count must equal the one taken just before
    // them.
    EXPECT_EQ(saved_count(), before);
}

TEST_F(ReferenceCommands, BookPromptRepliesThePlanningPromptOrRefusesTheSpec)
{
    Harness::Answer answer = call("book_prompt", {{"spec", {{"topic", "Owls"}, {"designCount", 2}}}});
    ASSERT_TRUE(answer.ok) << answer.json;
    const std::string text = parse_json_value(answer.json).get<std::string>();
    EXPECT_TRUE(text.starts_with("You are planning a coherent printed colouring")) << text.substr(0, 80);
    EXPECT_NE(text.find("The book is about: Owls"), std::string::npos);
    // The count asked for is raised by 4: a designCount of 2 must give 2 + 4 = 6 entries.
    EXPECT_NE(text.find("exactly 2 + 4 entries (6 in all)"), std::string::npos);
    // A fractional count is refused, not rounded, and the error must name both the argument and
    // the command.
    answer = call("book_prompt", {{"spec", {{"designCount", 24.5}}}});
    ASSERT_FALSE(answer.ok);
    EXPECT_NE(answer.error().find("`spec`"), std::string::npos) << answer.error();
    EXPECT_NE(answer.error().find("book_prompt"), std::string::npos) << answer.error();
}

} // namespace
