/*
 * Checks the list of earlier cover pictures that a project keeps: how it is pruned, saved and
 * added to. Each test builds a project in memory and a temporary book folder whose "cover"
 * subfolder holds the named files. Pruning alone changes the list and returns the dropped names;
 * the saving variant prunes, hands the project to a callback and deletes files only once that
 * callback has returned. Adding an entry also reads the picture's size from the folder.
 */
#include "coverart/history.hpp"

#include "base/error.hpp"
#include "imgops/encode.hpp"
#include "support/books.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace folvyn::coverart {
namespace {

namespace fs = std::filesystem;

model::Project book(std::size_t pages = 100)
{
    return test::book_of_pages(pages);
}

void write_png(const fs::path& path, const imgops::RgbImage& image)
{
    fs::create_directories(path.parent_path());
    const auto png = imgops::encode_png(image);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
}

void write_picture(const fs::path& book_folder, const std::string& name, const imgops::RgbImage& image)
{
    write_png(book_folder / "cover" / name, image);
}

// ---- History ---------------------------------------------------------------

model::CoverVersion version(model::CoverSide side, std::string file)
{
    // The entries share one timestamp, so pruning can tell old from new only by their place in the
    // list, newest first.
    return {side, std::move(file), "2026-01-01T00:00:00Z", "drawn", 1, 1};
}

TEST(CoverHistory, PruneKeepsTwelvePerSideAndCurrentPictures)
{
    test::TempDir dir;
    fs::create_directories(dir.path() / "cover");
    model::Project p = book(0);
    for (int i = 0; i < 14; ++i) // newest first: f0 … f13
        p.cover.versions.push_back(version(model::CoverSide::front, "f" + std::to_string(i)));
    for (int i = 0; i < 12; ++i)
        p.cover.versions.push_back(version(model::CoverSide::back, "b" + std::to_string(i)));
    for (const auto& v : p.cover.versions)
        std::ofstream(dir.path() / "cover" / v.file) << "x";
    // f13 is the fourteenth front entry, past the limit of twelve, and is kept only because it is
    // the current front picture. So f12 alone is dropped, leaving 13 front and 12 back entries, 25
    // in all, with f13 moved up to index 12.
    p.cover.front = "f13";
    std::vector<std::string> dropped = prune_cover_versions(p);
    EXPECT_EQ(dropped, std::vector<std::string>{"f12"});
    EXPECT_EQ(p.cover.versions.size(), 25u);
    EXPECT_EQ(p.cover.versions[12].file, "f13");

    // The oldest front entry that is the current back picture stays too.
    p.cover.back = "f11";
    // The front side now reads new, f0 to f11, f13. The first twelve end at f10; f11 and f13 lie
    // beyond, yet stay as the current back and front pictures. Being in use protects an entry
    // whichever side it was recorded for.
    p.cover.versions.insert(p.cover.versions.begin(), version(model::CoverSide::front, "new"));
    dropped = prune_cover_versions(p);
    EXPECT_EQ(dropped, std::vector<std::string>{});
}

TEST(CoverHistory, FilesGoOnlyAfterTheSaveSucceeded)
{
    test::TempDir dir;
    fs::create_directories(dir.path() / "cover");
    model::Project p = book(0);
    for (int i = 0; i < 13; ++i) {
        p.cover.versions.push_back(version(model::CoverSide::front, "f" + std::to_string(i) + ".png"));
        std::ofstream(dir.path() / "cover" / p.cover.versions.back().file) << "x";
    }
    // The fourteenth entry points out of the cover folder. It is over the limit, so it leaves the
    // list, but its file must survive.
    p.cover.versions.push_back(version(model::CoverSide::front, "../outside.png"));
    std::ofstream(dir.path() / "outside.png") << "x";
    // The failing save works on a copy, so that `p` still has its 14 entries for the second call.
    model::Project failing = p;
    EXPECT_THROW(
        prune_and_save_cover_versions(failing, dir.path(), [](model::Project&) { throw Error("disk full"); }), Error);
    EXPECT_TRUE(fs::exists(dir.path() / "cover" / "f12.png"));

    std::size_t saved_versions = 0;
    // The callback receives the project already pruned, so what gets saved no longer names files
    // that are about to go. Deleting before the save could leave a stored project pointing at lost
    // pictures.
    prune_and_save_cover_versions(p, dir.path(), [&](model::Project& saved) {
        saved_versions = saved.cover.versions.size();
        EXPECT_TRUE(fs::exists(dir.path() / "cover" / "f12.png")); // still there while saving
    });
    EXPECT_EQ(saved_versions, 12u);
    EXPECT_FALSE(fs::exists(dir.path() / "cover" / "f12.png"));
    EXPECT_TRUE(fs::exists(dir.path() / "outside.png")); // never outside the cover folder
}

TEST(CoverHistory, AddMovesToTheFrontWithItsSize)
{
    test::TempDir dir;
    write_picture(dir.path(), "a.png", imgops::solid_rgb_image(7, 5, imgops::white));
    // A plain stream does not create folders; this works because write_picture has just made
    // "cover".
    std::ofstream(dir.path() / "cover" / "junk.png") << "not a picture";
    model::Project p = book(0);
    add_cover_version(p, dir.path(), model::CoverSide::front, "a.png", "drawn");
    add_cover_version(p, dir.path(), model::CoverSide::back, "A.png", "pasted");
    add_cover_version(p, dir.path(), model::CoverSide::front, "junk.png", "picked");
    // Adding a.png again replaces its older entry: the list goes from junk, A, a to a, junk, A,
    // hence three entries after four calls. "A.png", which differs in case and side, counts as
    // another picture.
    add_cover_version(p, dir.path(), model::CoverSide::front, "a.png", "restored");
    ASSERT_EQ(p.cover.versions.size(), 3u);
    EXPECT_EQ(p.cover.versions[0].file, "a.png");
    EXPECT_EQ(p.cover.versions[0].how, "restored");
    EXPECT_EQ(p.cover.versions[0].width, 7u);
    EXPECT_EQ(p.cover.versions[0].height, 5u);
    EXPECT_EQ(p.cover.versions[1].file, "junk.png");
    // A file that cannot be decoded is still recorded, with size 0.
    EXPECT_EQ(p.cover.versions[1].width, 0u);
    EXPECT_EQ(p.cover.versions[2].file, "A.png");
    // The flag picks the panel: true is the back, false the front. An empty optional clears the
    // panel.
    set_cover_panel_image(p, true, "a.png");
    set_cover_panel_image(p, false, std::nullopt);
    EXPECT_EQ(p.cover.back, "a.png");
    EXPECT_FALSE(p.cover.front);
}

} // namespace
} // namespace folvyn::coverart
