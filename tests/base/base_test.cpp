#include "base/error.hpp"
#include "base/files.hpp"
#include "base/process.hpp"
#include "base/ids.hpp"
#include "base/secrets.hpp"
#include "base/time.hpp"
#include "base/unicode.hpp"

#include "support/errors.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cmath>
#include <thread>
#include <limits>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

TEST(MaskSecrets, EchoesOfAnySecretWholeOrInPart)
{
    const std::string secrets[] = {"sk-proj-abcdefghijklmnopqrstuvwxyz", "", "AIzaSyQ7", "pa55-word-of-the-relay"};
    struct Case {
        std::string_view text;
        std::string_view masked;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"bad key sk-proj-abcdefghijklmnopqrstuvwxyz.", "bad key [hidden key]."},
             {"...ghijklmnopqrstu...", "...[hidden key]..."}, // a piece of 12 or more
             {"sk-proj-abc rejected", "sk-proj-abc rejected"}, // 12 would be, 11 is chance
             {"key AIzaSyQ7 and pa55-word-of-the-relay", "key [hidden key] and [hidden key]"},
             {"AIzaSyQ", "AIzaSyQ"}, // a short secret counts only whole
             {"", ""},
             {"\u00e9 no secret here", "\u00e9 no secret here"},
         }) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(mask_secrets(c.text, secrets), c.masked);
    }
    EXPECT_EQ(mask_secrets("only empty secrets", std::span<const std::string>(secrets + 1, 1)), "only empty secrets");
}

