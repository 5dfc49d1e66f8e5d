/*
 * Checks the way from a packed table of files to an HTTP answer: a request path is resolved to a
 * key, the key's Brotli stream is decompressed, and an HTML page gets a policy that lists script
 * hashes. The AppProtocol tests run on TestTable, which packs a small map of files into one blob
 * in memory, while the last test walks the table built into the program. Hashes or entries put
 * into a TestTable by a test must be there before table() is called.
 */
#include "shell_core/app_protocol.hpp"
#include "shell_core/asset_table.hpp"
#include "shell_core/embedded_assets.hpp"

#include "base/ids.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <deque>
#include <map>

using namespace folvyn;
using namespace folvyn::shell_core;

namespace {

// The buffer is first made as large as the encoder's bound and then cut to what was written. Here
// size carries the capacity in and the number of bytes written out.
std::vector<std::uint8_t> compress(std::string_view text)
{
    std::size_t size = BrotliEncoderMaxCompressedSize(text.size()) + 16;
    std::vector<std::uint8_t> out(size);
    EXPECT_TRUE(BrotliEncoderCompress(9, 22, BROTLI_MODE_GENERIC, text.size(),
        reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data()));
    out.resize(size);
    return out;
}

// A table built in memory the way the build step builds the embedded one.
struct TestTable {
    // A deque leaves its elements in place when it grows at the end. A vector would move the
    // strings, and the keys of earlier entries would then point to freed memory.
    std::deque<std::string> texts; // stable storage for the views
    std::vector<AssetEntry> entries;
    std::vector<std::uint8_t> blob;
    std::vector<std::string_view> hashes;
    std::vector<PageScriptHash> page_hashes;

    // The map hands out its files in key order, so the entries end up sorted by key, as the
    // embedded table's must be.
    explicit TestTable(const std::map<std::string, std::string>& files)
    {
        for (const auto& [key, content] : files) {
            std::vector<std::uint8_t> stream = compress(content);
            // The offset is the blob's size before this stream is appended: 0 for the first entry,
            // then the sum of the earlier stream sizes.
            entries.push_back({texts.emplace_back(key), std::uint32_t(blob.size()), std::uint32_t(stream.size())});
            blob.insert(blob.end(), stream.begin(), stream.end());
        }
    }
    AssetTable table() const { return {entries, blob, hashes, page_hashes}; }
};

// The length is given because the text begins with a zero byte; without it the string would come
// out empty before "glyphs" is added. The content is 12 bytes long.
const std::string ttf_bytes = std::string("\x00\x01\x00\x00\x00\x0a", 6) + "glyphs";

// Has to stay below ttf_bytes, since globals in one source file are initialised from top to bottom
// and the font entry copies that string.
const std::map<std::string, std::string> files{
    {"/index.html", "<!doctype html><title>Folvyn</title>"},
    {"/about.html", "<p>about</p>"},
    {"/docs/index.html", "<p>docs</p>"},
    {"/assets/index-AbC.js", "console.log(1)"},
    {"/brand/folvyn-wordmark.svg", "<svg xmlns='http://www.w3.org/2000/svg'/>"},
    {"/fonts/cover/gluten-700.ttf", ttf_bytes},
    {"/fonts/Lato-OFL.txt", "SIL Open Font License"},
    {"/file name.json", "{}"},
};

std::string body_text(const HttpAnswer& answer) { return std::string(answer.body.begin(), answer.body.end()); }

} // namespace

TEST(AppProtocol, ResolvesRequestPathsToKeys)
{
    TestTable data(files);
    AssetTable table = data.table();
    struct Case {
        std::string_view path;
        std::string_view key;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"", "/index.html"},
             {"/", "/index.html"},
             {"/index.html", "/index.html"},
             {"/settings", "/index.html"}, // not in the table: the entry page
             {"/settings/books/42", "/index.html"},
             {"/about", "/about.html"}, // path + ".html"
             {"/docs/", "/docs/index.html"}, // trailing "/" dropped, then "/index.html"
             {"/assets/index-AbC.js", "/assets/index-AbC.js"},
             {"/ASSETS/index-AbC.js", "/index.html"}, // keys are compared exactly
             {"/assets/index-AbC%2Ejs", "/assets/index-AbC.js"},
             {"/file%20name.json", "/file name.json"},
             {"/assets/index-AbC.js?v=2", "/assets/index-AbC.js"},
             {"/../index.html", "/index.html"},
         }) {
        SCOPED_TRACE(c.path);
        // The expected key is wrapped in an optional so that a path resolving to nothing fails the
        // comparison instead of being dereferenced.
        EXPECT_EQ(resolve_app_key(table, c.path), std::optional<std::string>(c.key));
    }
}

TEST(AppProtocol, AnswersFilesUncompressedWithTheirTypes)
{
    TestTable data(files);
    AssetTable table = data.table();
    // A policy is passed in, yet the answer must not carry it, because a font is not a page. The
    // "/settings" request below falls back to the entry page and does carry it.
    HttpAnswer font = answer_app_request(table, "/fonts/cover/gluten-700.ttf", "default-src 'self'");
    EXPECT_EQ(font.status, 200);
    EXPECT_EQ(body_text(font), ttf_bytes);
    EXPECT_EQ(font.content_type, "font/ttf");
    EXPECT_FALSE(font.header("Content-Security-Policy"));

    EXPECT_EQ(answer_app_request(table, "/brand/folvyn-wordmark.svg", "").content_type, "image/svg+xml");
    EXPECT_EQ(answer_app_request(table, "/assets/index-AbC.js", "").content_type, "text/javascript");
    EXPECT_EQ(answer_app_request(table, "/fonts/Lato-OFL.txt", "").content_type, "text/plain");

    HttpAnswer fallback = answer_app_request(table, "/settings", "default-src 'self'");
    EXPECT_EQ(fallback.status, 200);
    EXPECT_EQ(body_text(fallback), files.at("/index.html"));
    EXPECT_EQ(fallback.content_type, "text/html");
    // The lower-case name finds the same header, so the lookup ignores case.
    EXPECT_EQ(fallback.header("content-security-policy"), "default-src 'self'");
}

