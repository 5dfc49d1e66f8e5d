/*
 * Checks the cost estimate of a book, which combines its stored pages, the settings, the prices
 * and the AI log. Each test saves a book in a temporary library, then calls estimate_book_cost
 * with a callback that supplies the pixel size of a page. Settings and log entries must be written
 * before that call, since it reads them from the library's data folder.
 */
#include "settings/ai_log.hpp"
#include "settings/estimate.hpp"
#include "settings/settings.hpp"
#include "store/books.hpp"
#include "base/error.hpp"
#include "base/files.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

using namespace folvyn;
using namespace folvyn::settings;

namespace {

struct Library {
    test::TempDir dir;
    fs::path projects() const { return dir / "projects"; }

    // Saves a book with one artwork page for each file name, with ids p0, p1 and so on. The book
    // id is fixed, so a test that needs a second book makes a second Library.
    std::string add_book(std::vector<std::string> page_files)
    {
        model::Project book = model::default_project();
        book.id = "book-1";
        book.name = "Cats";
        for (std::size_t i = 0; i < page_files.size(); ++i) {
            model::Page page;
            page.id = "p" + std::to_string(i);
            page.kind = model::PageKind::artwork;
            page.file = page_files[i];
            book.pages.push_back(page);
        }
        fs::create_directories(projects() / book.id);
        store::persist_project(projects(), book);
        return book.id;
    }
};

PixelSize fixed_size(std::uint32_t w, std::uint32_t h, int* calls = nullptr)
{
    (void)calls;
    return {w, h};
}

} // namespace

TEST(CostEstimate, GeminiPricesRemainingPagesAtTheFirstPageSize)
{
    Library lib;
    // An empty or blank file name marks a page still to be drawn, so two of these three remain.
    auto id = lib.add_book({"", "  ", "drawn.png"});
    auto log = new_ai_log_entry(ModelKind::image, AiProvider::gemini, "gemini-3-pro-image-preview");
    log.book_id = id;
    append_ai_log(lib.dir.path(), log);
    // The same call logged under an id in other letter case belongs to another book; if it
    // counted, the spent sum below would be 0.268 instead of 0.134.
    log.book_id = "BOOK-1";
    append_ai_log(lib.dir.path(), log);

    std::vector<std::string> asked_for;
    auto e = estimate_book_cost(lib.projects(), lib.dir.path(), id,
        [&](const model::Project&, const model::Page& page, const fs::path& folder) {
            asked_for.push_back(page.id + "@" + folder.filename().string());
            return fixed_size(2560, 3296);
        });
    // The size is asked for once, for p0, and then priced for both remaining pages: 2 * 0.134 =
    // 0.268.
    EXPECT_EQ(asked_for, std::vector<std::string>{"p0@book-1"});
    EXPECT_EQ(e.model, "gemini-3-pro-image-preview");
    EXPECT_EQ(e.count, 3u);
    EXPECT_EQ(e.remaining, 2u);
    EXPECT_EQ(e.width, 2560u);
    EXPECT_FALSE(e.clamped);
    EXPECT_FALSE(e.size_priced);
    EXPECT_EQ(e.quality, "");
    EXPECT_DOUBLE_EQ(e.per_image_usd, 0.134);
    EXPECT_DOUBLE_EQ(e.total_usd, 0.268);
    EXPECT_EQ(e.images_drawn, 1u);
    EXPECT_DOUBLE_EQ(e.spent_usd, 0.134);
    EXPECT_EQ(serialize_cost_estimate(e),
        R"({"model":"gemini-3-pro-image-preview","perImageUsd":0.134,"totalUsd":0.268,"count":3,"width":2560,)"
        R"("height":3296,"remaining":2,"quality":"","provider":"gemini","clamped":false,"sizePriced":false,)"
        R"("spentUsd":0.134,"imagesDrawn":1})");
}

TEST(CostEstimate, OpenAiSizeIsClampedAndPricedPerMegapixel)
{
    Library lib;
    auto id = lib.add_book({});
    AppSettings s = default_settings();
    s.image_provider = AiProvider::open_ai;
    s.openai_image_quality = "low";
    write_settings(lib.dir.path(), s);
    // With no page to measure, the callback must stay unused and the width comes out as 1024 by
    // itself.
    auto e = estimate_book_cost(lib.projects(), lib.dir.path(), id, [](auto&, auto&, auto&) -> PixelSize {
        ADD_FAILURE() << "a book without pages asks no page size";
        return {};
    });
    EXPECT_EQ(e.count, 0u);
    EXPECT_EQ(e.total_usd, 0.0);
    EXPECT_EQ(e.width, 1024u);
    EXPECT_FALSE(e.clamped);
    EXPECT_TRUE(e.size_priced);
    EXPECT_EQ(e.quality, "low");

    Library tall;
    auto tall_id = tall.add_book({""});
    // Settings belong to a data folder, so the second library needs its own copy to use the same
    // provider.
    write_settings(tall.dir.path(), s);
    auto t = estimate_book_cost(tall.projects(), tall.dir.path(), tall_id, [](auto&, auto&, auto&) {
        return PixelSize{2560, 3296};
    });
    // A page of 2560 by 3296 is too tall for this provider, so its height is cut to 2160 and the
    // estimate says so. The first test keeps the same size unclamped for Gemini.
    EXPECT_TRUE(t.clamped);
    EXPECT_EQ(t.height, 2160u);
}

TEST(CostEstimate, FailuresAndAnUnreadableLog)
{
    Library lib;
    auto none = [](auto&, auto&, auto&) { return PixelSize{512, 512}; };
    // An id that would lead out of the projects folder is refused, as is a book that does not
    // exist.
    EXPECT_THROW(estimate_book_cost(lib.projects(), lib.dir.path(), "../x", none), Error);
    EXPECT_THROW(estimate_book_cost(lib.projects(), lib.dir.path(), "missing", none), Error);
    auto id = lib.add_book({""});
    // FF cannot occur in UTF-8, so the log is unreadable. The estimate then reports nothing spent
    // and still counts the remaining page, whereas the ai_log command fails on such a file.
    write_file_atomic(lib.dir / "ai-log.jsonl", "\xff\n");
    auto e = estimate_book_cost(lib.projects(), lib.dir.path(), id, none);
    EXPECT_EQ(e.spent_usd, 0.0);
    EXPECT_EQ(e.remaining, 1u);
    // An error thrown while sizing the page reaches the caller, who gets no estimate built on a
    // made-up size.
    EXPECT_THROW(estimate_book_cost(lib.projects(), lib.dir.path(), id,
                     [](auto&, auto&, auto&) -> PixelSize {
                         throw Error("Choose a page-title font on the Style tab before adding titles");
                     }),
        Error);
}