TEST(MaskSecrets, RethrowMasksEveryLevelOrKeepsTheErrorAsItIs)
{
    class Stopped : public Error {
    public:
        using Error::Error;
    };
    const std::string secrets[] = {"sk-0123456789abcdef"};
    const auto rethrown = [&](const std::function<void()>& fail) -> std::exception_ptr {
        try {
            try {
                fail();
            } catch (...) {
                rethrow_with_secrets_masked(secrets);
            }
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    };
    std::exception_ptr masked = rethrown([] {
        try {
            throw Error("echo: sk-0123456789abcdef");
        } catch (...) {
            rethrow_with_context("Op failed for sk-0123456789abcdef");
        }
    });
    EXPECT_EQ(error_chain_text(masked), "Op failed for [hidden key]: echo: [hidden key]");
    EXPECT_EQ(error_own_text(masked), "Op failed for [hidden key]");

    std::exception_ptr kept = rethrown([] { throw Stopped("stopped"); });
    EXPECT_THROW(std::rethrow_exception(kept), Stopped);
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

std::vector<std::string> folder_names(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Files, AtomicWriteReplacesWholeAndKeepsMode)
{
    test::TempDir dir;
    auto target = dir / "settings.json";
    write_file_atomic(target, "first", 0600);
    ::umask(077);
    write_file_atomic(dir / "shared.txt", "x", 0644); // the mode asked for, not the umask's
    ::umask(022);
    write_file_atomic(target, "second version", 0600);
    EXPECT_EQ(read_file_text(target), "second version");
    EXPECT_EQ(folder_names(dir.path()), (std::vector<std::string>{"settings.json", "shared.txt"}));
    for (auto [name, mode] : {std::pair{"settings.json", 0600u}, std::pair{"shared.txt", 0644u}}) {
        struct stat st { };
        ASSERT_EQ(::stat((dir / name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, mode) << name;
    }
    // A target in a missing folder fails with the path named and leaves nothing behind.
    try {
        write_file_atomic(dir / "missing" / "x.json", "x");
        FAIL();
    } catch (const Error& e) {
        std::string text = error_chain_text(e);
        EXPECT_EQ(text.rfind("cannot write " + (dir / "missing" / "x.json").string() + " through ", 0), 0u) << text;
        // The temporary it names is one that the start-up clean-up recognises.
        std::string through = text.substr(text.find(" through ") + 9);
        EXPECT_TRUE(is_stale_temporary_name(fs::path(through.substr(0, through.find(':'))).filename().string()))
            << text;
    }
    EXPECT_THROW(read_file_text(target, 3), Error);
}

// The data folder and what the program writes in it are the user's alone:
// another user is told apart by the mode bits and the owner (the tests may
// run as root, where no other user can be tried for real).
TEST(Files, TheDataFolderIsPrivate)
{
    test::TempDir dir;
    struct UmaskBack {
        mode_t old = ::umask(022);
        ~UmaskBack() { ::umask(old); }
    } umask_back;
    const auto mode_of = [](const fs::path& path) {
        struct stat st { };
        EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
        EXPECT_EQ(st.st_uid, ::getuid()) << path;
        return st.st_mode & 0777;
    };
    // An existing folder left open by an earlier version, with a link to a
    // file outside it, which is not the folder's to change.
    const fs::path data = dir / "data", outside = dir / "outside.txt";
    fs::create_directories(data / "projects" / "b1" / "art");
    write_file_atomic(outside, "x");
    write_file_atomic(data / "ai-log.jsonl", "{}\n");
    write_file_atomic(data / "projects" / "b1" / "art" / "p.png", "png");
    fs::create_symlink(outside, data / "link");
    ASSERT_EQ(mode_of(data / "ai-log.jsonl"), 0644u);

    make_data_folder_private(data);
    fs::create_directories(data / "research" / "saved"); // by any code, after the start
    write_file_atomic(data / "research" / "saved" / "r.json", "{}");
    append_file_text(data / "ai-log.jsonl", "{}\n");
    append_file_text(data / "new-log.jsonl", "{}\n");
    write_file_atomic(dir / "exported.pdf", "%PDF"); // a file the user saves elsewhere
    struct Case {
        fs::path path;
        unsigned mode;
    };
    for (const Case& c : std::initializer_list<Case>{{data, 0700}, {data / "projects", 0700},
             {data / "projects" / "b1" / "art", 0700}, {data / "projects" / "b1" / "art" / "p.png", 0600},
             {data / "ai-log.jsonl", 0600}, {data / "new-log.jsonl", 0600}, {data / "research" / "saved", 0700},
             {data / "research" / "saved" / "r.json", 0600}, {outside, 0644}, {dir / "exported.pdf", 0644}}) {
        SCOPED_TRACE(c.path.string());
        EXPECT_EQ(mode_of(c.path), c.mode);
    }
    // A missing folder is made private from the start.
    make_data_folder_private(dir / "fresh" / "data");
    EXPECT_EQ(mode_of(dir / "fresh" / "data"), 0700u);

    // A program the user works in starts with the umask we started with;
    // one of ours keeps the private one.
    EXPECT_EQ(users_umask(), 022u);
    for (const std::optional<mode_t> given : {std::optional<mode_t>(users_umask()), std::optional<mode_t>()}) {
        const fs::path seen = dir / "umask";
        const pid_t pid = spawn_detached("/bin/sh", {"-c", "umask > " + seen.string()}, SpawnSetup{{}, Detach::session, given});
        ASSERT_EQ(::waitpid(pid, nullptr, 0), pid);
        EXPECT_EQ(read_file_text(seen), given ? "0022\n" : "0077\n");
    }
}

// Written in pieces, the file takes the target's place only at commit();
// dropped before that, or failing there, it leaves the target as it was and
// nothing beside it.
TEST(Files, AtomicFileStreamsAndCopiesWhole)
{
    test::TempDir dir;
    const fs::path target = dir / "book.pdf";
    write_file_atomic(target, std::string_view("earlier"));
    {
        AtomicFile file(target);
        file.write(std::string_view("half"));
        EXPECT_EQ(read_file_text(target), "earlier");
    }
    EXPECT_EQ(folder_names(dir.path()), std::vector<std::string>{"book.pdf"});
    {
        AtomicFile file(target);
        file.write(std::string_view("new "));
        file.write(std::string_view("pieces"));
        file.commit();
    }
    EXPECT_EQ(read_file_text(target), "new pieces");

    fs::create_directories(dir / "folder" / "inside");
    AtomicFile over_folder(dir / "folder");
    over_folder.write(std::string_view("x"));
    EXPECT_EQ(test::error_of([&] { over_folder.commit(); }),
        "cannot replace " + (dir / "folder").string() + ": Is a directory");
    EXPECT_EQ(folder_names(dir.path()), (std::vector<std::string>{"book.pdf", "folder"}));

    // A copy of more than one piece arrives whole; a missing source is named.
    std::string big(200'000, 'x');
    big[123'456] = 'y';
    write_file_atomic(dir / "source", big);
    copy_file_atomic(dir / "source", target);
    EXPECT_EQ(read_file_text(target), big);
    EXPECT_EQ(test::error_of([&] { copy_file_atomic(dir / "missing", dir / "copy"); }),
        "cannot read " + (dir / "missing").string() + ": No such file or directory");
    EXPECT_EQ(folder_names(dir.path()), (std::vector<std::string>{"book.pdf", "folder", "source"}));
}

// The temporary is the writer's own: a link or file planted under any name
// beside the target is never written through, and two writers never share one.
TEST(Files, AtomicWriteNeverFollowsPlantedLinks)
{
    test::TempDir dir;
    write_file_atomic(dir / "victim", std::string_view("keep"));
    fs::create_symlink(dir / "victim", dir / "settings.json.tmp");
    fs::create_symlink(dir / "victim", dir / ".settings.json.folvyn-0000000000000000.tmp");
    std::vector<std::thread> writers;
    for (int i = 0; i < 8; ++i)
        writers.emplace_back([&, i] {
            for (int round = 0; round < 20; ++round)
                write_file_atomic(dir / "settings.json", std::string(1000, static_cast<char>('a' + i)), 0600);
        });
    for (auto& writer : writers)
        writer.join();
    EXPECT_EQ(read_file_text(dir / "victim"), "keep");
    std::string text = read_file_text(dir / "settings.json");
    EXPECT_EQ(text, std::string(1000, text[0]));
    EXPECT_EQ(folder_names(dir.path()).size(), 4u); // victim, the two links, settings.json
}

// A sibling is stale only when nobody holds it: a writer killed half-way
// leaves one, a writer at work never loses its own. Only our form of name,
// only regular files.
TEST(Files, StaleTemporariesAreRecognisedAndCleaned)
{
    struct Case {
        std::string_view name;
        bool stale;
    };
    test::TempDir dir;
    const std::initializer_list<Case> cases{
        {".settings.json.folvyn-0123456789abcdef.tmp", true},
        {".project.json.folvyn-fedcba9876543210.tmp", true},
        {".folvyn-0123456789abcdef.tmp", false}, // no name
        {".settings.json.folvyn-0123456789ABCDEF.tmp", false}, // not our digits
        {".settings.json.folvyn-0123456789abcde.tmp", false}, // one digit short
        {"settings.json.folvyn-0123456789abcdef.tmp", false}, // not hidden
        {".settings.json.0123456789abcdef.tmp", false}, // no mark: someone else's
        {".report.pdf.tmp.a8Xk2Q", false}, // another program's
        {"project.json.tmp", false},
        {".tmp", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_stale_temporary_name(c.name), c.stale);
        write_file_atomic(dir / std::string(c.name), std::string_view("x"));
    }
    fs::create_directory(dir / ".art.folvyn-0123456789abcdef.tmp"); // a folder is never ours
    write_file_atomic(dir / "victim", std::string_view("keep"));
    fs::create_symlink(dir / "victim", dir / ".victim.folvyn-0123456789abcdef.tmp"); // nor is a link
    {
        // A writer at work: its sibling is held and stays.
        AtomicFile busy(dir / "busy.pdf");
        busy.write(std::string_view("half"));
        EXPECT_EQ(clean_stale_temporaries(dir.path()), 2u);
        write_file_atomic(dir / "busy.pdf", std::string_view("another writer"));
        busy.commit();
    }
    for (const Case& c : cases)
        EXPECT_EQ(fs::exists(dir / std::string(c.name)), !c.stale) << c.name;
    EXPECT_TRUE(fs::is_directory(dir / ".art.folvyn-0123456789abcdef.tmp"));
    EXPECT_TRUE(fs::is_symlink(dir / ".victim.folvyn-0123456789abcdef.tmp"));
    EXPECT_EQ(read_file_text(dir / "busy.pdf"), "half");

    // The next write of a target removes what a killed writer of that target
    // left, and nothing of another target.
    for (const char* name : {".book.pdf.folvyn-00000000000000aa.tmp", ".book.pdf.folvyn-00000000000000bb.tmp",
             ".book.pdf.x.folvyn-00000000000000cc.tmp"})
        write_file_atomic(dir / name, std::string_view("left by a kill"));
    write_file_atomic(dir / "book.pdf", std::string_view("whole"));
    EXPECT_FALSE(fs::exists(dir / ".book.pdf.folvyn-00000000000000aa.tmp"));
    EXPECT_FALSE(fs::exists(dir / ".book.pdf.folvyn-00000000000000bb.tmp"));
    EXPECT_TRUE(fs::exists(dir / ".book.pdf.x.folvyn-00000000000000cc.tmp"));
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

TEST(Unicode, ClipText)
{
    const std::string long_title(250, 't');
    EXPECT_EQ(clip_text(long_title, 200), std::string(199, 't') + "\u2026");
    EXPECT_EQ(clip_text(" a \n\t b\u00a0 c ", 200), "a b c");
    EXPECT_EQ(clip_text("\u00e9\u00e9\u00e9", 3), "\u00e9\u00e9\u00e9");
    EXPECT_EQ(clip_text("abc", 0), "");
    EXPECT_EQ(first_characters("\u00e9a\u00e9", 2), "\u00e9a");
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