TEST(AppProtocol, PagePolicyCarriesTheScriptHashes)
{
    TestTable data(files);
    // 43 characters and one "=" are the Base64 length of a 32-byte digest. The letters only have
    // to differ, so that each hash can be recognised in the policy.
    std::string a = "'sha256-" + std::string(43, 'A') + "='";
    std::string b = "'sha256-" + std::string(43, 'B') + "='";
    std::string inline_hash = "'sha256-" + std::string(43, 'C') + "='";
    data.hashes = {a, b};
    data.page_hashes = {{"/about.html", inline_hash}};
    AssetTable table = data.table();
    const std::string configured = "default-src 'self'; img-src 'self' data: asset:; style-src 'self' 'unsafe-inline'";

    // "/" leads to "/index.html", which has no inline hash of its own, so only a and b appear. The
    // configured policy has no script-src, so one is added at its end.
    HttpAnswer page = answer_app_request(table, "/", configured);
    EXPECT_EQ(page.header("Content-Security-Policy"), configured + "; script-src 'self' " + a + " " + b);

    // The page's own inline hashes join the table's.
    EXPECT_EQ(page_policy(table, "/about.html", "default-src 'self'"),
        "default-src 'self'; script-src 'self' " + a + " " + b + " " + inline_hash);
    // An existing script-src is kept and made to begin with 'self'.
    EXPECT_EQ(page_policy(table, "/index.html", "script-src 'unsafe-eval'; default-src 'self'"),
        "script-src 'self' 'unsafe-eval' " + a + " " + b + "; default-src 'self'");
    // A script-src that already begins with 'self' must not get it twice.
    EXPECT_EQ(page_policy(table, "/index.html", "default-src 'self'; script-src 'self'"),
        "default-src 'self'; script-src 'self' " + a + " " + b);

    // The page hash for "/about.html" is still there, but it does not concern "/index.html". With
    // no hash to add, the configured text comes back unchanged, without a script-src.
    data.hashes.clear();
    EXPECT_EQ(page_policy(data.table(), "/index.html", configured), configured);
}

TEST(AppProtocol, DamagedStreamsAreRefused)
{
    TestTable data(files);
    std::vector<std::uint8_t> good = compress("hello, world");
    EXPECT_EQ(brotli_decompress(good),
        std::optional(std::vector<std::uint8_t>{'h', 'e', 'l', 'l', 'o', ',', ' ', 'w', 'o', 'r', 'l', 'd'}));
    // Without its last two bytes the stream never reaches its end, and the part decoded so far
    // must not be returned.
    std::vector<std::uint8_t> truncated(good.begin(), good.end() - 2);
    EXPECT_FALSE(brotli_decompress(truncated));
    // Here the stream itself is complete, but a byte is left over. Success therefore needs the
    // input to end exactly where the stream does.
    std::vector<std::uint8_t> trailing = good;
    trailing.push_back(0x42);
    EXPECT_FALSE(brotli_decompress(trailing));

    // An entry whose stream is cut short answers 500, not a partial file.
    const AssetEntry& js = *std::find_if(
        data.entries.begin(), data.entries.end(), [](const AssetEntry& e) { return e.key == "/assets/index-AbC.js"; });
    // The new entry is built from js before the vector can grow, after which js may no longer be
    // used. Its key sorts behind all the others, so the table stays in order.
    data.entries.push_back({"/z-broken.js", js.offset, js.size - 2});
    EXPECT_EQ(answer_app_request(data.table(), "/z-broken.js", "").status, 500);
}

TEST(EmbeddedAssets, EveryEntryDecompressesAndScriptsAreHashed)
{
    const AssetTable& table = embedded_asset_table();
    ASSERT_TRUE(table.contains("/index.html"));
    EXPECT_TRUE(std::is_sorted(table.entries.begin(), table.entries.end(),
        [](const AssetEntry& a, const AssetEntry& b) { return a.key < b.key; }));
    std::vector<std::string> expected_hashes;
    for (const AssetEntry& entry : table.entries) {
        SCOPED_TRACE(entry.key);
        auto bytes = table.read(entry.key);
        ASSERT_TRUE(bytes);
        // The hash is taken over the decompressed bytes, since a browser compares it with the
        // script it runs and not with the stored stream.
        if (entry.key.ends_with(".js"))
            expected_hashes.push_back("'sha256-" + base64_encode(sha256(*bytes)) + "'");
    }
    // Both lists are sorted, so the order of the hashes in the table does not matter, but a
    // missing, extra or repeated one still fails.
    std::vector<std::string> actual(table.script_hashes.begin(), table.script_hashes.end());
    std::sort(actual.begin(), actual.end());
    std::sort(expected_hashes.begin(), expected_hashes.end());
    EXPECT_EQ(actual, expected_hashes);
    // 8 characters for "'sha256-", 44 for the Base64 of 32 bytes and 1 for the closing quote make
    // 53.
    for (const std::string& hash : actual)
        EXPECT_EQ(hash.size(), 53u);
}
