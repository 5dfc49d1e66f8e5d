#include "base/error.hpp"
#include "base/files.hpp"
#include "base/ids.hpp"
#include "base/json_text.hpp"
#include "base/time.hpp"
#include "base/unicode.hpp"

#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sys/stat.h>

using namespace folvyn;

TEST(ErrorChainText, JoinsCausesOutermostFirst)
{
    try {
        try {
            try {
                throw Error("permission denied");
            } catch (...) {
                rethrow_with_context("cannot create /x/projects");
            }
        } catch (...) {
            rethrow_with_context("save failed: really");
        }
    } catch (const std::exception& e) {
        EXPECT_EQ(error_chain_text(e), "save failed: really: cannot create /x/projects: permission denied");
        EXPECT_EQ(error_own_text(std::current_exception()), "save failed: really");
    }
    EXPECT_EQ(error_chain_text(std::make_exception_ptr(Error("alone"))), "alone");
    EXPECT_EQ(error_chain_text(std::optional<std::exception_ptr>{}), std::nullopt);
}

TEST(FormatNumbers, F64Table)
{
    struct Case {
        double in;
        const char* out;
    };
    for (const Case& c : std::initializer_list<Case>{
             {0.0, "0.0"},
             {-0.0, "-0.0"},
             {300, "300.0"},
             {12.5, "12.5"},
             {1.0 / 3.0, "0.3333333333333333"},
             {0.00125, "0.00125"},
             {1e-5, "0.00001"},
             {1e-6, "1e-6"},
             {1.5e-7, "1.5e-7"},
             {1e15, "1000000000000000.0"},
             {1e16, "1e+16"},
             {-2.5e20, "-2.5e+20"},
             {0.1, "0.1"},
             {std::numeric_limits<double>::quiet_NaN(), "null"},
             {-std::numeric_limits<double>::infinity(), "null"},
             {5e-324, "5e-324"},
             {1.7976931348623157e308, "1.7976931348623157e+308"},
         }) {
        SCOPED_TRACE(c.out);
        EXPECT_EQ(format_f64(c.in), c.out);
    }
}

TEST(FormatNumbers, F32UsesItsOwnShortestDigitsAndRange)
{
    EXPECT_EQ(format_f32(0.1f), "0.1");
    EXPECT_EQ(format_f64(static_cast<double>(0.1f)), "0.10000000149011612");
    EXPECT_EQ(format_f32(1e12f), "1000000000000.0");
    EXPECT_EQ(format_f32(1e13f), "1e+13");
    EXPECT_EQ(format_f32(1e-6f), "0.000001");
    EXPECT_EQ(format_f32(1e-7f), "1e-7");
}

TEST(JsonText, StringEscapes)
{
    std::string out;
    append_json_string(out, "q\"b\\n\nt\t\x01\x7f/\xc3\xa9\b\f\r");
    EXPECT_EQ(out, "\"q\\\"b\\\\n\\nt\\t\\u0001\x7f/\xc3\xa9\\b\\f\\r\"");
}

TEST(JsonText, CompactAndPrettyForms)
{
    Json value = Json::parse(R"({"b":[1,-2,{"x":[]}],"a":{},"c":2.0,"d":"é"})");
    EXPECT_EQ(json_compact(value), R"({"a":{},"b":[1,-2,{"x":[]}],"c":2.0,"d":"é"})");
    EXPECT_EQ(json_pretty(value),
        "{\n  \"a\": {},\n  \"b\": [\n    1,\n    -2,\n    {\n      \"x\": []\n    }\n  ],\n  \"c\": 2.0,\n  \"d\": \"é\"\n}");
}

TEST(Time, FormatsAndParsesUtc)
{
    auto when = parse_utc_timestamp("2024-02-29T23:59:07Z");
    ASSERT_TRUE(when);
    EXPECT_EQ(utc_timestamp(*when), "2024-02-29T23:59:07Z");
    for (auto bad : {"2023-02-29T00:00:00Z", "2024-01-01 00:00:00Z", "2024-01-01T24:00:00Z", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parse_utc_timestamp(bad));
    }
}

TEST(Ids, UuidShapeAndUniqueness)
{
    std::string a = uuid_v4(), b = uuid_v4();
    ASSERT_EQ(a.size(), 36u);
    EXPECT_NE(a, b);
    EXPECT_EQ(a[14], '4');
    EXPECT_NE(std::string("89ab").find(a[19]), std::string::npos);
    for (char c : a)
        EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == '-');
}

