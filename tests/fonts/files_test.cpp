/*
 * Checks the font helpers by feeding them literal inputs and comparing exact results, from a
 * family name and weight through to a file on disk and its JSON record. The path tests are pure
 * text work, while the cache writer runs in a temporary folder and is read back from there. Most
 * tables hand a row's input or label to SCOPED_TRACE, so a failure names the row that caused it.
 */
#include "fonts/fonts.hpp"

#include "base/error.hpp"
#include "base/files.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace folvyn;
using namespace folvyn::fonts;

TEST(SafeFileName, Table)
{
    struct Case {
        std::string in;
        std::string out;
    };
    // Anything outside the accepted ASCII set acts as a separator, and separators are trimmed from
    // both ends. In "a/../b" both slashes become hyphens while the inner dots stay, so the result
    // is a single path component and cannot climb out of a folder. When nothing is left the name
    // is "untitled", and 80 characters is the cap.
    for (const Case& c : std::initializer_list<Case>{
             {"Cherry Bomb One", "Cherry-Bomb-One"},
             {"...", "untitled"},
             {"", "untitled"},
             {"日本", "untitled"},
             {"Ünï", "n"},
             {"-a.b_c-", "a.b_c"},
             {"a/../b", "a-..-b"},
             {"Noto Sans 日本", "Noto-Sans"},
             {std::string(100, 'x'), std::string(80, 'x')},
         }) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(safe_file_name(c.in), c.out);
    }
}

TEST(FontPaths, CacheAndLibrary)
{
    // The cache lies inside the book's folder, but the library lies beside it, so books under one
    // parent share it. Spaces around the family are dropped before the name is built.
    const fs::path book = "/p/projects/book-1";
    EXPECT_EQ(font_cache_path(book, " Cherry Bomb One ", 400), "/p/projects/book-1/fonts/Cherry-Bomb-One-400.ttf");
    EXPECT_EQ(font_library_dir(book, "Sigmar", 700), "/p/projects/.font-library/Sigmar-700.ttf");
}

TEST(WriteFontCache, CreatesFolderAndLeavesNoPart)
{
    test::TempDir dir;
    fs::path target = dir.path() / "a" / "b" / "Sigmar-400.ttf";
    std::vector<std::uint8_t> bytes{1, 2, 3};
    EXPECT_EQ(write_font_cache(target, bytes), target);
    EXPECT_EQ(read_file_bytes(target), bytes);
    bytes = {4, 5};
    write_font_cache(target, bytes);
    EXPECT_EQ(read_file_bytes(target), bytes);
    std::size_t files = 0;
    // A temporary file left by either write would show up here as a second entry or a different
    // extension.
    for (const auto& entry : fs::directory_iterator(target.parent_path())) {
        EXPECT_EQ(entry.path().extension(), ".ttf");
        ++files;
    }
    EXPECT_EQ(files, 1u);
    // A bare file name has an empty parent path, so there is no folder to create and the write is
    // refused.
    try {
        write_font_cache("Sigmar-400.ttf", bytes);
        FAIL();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "font cache has no folder");
    }
}

TEST(ParseFontCss, Table)
{
    struct Case {
        const char* what;
        std::string css;
        std::optional<std::string> url;
    };
    // A later acceptable address replaces an earlier one, except that latin-ext never displaces an
    // address already held. In the third row 1.ttf gives way to 2.ttf, and 3.ttf is refused for
    // being plain http, so 2.ttf stands.
    for (const Case& c : std::initializer_list<Case>{
             {"latin wins over an earlier latin-ext",
                 "@font-face { /* latin-ext */ src: url(https://h/ext.ttf) }\n@font-face { /* latin */ src: url( "
                 "https://h/latin.ttf ) }"
                 "@font-face { /* latin-ext */ src: url(https://h/ext2.ttf) }",
                 "https://h/latin.ttf"},
             {"latin-ext only when nothing yet",
                 "@font-face { src: url(https://h/a.ttf) } /* latin-ext */ @font-face { src: url(https://h/b.ttf) } /* "
                 "latin-ext */",
                 "https://h/a.ttf"},
             {"no marker: the last acceptable address",
                 "@font-face { src: url(https://h/1.ttf) } @font-face { src: url(https://h/2.ttf) } @font-face { src: "
                 "url(http://h/3.ttf) }",
                 "https://h/2.ttf"},
             {"only http", "@font-face { src: url(http://h/a.ttf) }", std::nullopt},
             {"no url at all", "@font-face { font-family: x }", std::nullopt},
             {"unclosed url runs to the end of its piece", "@font-face { src: url(https://h/a.ttf", "https://h/a.ttf"},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(parse_font_css(c.css), c.url);
    }
}

TEST(FontFileRecord, JsonFormAndReading)
{
    std::string out;
    serialize_font_file({"A \"b\"", 700, "/x/A-700.ttf", std::nullopt}, out);
    EXPECT_EQ(out, R"({"family":"A \"b\"","weight":700,"file":"/x/A-700.ttf","error":null})");
    EXPECT_EQ(font_file_from_text(out), (FontFile{"A \"b\"", 700, "/x/A-700.ttf", std::nullopt}));
    EXPECT_EQ(font_file_list_json(std::vector<FontFile>{{"A", 400, "", "no"}}),
        R"([{"family":"A","weight":400,"file":"","error":"no"}])");

    struct Case {
        const char* text;
        bool valid;
    };
    // Unknown keys are ignored and "error" may be absent, but a repeated key spoils the record.
    // The weight must be written as an integer that fits 32 unsigned bits: 4294967296 is one too
    // many, and 400.0 counts as a floating-point number.
    for (const Case& c : std::initializer_list<Case>{
             {R"({"family":"A","weight":400,"file":"f","extra":1})", true},
             {R"({"family":"A","weight":400,"file":"f","error":"e"})", true},
             {R"({"family":"A","weight":400})", false},
             {R"({"family":"A","weight":400,"file":"f","family":"B"})", false},
             {R"({"family":"A","weight":-1,"file":"f"})", false},
             {R"({"family":"A","weight":4294967296,"file":"f"})", false},
             {R"({"family":"A","weight":400.0,"file":"f"})", false},
             {R"({"family":"A","weight":400,"file":"f","error":5})", false},
             {R"([1])", false},
             {"not json", false},
         }) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(font_file_from_text(c.text).has_value(), c.valid);
    }
}

TEST(TextStyleWeight, ZeroMeans700ElseClamped)
{
    // Zero stands for "not set" and is replaced before clamping; otherwise it would come out as
    // 100, as 50 does.
    for (auto [in, out] : std::initializer_list<std::pair<std::uint32_t, std::uint32_t>>{
             {0, 700}, {50, 100}, {100, 100}, {650, 650}, {950, 900}, {1000, 900}})
        EXPECT_EQ(text_style_weight(in), out) << in;
}

TEST(LoadableFont, RefusesTruncatedAndForeignBytes)
{
    auto sigmar = *builtin_font_data("Sigmar", 400);
    EXPECT_TRUE(is_loadable_font(sigmar));
    // The first 2000 bytes still begin like a real font, so checking the opening bytes alone would
    // not be enough to refuse them.
    EXPECT_FALSE(is_loadable_font(sigmar.first(2000)));
    std::vector<std::uint8_t> junk(4000, 'x');
    EXPECT_FALSE(is_loadable_font(junk));
    EXPECT_FALSE(is_loadable_font({}));
}