TEST(Ids, Sha256AndBase64)
{
    EXPECT_EQ(hex_lower(sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    struct Case {
        const char* plain;
        const char* encoded;
    };
    for (const Case& c : std::initializer_list<Case>{{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}}) {
        SCOPED_TRACE(c.plain);
        EXPECT_EQ(base64_encode(std::string_view(c.plain)), c.encoded);
        auto decoded = base64_decode(c.encoded);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(std::string(decoded->begin(), decoded->end()), c.plain);
    }
    for (auto bad : {"Zg=", "Z===", "Zm9v!", "=Zm9"})
        EXPECT_FALSE(base64_decode(bad)) << bad;
}

TEST(Files, PlainNameCheck)
{
    for (auto good : {"a.png", "page 1.png", "..png", "é"})
        EXPECT_TRUE(is_plain_file_name(good)) << good;
    for (auto bad : {"", ".", "..", "a/b", "a\\b", "C:x", "http:x"})
        EXPECT_FALSE(is_plain_file_name(bad)) << bad;
    EXPECT_FALSE(is_plain_file_name(std::string_view("a\0b", 3)));
    EXPECT_THROW(join_plain_name("/tmp", "../etc"), Error);
}

TEST(Files, AtomicWriteReplacesWholeAndKeepsMode)
{
    test::TempDir dir;
    auto target = dir / "settings.json";
    write_file_atomic(target, "first", 0600);
    write_file_atomic(target, "second version", 0600);
    EXPECT_EQ(read_file_text(target), "second version");
    EXPECT_FALSE(fs::exists(dir / "settings.json.tmp"));
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A target in a missing folder fails with the path named and leaves nothing behind.
    try {
        write_file_atomic(dir / "missing" / "x.json", "x");
        FAIL();
    } catch (const Error& e) {
        EXPECT_NE(error_chain_text(e).find("missing/x.json.tmp"), std::string::npos);
    }
    EXPECT_THROW(read_file_text(target, 3), Error);
}

TEST(Unicode, CaseTrimCount)
{
    EXPECT_EQ(to_upper_full("straße"), "STRASSE");
    EXPECT_EQ(to_lower_full("ÀB İ"), "àb i̇");
    EXPECT_EQ(to_lower_full("ΣΑΣ"), "σας");
    EXPECT_EQ(trim_white_space("\u00a0\u3000 a b\t\n\u2029"), "a b");
    EXPECT_EQ(trim_white_space(" \u200b "), "\u200b"); // zero width space is not White_Space
    EXPECT_EQ(code_point_count("aé😀"), 3u);
    EXPECT_TRUE(is_valid_utf8("aé😀"));
    for (std::string_view bad : {"\xc3", "\xed\xa0\x80", "\xc0\xaf", "\xff"})
        EXPECT_FALSE(is_valid_utf8(bad));
    EXPECT_EQ(to_valid_utf8("a\xff"), "a\uFFFD");
}

#include "base/sqlite.hpp"

TEST(Sqlite, TransactionRollsBackUnlessCommitted)
{
    test::TempDir dir;
    sqlite::Database db(dir / "t.sqlite3");
    db.exec("CREATE TABLE t (k TEXT PRIMARY KEY, v INTEGER)");
    {
        sqlite::Transaction tx(db);
        db.prepare("INSERT INTO t VALUES (?1, ?2)").bind(1, "a").bind(2, 1).run();
    }
    {
        sqlite::Transaction tx(db);
        db.prepare("INSERT INTO t VALUES (?1, ?2)").bind(1, "b'; DROP TABLE t; --").bind(2, 2).run();
        tx.commit();
    }
    auto rows = db.prepare("SELECT k, v FROM t");
    ASSERT_TRUE(rows.step());
    EXPECT_EQ(rows.text(0), "b'; DROP TABLE t; --");
    EXPECT_EQ(rows.integer(1), 2);
    EXPECT_FALSE(rows.step());
    try {
        db.prepare("INSERT INTO t VALUES (?1, 3)").bind(1, "b'; DROP TABLE t; --").run();
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "UNIQUE constraint failed: t.k");
    }
    EXPECT_THROW(sqlite::Database(dir / "missing" / "x.sqlite3"), Error);
}
