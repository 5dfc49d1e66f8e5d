/*
 * Runs the archive code against real files on disk: exporting and importing single books and whole
 * libraries, grayscale copies, and reading or saving files a user picked. Each test that needs
 * files builds its own ArchiveLibrary in a temporary folder, makes an archive with the exporter,
 * with ZipWriter or by hand with write_raw_zip, and then compares the resulting files or the exact
 * error text. Cases with many inputs are tables looped under SCOPED_TRACE, so a failure shows
 * which row broke. Checks after a refusal look for leftovers too: temporary folders, a changed
 * target file or an extra book in the catalog.
 */
#include "archive_fixture.hpp"

#include "app/state.hpp"
#include "base/files.hpp"
#include "bookzip/export.hpp"
#include "bookzip/grayscale.hpp"
#include "bookzip/import.hpp"
#include "bookzip/manifest.hpp"
#include "bookzip/paths.hpp"
#include "bookzip/picked.hpp"
#include "bookzip/zip.hpp"
#include "store/books.hpp"
#include "commands/dispatcher.hpp"
#include "jobs/executor.hpp"
#include "support/errors.hpp"
#include "support/pictures.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace folvyn::bookzip {
namespace {

namespace fs = std::filesystem;
using test::ArchiveLibrary;
using test::error_of;
using test::RawEntry;

// Returns what the command prints on standard output; its exit status is not looked at, so a tool
// that is not installed shows up as a text mismatch in the caller. The string goes through the
// shell unchanged, so callers do their own quoting.
std::string run_tool(const std::string& command)
{
    std::string out;
    // unique_ptr skips its deleter for a null pointer, so pclose runs only when popen gave a
    // stream.
    std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "r"), pclose);
    char buffer[4096];
    // fgets hands over at most 4095 characters or one line at a time, so longer output is put
    // together piece by piece. With no pipe the loop never starts and the result is empty.
    while (pipe && fgets(buffer, sizeof buffer, pipe.get()))
        out += buffer;
    return out;
}

// Names in the folder that begin with the prefix, sorted.
std::vector<std::string> names_starting(const fs::path& folder, std::string_view prefix)
{
    std::vector<std::string> names;
    // With an error code the iterator of a folder that cannot be opened equals the end iterator
    // instead of throwing. An absent folder therefore gives an empty list, the same as a folder
    // without matches.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        std::string name = entry.path().filename().string();
        if (name.starts_with(prefix))
            names.push_back(name);
    }
    // Directory order is unspecified, so sorting is what lets callers compare against a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

// Gives the names in the archive's own order, unsorted, so that a test can check the order of
// entries as well as their presence.
std::vector<std::string> entry_names(const fs::path& archive)
{
    ZipReader reader(archive);
    std::vector<std::string> names;
    for (std::uint64_t i = 0; i < reader.entry_count(); ++i)
        names.push_back(reader.entry(i).name);
    return names;
}

// Covers the rules for entry names: relative, forward slashes, no drive letter, no "." or ".."
// part, and no part ending in a space or a dot. Empty parts pass only at the end, so "art///" is
// accepted while "a//b" is refused.
TEST(ArchivePaths, SafeNamesAndAssetNames)
{
    struct Case {
        std::string name;
        bool safe;
    };
    for (const Case& c : std::initializer_list<Case>{{"art/page-1.png", true}, {"art/", true}, {"art///", true},
             {"", false}, {"/etc/passwd", false}, {"a\\b", false}, {"C:/x", false}, {"a//b", false}, {"./a", false},
             {"a/../b", false}, {"..", false}, {"a /b", false}, {"a./b", false}}) {
        SCOPED_TRACE(c.name);
        // error_of turns the thrown message into text and gives "(no error)" when nothing is
        // thrown, so one comparison serves accepted and refused names alike.
        EXPECT_EQ(
            error_of([&] { safe_archive_path(c.name); }), c.safe ? "(no error)" : "Unsafe archive path: " + c.name);
    }
    // An empty asset name passes, although an empty archive path was refused above.
    EXPECT_EQ(error_of([] { check_asset_file_name(""); }), "(no error)");
    // The path "art/page.png" is well formed but has a folder part, so it gets the message about
    // filenames. "../x.png" already fails as a path and gets that message instead.
    EXPECT_EQ(error_of([] { check_asset_file_name("art/page.png"); }), "Expected an asset filename: art/page.png");
    EXPECT_EQ(error_of([] { check_asset_file_name("../x.png"); }), "Unsafe archive path: ../x.png");
}

// Tells URLs from plain paths and checks the short text shown for each. A drive letter with its
// colon must not be taken for a URL scheme.
TEST(Locations, UrlsAndPlainPaths)
{
    EXPECT_FALSE(is_url_location("C:\\Users\\me\\plan.json"));
    EXPECT_FALSE(is_url_location("/home/me/plan.json"));
    EXPECT_TRUE(is_url_location("file:///C:/Books/My%20Plan.json"));
    // The shown text is the last path segment with its percent escapes decoded, here
    // "My%20Plan.json" to "My Plan.json".
    EXPECT_EQ(location_display_text("file:///C:/Books/My%20Plan.json"), "My Plan.json");
    // A URL ending in a slash has no last segment, so the whole location is shown.
    EXPECT_EQ(location_display_text("file:///books/"), "file:///books/");
    // Escapes that are cut short or not hexadecimal stay as written rather than failing the call.
    EXPECT_EQ(location_display_text("file:///a%2"), "a%2");
    EXPECT_EQ(location_display_text("file:///a%zz.json"), "a%zz.json");
    EXPECT_EQ(location_display_text("C:\\x\\y.zip"), "C:\\x\\y.zip");
}

// Compares an exported archive with what ZipReader, zipinfo and Python's zipfile each make of it,
// so the format is not judged by the program's own reader alone. It needs zipinfo and python3 on
// the machine.
TEST(BookArchive, ExportWritesFixedEntriesThatOtherReadersAccept)
{
    ArchiveLibrary library;
    model::Project book = library.add_book("Forest Friends");
    // The folder "saved" does not exist yet; the export has to create it.
    fs::path target = library.outside() / "saved" / "book.zip";
    EXPECT_EQ(export_book_zip_blocking(library.projects(), book.id, target.string()), target.string());

    // The order is part of the check: manifest, document, page pictures with their traces, cover,
    // fonts, references. The fixture's out/interior.pdf must not appear.
    std::vector<std::string> expected = {"book.json", "project.json", "art/page-1.png", "mono/page-1.png",
        "cover/front.png", "fonts/display/title.ttf", "references/ref.jpg"};
    EXPECT_EQ(entry_names(target), expected);
    // The manifest's 62 bytes are deflated ("defN") while the PNG is stored as it is ("stor").
    // Mode, host system and the date of 1 January 1980 are fixed, so they do not depend on the
    // machine or the moment of export.
    std::string listing = run_tool("zipinfo " + target.string());
    EXPECT_NE(listing.find("-rw-r--r--  6.3 unx       62 b- defN 80-Jan-01 00:00 book.json"), std::string::npos)
        << listing;
    EXPECT_NE(listing.find("stor 80-Jan-01 00:00 art/page-1.png"), std::string::npos) << listing;
    // Python gathers date, mode and system in a set, so a single tuple in the output proves that
    // all entries share them. 33188 is octal 100644, a regular file with mode 644, and 3 stands
    // for Unix; testzip prints None when every checksum matches.
    std::string python =
        run_tool("python3 -c \"import zipfile,sys; z=zipfile.ZipFile(sys.argv[1]); "
                 "print(z.testzip(), {(i.date_time, i.external_attr >> 16, i.create_system) for i in z.infolist()}, "
                 "z.read('book.json').decode())\" " +
            target.string());
    EXPECT_EQ(python,
        "None {((1980, 1, 1, 0, 0, 0), 33188, 3)} "
        "{\"format\":\"vellora-book\",\"version\":1,\"project\":\"project.json\"}\n");
    EXPECT_EQ(names_starting(target.parent_path(), ""), std::vector<std::string>{"book.zip"}); // no temporary left
}

// Walks one book through the reasons an export is refused, restoring the folder between steps so
// that each message has one cause. Since write_book_zip takes the id and not the Project, every
// change to the book must be persisted before the next attempt.
TEST(BookArchive, ExportRefusals)
{
    ArchiveLibrary library;
    model::Project book = library.add_book("Refused");
    fs::path folder = platform::project_dir(library.projects(), book.id);
    // A target inside the book's folder is refused at its root and among its assets. The out
    // folder is allowed at any depth, as its contents are not archived.
    EXPECT_EQ(error_of([&] { write_book_zip(library.projects(), book.id, folder / "b.zip"); }),
        "Save the ZIP outside book assets or in its out folder");
    EXPECT_EQ(error_of([&] { write_book_zip(library.projects(), book.id, folder / "art" / "b.zip"); }),
        "Save the ZIP outside book assets or in its out folder");
    EXPECT_EQ(
        error_of([&] { write_book_zip(library.projects(), book.id, folder / "out" / "x" / "b.zip"); }), "(no error)");

    fs::path target = library.outside() / "b.zip";
    // An existing file at the target lets the test see that a refused export leaves the earlier
    // archive byte for byte.
    ArchiveLibrary::put(target, "old archive");
    fs::create_symlink("/etc/hostname", folder / "fonts" / "linked.ttf");
    EXPECT_EQ(
        error_of([&] { write_book_zip(library.projects(), book.id, target); }), "Linked assets cannot be exported");
    EXPECT_EQ(read_file_text(target), "old archive");
    // Only the library and the old archive may be here; a temporary file left beside the target
    // would add a third name.
    EXPECT_EQ(names_starting(library.outside(), ""), (std::vector<std::string>{"app", "b.zip"}));
    fs::remove(folder / "fonts" / "linked.ttf");

    // A picture that is away is refused by its page's name, with no path nor file name; an earlier drawing too.
    book.pages[0].name = "Yak";
    store::persist_project(library.projects(), book);
    fs::remove(folder / "art" / "page-1.png");
    const std::string away = "A picture of page \"Yak\" is missing from the book's folder. Put it back, then try again.";
    EXPECT_EQ(error_of([&] { write_book_zip(library.projects(), book.id, target); }), away);
    // The current picture goes back so that the earlier drawing, page-0.png, is the only one
    // missing the second time. It is written first and removed after the save, so the document is
    // persisted while all its pictures exist.
    ArchiveLibrary::put(folder / "art" / "page-1.png", "back");
    ArchiveLibrary::put(folder / "art" / "page-0.png", "earlier");
    book.pages[0].history.push_back({"page-0.png"});
    store::persist_project(library.projects(), book);
    fs::remove(folder / "art" / "page-0.png");
    EXPECT_EQ(error_of([&] { write_book_zip(library.projects(), book.id, target); }), away);
    EXPECT_EQ(read_file_text(target), "old archive");

    // Every page with a picture away is named, not only the first.
    model::Page lion = book.pages[0];
    // page-2.png is never written, and the first page still lacks its earlier drawing, so two
    // pages have something missing for two different reasons.
    lion.id = "page-2";
    lion.name = "Lion";
    lion.file = "page-2.png";
    lion.history.clear();
    book.pages.push_back(lion);
    store::persist_project(library.projects(), book);
    EXPECT_EQ(error_of([&] { write_book_zip(library.projects(), book.id, target); }),
        "Pictures of 2 pages are missing from the book's folder: Yak, Lion. Put them back, then try again.");

    // A cover picture that is away is refused by its side, an earlier one of the back too.
    book.pages.resize(1);
    // Dropping the second page and the first one's history leaves no page picture missing, so the
    // next refusals can only come from the cover.
    book.pages[0].history.clear();
    store::persist_project(library.projects(), book);
    // The picture is moved out rather than deleted, so it can be put back before the back cover is
    // tried.
    fs::rename(folder / "cover" / "front.png", library.outside() / "front.png");
    EXPECT_EQ(error_of([&] { write_book_zip(library.projects(), book.id, target); }),
        "A front cover picture is missing from the book's folder. Put it back, then try again.");
    fs::rename(library.outside() / "front.png", folder / "cover" / "front.png");
    // The back has no current picture here; the earlier version alone is enough for a refusal.
    book.cover.versions.push_back({model::CoverSide::back, "old-back.png"});
    store::persist_project(library.projects(), book);
    EXPECT_EQ(error_of([&] { write_book_zip(library.projects(), book.id, target); }),
        "A back cover picture is missing from the book's folder. Put it back, then try again.");
    EXPECT_EQ(read_file_text(target), "old archive");
}

// Exports a book and imports it three times: as a copy, as a restore while the original still
// exists, and as a restore after the original is removed. Only the last may take the archived id.
TEST(BookArchive, RoundTripMakesANewBookWithTheSameFiles)
{
    ArchiveLibrary library;
    model::Project book = library.add_book("Round Trip");
    book.last_interior = model::ExportRecord{};
    fs::path target = library.outside() / "round.zip";
    write_book_zip(library.projects(), book.id, target);

    model::Project copy = import_book_archive(library.projects(), target, KeepIds::no);
    EXPECT_NE(copy.id, book.id);
    EXPECT_EQ(copy.name, "Round Trip");
    EXPECT_EQ(copy.pages.size(), book.pages.size());
    EXPECT_FALSE(copy.last_interior);
    fs::path folder = platform::project_dir(library.projects(), copy.id);
    EXPECT_EQ(read_file_text(folder / "art" / "page-1.png"), "art bytes of Round Trip");
    EXPECT_EQ(read_file_text(folder / "mono" / "page-1.png"), "mono bytes");
    EXPECT_EQ(read_file_text(folder / "fonts" / "display" / "title.ttf"), "font bytes");
    EXPECT_FALSE(fs::exists(folder / "book.json")); // the archive's manifest is not part of the book
    EXPECT_FALSE(fs::exists(folder / "out" / "interior.pdf"));
    // Loading from disk shows that the cover was saved with the new book and not merely set on the
    // returned object.
    EXPECT_EQ(store::load_book(library.projects(), copy.id).cover.front, "front.png");

    // Restoring keeps the archived id only while no folder of that id exists.
    EXPECT_NE(import_book_archive(library.projects(), target, KeepIds::yes).id, book.id);
    // With the folder of that id gone, the next import can take the id back, and it keeps the
    // creation time as well.
    fs::remove_all(platform::project_dir(library.projects(), book.id));
    model::Project restored = import_book_archive(library.projects(), target, KeepIds::yes);
    EXPECT_EQ(restored.id, book.id);
    EXPECT_EQ(restored.created_at, book.created_at);
}

// Every file under a book folder, relative and sorted.
std::vector<std::string> files_below(const fs::path& folder)
{
    std::vector<std::string> names;
    // No error code is passed, so a missing book folder throws and fails the test instead of
    // looking like a book without files.
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // Folders are skipped, so an empty one goes unseen. generic_string writes forward slashes,
        // which keeps the expected names the same on every platform.
        if (!entry.is_directory())
            names.push_back(entry.path().lexically_relative(folder).generic_string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A book archive made elsewhere brings only the files its document names and
// the files of the format's own folders; whatever else it holds stays out of
// the book, and so out of every later export and backup.
TEST(BookArchive, ImportKeepsOnlyTheFilesOfTheBook)
{
    ArchiveLibrary library;
    // The document names a.png, old.png through the page's history, and front.png. The page id p1
    // is what makes mono/p1.png belong to the book.
    const std::string document =
        R"({"id":"x","name":"Kept","pages":[{"id":"p1","file":"a.png","history":[{"file":"old.png"}]}],)"
        R"("cover":{"front":"front.png"}})";
    // Each extra entry breaks one rule: art and cover files the document does not name, a trace
    // for no page, a font folder entry that is no font, is empty or lies too deep, and references
    // that are no picture by name or by content, have control characters in the name, or sit in a
    // subfolder. The bytes C2 85 are U+0085 in UTF-8, a control character outside ASCII. The
    // document lies at doc/book.json here but must end up as project.json.
    std::vector<RawEntry> entries{{"book.json", R"({"format":"vellora-book","version":1,"project":"doc/book.json"})"},
        {"doc/book.json", document}, {"plan.json", "{}"}, {"art/a.png", "a"}, {"art/old.png", "old"},
        {"art/stray.png", "stray"}, {"cover/front.png", "front"}, {"cover/back.png", "back"}, {"mono/p1.png", "trace"},
        {"mono/p9.png", "trace of no page"}, {"fonts/Lato-400.ttf", "font"}, {"fonts/catalog.json", "{}"},
        {"fonts/empty.ttf", ""}, {"fonts/a/b/c.ttf", "too deep"},
        {"references/ref.jpg", ArchiveLibrary::reference_picture()}, {"references/page.html", "<script>x</script>"},
        {"references/run.png", "#!/bin/sh\nrm -rf ~\n"},
        {"references/tab\t.jpg", "control"}, {"references/next\xC2\x85.jpg", "control"},
        {"references/deep/x.jpg", "deep"}, {"other/x.png", "x"}};
    std::string chain;
    // Builds a path thirty folders deep; the import has to pass over it without failing the book.
    for (int i = 0; i < 30; ++i)
        chain += "d/";
    entries.push_back({chain + "x", "x"});
    // Fifty empty references must be left out one and all, without stopping the import.
    for (int i = 0; i < 50; ++i)
        entries.push_back({"references/empty-" + std::to_string(i), ""});
    const fs::path archive = library.outside() / "made-elsewhere.zip";
    test::write_raw_zip(archive, entries);
    const model::Project book = import_book_archive(library.projects(), archive, KeepIds::no);
    const fs::path folder = platform::project_dir(library.projects(), book.id);
    // The whole list is compared, so a file brought in by mistake fails the test just as a missing
    // one does.
    EXPECT_EQ(files_below(folder),
        (std::vector<std::string>{"art/a.png", "art/old.png", "cover/front.png", "fonts/Lato-400.ttf", "mono/p1.png",
            "project.json", "references/ref.jpg"}));
}

// A small archive can declare files that unpack to far more than it holds;
// a book archive is bounded in all as a library of them is, whatever its
// files' sizes.
TEST(BookArchive, UnpackedSizeIsBoundedByThePackedSize)
{
    // Checks the bound on an archive as a whole. 300 entries of 1 MiB unpack to 300 MiB, yet at
    // about a thousand to one they pack to some 300 KiB, well past the limit of 100 times. Three
    // font-like files at about two to one stay far below it.
    ArchiveLibrary library;
    library.add_book("Existing");
    const std::string manifest = R"({"format":"vellora-book","version":1,"project":"project.json"})";
    const std::string document = R"({"id":"x","pages":[{"id":"p","file":"a.png"}]})";
    // Entries of 1 MiB of zeros each pass the per-file ratio check.
    const std::string zeros(1 << 20, '\0');
    std::string digits(300'000, '0'); // deflates about twice over, as a font does
    // A fixed seed gives the same bytes on each run, so the packed size does not vary between
    // runs.
    std::uint32_t state = 7;
    for (char& c : digits) {
        // The product wraps modulo 2^32, which is well defined for unsigned arithmetic. From 7 the
        // first state is 3429651764; shifted right by 16 that is 52332, and its low four bits are
        // 12, so the first character is 'c'. The higher bits are used because the lowest bits of
        // such a generator repeat after very few steps.
        state = state * 1'103'515'245u + 12'345u;
        c = "0123456789abcdef"[(state >> 16) & 15];
    }
    // Builds a valid one-page book followed by count files of equal content, such as
    // references/0.png to references/299.png. The valid part matters: without it the import could
    // fail for another reason than size.
    const auto book = [&](std::string_view folder, int count, std::string_view extension, const std::string& data) {
        std::vector<RawEntry> entries{{"book.json", manifest}, {"project.json", document}, {"art/a.png", "a"}};
        for (int i = 0; i < count; ++i)
            entries.push_back({std::string(folder) + "/" + std::to_string(i) + std::string(extension), data});
        return entries;
    };
    struct Case {
        std::string label;
        std::vector<RawEntry> entries;
        std::string error;
    };
    const std::string too_large = "The book would unpack to over 100 times the archive's size";
    const std::vector<Case> cases{
        {"references of zeros", book("references", 300, ".png", zeros), too_large},
        {"fonts of zeros", book("fonts", 300, ".ttf", zeros), too_large},
        {"fonts that pack as fonts do", book("fonts", 3, ".ttf", digits), "(no error)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Deflated as the program's own archives are: zeros shrink a thousandfold.
        const fs::path archive = library.outside() / "packed.zip";
        {
            // write_raw_zip only stores, so ZipWriter is needed to get deflated entries. The
            // enclosing block ends the writer before the import opens the same file.
            ZipWriter writer(archive);
            for (const RawEntry& entry : c.entries)
                writer.add_bytes(entry.name, entry.data, Storage::deflate);
            writer.finish();
        }
        const std::string error = error_of([&] { import_book_archive(library.projects(), archive, KeepIds::no); });
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(names_starting(library.projects(), ".import-").empty());
        // The accepted case adds a book to the shared library and so has to stay last in the
        // table; a refused case placed after it would find two books, not one.
        EXPECT_EQ(list_catalog_books(library.projects()).size(), c.error == "(no error)" ? 2u : 1u);
    }
}

// Checks the space test by itself, since a disk cannot be filled for real. Asking for nothing
// passes; asking for exactly what is available fails, because 64 MB must remain free besides.
TEST(BookArchive, FreeSpaceIsCheckedBeforeUnpacking)
{
    ArchiveLibrary library;
    // No book is added here, so the folder has to be made by hand before its free space can be
    // queried.
    fs::create_directories(library.projects());
    EXPECT_EQ(error_of([&] { check_free_space(library.projects(), 0); }), "(no error)");
    const std::uintmax_t available = fs::space(library.projects()).available;
    const std::string error = error_of([&] { check_free_space(library.projects(), available); });
    // What it writes and the room it keeps free are told apart (the free figure moves with the machine).
    EXPECT_TRUE(error.starts_with("Not enough free disk space: the import needs ")) << error;
    EXPECT_NE(error.find(" MB, and 64 MB kept free, but "), std::string::npos) << error;
    EXPECT_TRUE(error.ends_with(" MB are free")) << error;
}

namespace {

// Manifest of an archive that carries a plan instead of a finished book. The text in more is
// placed right before the closing brace, so it must be empty or begin with a comma.
std::string plan_manifest(const std::string& more)
{
    return R"({"format":"vellora-book","version":1,"plan":"plan.json","author":"Archive Author")" + more + "}";
}

// Two pages make 1 and 2 the valid page numbers; the refusal table further down uses 0 and 3 as
// the nearest ones outside.
std::string two_page_plan()
{
    return R"({"title":"Planned","pages":[{"name":"One","prompt":"a cat"},{"name":"Two","prompt":"a dog"}]})";
}

// A real 4 by 3 PNG, needed because the pictures of a plan archive are decoded on import and
// placeholder bytes would be refused.
std::string png_text()
{
    const std::vector<std::uint8_t> png = test::solid_png(4, 3, {200, 200, 200});
    return std::string(png.begin(), png.end());
}

} // namespace

// Imports a plan with pictures and compares the finished book, then swaps in a file that is no
// picture to see the refusal.
TEST(BookArchive, PlanArchiveBecomesABookWithItsPictures)
{
    ArchiveLibrary library;
    const fs::path archive = library.outside() / "plan.zip";
    // The input is deliberately untidy: page 2 is listed before page 1, one extension is in
    // capitals, the cover's name has a space, and the plan sits in a fenced block after a line of
    // prose.
    test::write_raw_zip(archive,
        {{"book.json",
             plan_manifest(R"(,"complete":true,"pages":[{"page":2,"file":"pics/Two.PNG"},)"
                           R"({"page":1,"file":"pics/one.png"}],"front":"front cover.png")")},
            {"plan.json", "Here it is:\n```json\n" + two_page_plan() + "\n```"}, {"pics/one.png", png_text()},
            {"pics/Two.PNG", png_text()}, {"front cover.png", png_text()}});
    const model::Project book = import_book_archive(library.projects(), archive, KeepIds::no);
    EXPECT_EQ(book.name, "Planned");
    ASSERT_EQ(book.pages.size(), 2u);
    // Pictures are renamed by page number, so neither their names in the archive nor the order in
    // the manifest shows in the book.
    EXPECT_EQ(book.pages[0].file, "page-0001.png");
    EXPECT_EQ(book.pages[1].file, "page-0002.png");
    EXPECT_EQ(book.author, "Archive Author");
    const fs::path folder = platform::project_dir(library.projects(), book.id);
    EXPECT_EQ(read_file_text(folder / "art" / "page-0002.png"), png_text());
    ASSERT_TRUE(book.cover.front);
    EXPECT_TRUE(fs::exists(folder / "cover" / *book.cover.front));
    // The returned project must equal the saved one in full, so no field may be set after the
    // document is written.
    EXPECT_EQ(store::load_book(library.projects(), book.id), book);

    test::write_raw_zip(archive,
        {{"book.json", plan_manifest(R"(,"pages":[{"page":1,"file":"bad.png"}])")}, {"plan.json", two_page_plan()},
            {"bad.png", "not a picture"}});
    const std::string message = error_of([&] { import_book_archive(library.projects(), archive, KeepIds::no); });
    // The message holds the path of the unpacked file, which changes from run to run, so only the
    // parts around it are compared.
    EXPECT_TRUE(message.starts_with("Invalid image for page 1: cannot read ")) << message;
    EXPECT_NE(message.find("bad.png (unsupported or corrupt image): "), std::string::npos) << message;
}

// Feeds a table of malformed or oversized archives to the import and expects the exact message for
// each. The library holds one book throughout, so any trace of a refused import shows up in the
// counts.
TEST(BookArchive, HostileArchivesAreRefusedAndLeaveNothing)
{
    ArchiveLibrary library;
    library.add_book("Existing");
    const std::string manifest = R"({"format":"vellora-book","version":1,"project":"project.json"})";
    // 10,001 empty folder entries: the number alone must cause the refusal, as they hold no data
    // and their names are all different.
    std::vector<RawEntry> many(10'001, RawEntry{"", ""});
    for (std::size_t i = 0; i < many.size(); ++i)
        many[i].name = "d" + std::to_string(i) + "/";
    std::vector<RawEntry> huge;
    // Each entry declares exactly 256 MiB, which the limit per file allows. Sixteen would come to
    // exactly 4 GiB; the seventeenth takes the sum to 4,563,402,752 bytes, over the total. Nothing
    // of that size is written, since only the declared size is large.
    for (int i = 0; i < 17; ++i)
        huge.push_back({"f" + std::to_string(i) + "/", "", 268'435'456});
    // A document of the given members (after "id"), with one page "a.png".
    auto book = [&](const std::string& members, std::vector<RawEntry> more = {}) {
        std::vector<RawEntry> entries{{"book.json", manifest},
            {"project.json", R"({"id":"x","pages":[{"id":"p","file":"a.png"}])" + members + "}"}, {"art/a.png", "a"}};
        entries.insert(entries.end(), more.begin(), more.end());
        return entries;
    };
    std::string many_pages = R"({"id":"x","pages":[)";
    // Counting from 0 to 2,000 inclusive makes 2,001 pages, one more than a book holds.
    for (int i = 0; i <= 2'000; ++i)
        many_pages += std::string(i ? "," : "") + R"({"id":"p)" + std::to_string(i) + R"("})";
    many_pages += "]}";
    // 1,500 pages whose long prompts fit the archive's limit as written but
    // not once the document is saved with every page's defaults.
    std::string swollen = R"({"id":"x","pages":[)";
    // Each page takes about 5,566 bytes, so the document comes to roughly 8.35 million, just under
    // 8 MiB (8,388,608). That leaves about 26 bytes a page, which the defaults written on saving
    // exceed. Changing the prompt length can move the case to the wrong side of the limit.
    for (int i = 0; i < 1'500; ++i)
        swollen += std::string(i ? "," : "") + R"({"id":"p)" + std::to_string(i) + R"(","prompt":")" +
            std::string(5'540, 'a') + R"("})";
    swollen += "]}";
    struct Case {
        std::string label;
        std::vector<RawEntry> entries;
        std::string error;
    };
    // Some rows depend on exact numbers. "art/" and "art" clash once the slash is dropped.
    // 268,435,457 is one byte over 256 MiB. Mode 0120777 marks a symbolic link. The picture of
    // 20,000 bytes declares 2,100,000, which is 105 times its packed size. Sizes given as 3 and
    // 500 differ from the manifest's real length in either direction.
    std::vector<Case> cases = {
        {"zip slip", {{"book.json", manifest}, {"../evil.txt", "x"}}, "Unsafe archive path: ../evil.txt"},
        {"absolute", {{"/tmp/evil.txt", "x"}}, "Unsafe archive path: /tmp/evil.txt"},
        {"drive", {{"C:/evil.txt", "x"}}, "Unsafe archive path: C:/evil.txt"},
        {"backslash", {{"art\\..\\..\\evil", "x"}}, "Unsafe archive path: art\\..\\..\\evil"},
        {"symlink", {{"art/link", "/etc/passwd", UINT64_MAX, 0120777}}, "Archive links are not supported"},
        {"duplicate", {{"art/", ""}, {"art", "x"}}, "Duplicate archive path"},
        {"size lies low", {{"book.json", manifest, 3}}, "Archive entry size mismatch"},
        {"size lies high", {{"book.json", manifest, 500}}, "Archive entry size mismatch"},
        {"entry over 256 MiB", {{"big", "", 268'435'457}}, "Archive is too large (256 MB per file, 4 GB total)"},
        {"total over 4 GiB", huge, "Archive is too large (256 MB per file, 4 GB total)"},
        {"too many entries", many, "Archive has too many files"},
        {"no manifest", {{"project.json", "{}"}}, "ZIP must contain book.json at its root: No such file or directory"},
        {"version 2", {{"book.json", R"({"format":"vellora-book","version":2,"project":"p.json"})"}},
            "Unsupported book archive format/version"},
        {"project and plan", {{"book.json", R"({"format":"vellora-book","version":1,"project":"a","plan":"b"})"}},
            "Specify exactly one of project or plan in book.json"},
        {"unsafe manifest path", {{"book.json", R"({"format":"vellora-book","version":1,"project":"../p.json"})"}},
            "Unsafe archive path: ../p.json"},
        {"plan page out of range",
            {{"book.json", plan_manifest(R"(,"pages":[{"page":3,"file":"a.png"}])")}, {"plan.json", two_page_plan()}},
            "Duplicate or out-of-range image page 3"},
        {"plan page zero",
            {{"book.json", plan_manifest(R"(,"pages":[{"page":0,"file":"a.png"}])")}, {"plan.json", two_page_plan()}},
            "Duplicate or out-of-range image page 0"},
        {"plan page twice",
            {{"book.json", plan_manifest(R"(,"pages":[{"page":1,"file":"a.png"},{"page":1,"file":"b.png"}])")},
                {"plan.json", two_page_plan()}, {"a.png", png_text()}},
            "Duplicate or out-of-range image page 1"},
        {"plan file twice",
            {{"book.json", plan_manifest(R"(,"pages":[{"page":1,"file":"a.png"},{"page":2,"file":"a.png"}])")},
                {"plan.json", two_page_plan()}, {"a.png", png_text()}},
            "Each page must have its own image file"},
        {"plan complete without every picture",
            {{"book.json", plan_manifest(R"(,"complete":true,"pages":[{"page":1,"file":"a.png"}])")},
                {"plan.json", two_page_plan()}, {"a.png", png_text()}},
            "Archive says complete but some pages have no image"},
        {"damaged book file", {{"book.json", manifest}, {"project.json", "{ not json"}},
            "The book file project.json in this ZIP cannot be read: key must be a string at line 1 column 3"},
        {"damaged book file elsewhere",
            {{"book.json", R"({"format":"vellora-book","version":1,"project":"b/c.json"})"}, {"b/c.json", "{"}},
            "The book file b/c.json in this ZIP cannot be read: EOF while parsing an object at line 1 column 1"},
        {"missing picture",
            {{"book.json", manifest}, {"project.json", R"({"id":"x","pages":[{"id":"p","file":"gone.png"}]})"}},
            "A picture of page \"\" is missing from the book's folder. Put it back, then try again."},
        {"name of a million characters", book(R"(,"name":")" + std::string(1'000'000, 'n') + "\""),
            "Book name must be 500 characters or fewer"},
        {"control character in the name", book(R"(,"name":"Bell\u0007")"),
            "Book name cannot contain control characters"},
        {"C1 control in the subtitle", book(R"(,"subtitle":"a\u0085b")"), "Subtitle cannot contain control characters"},
        {"NUL in a trashed page's name",
            book(R"(,"trash":[{"page":{"id":"t","name":"a\u0000b"},"index":0,"removedAt":""}])"),
            "Page name cannot contain control characters"},
        {"page name of a million characters",
            book(R"(,"pdf":{"blankReplacement":{"page":{"id":"r","name":")" + std::string(1'000'000, 'n') + "\"}}}"),
            "Page name must be 500 characters or fewer"},
        {"trim of 1e308", book(R"(,"trim":{"width":1e308,"height":11})"),
            "The trim size 1e+308 x 11.0 inches is too large to print (at most 100.0 inches a side)"},
        {"trim of -8.5 x 0", book(R"(,"trim":{"width":-8.5,"height":0})"),
            "The trim size must be positive: it is -8.5 x 0.0 inches"},
        {"trim of 14,311,477 in", book(R"(,"trim":{"width":14311477,"height":11})"),
            "The trim size 14311477.0 x 11.0 inches is too large to print (at most 100.0 inches a side)"},
        {"more pages than a book holds", {{"book.json", manifest}, {"project.json", many_pages}},
            "A book holds at most 2000 pages; this one has 2001"},
        {"document too large once saved", {{"book.json", manifest}, {"project.json", swollen}},
            "This book is too large to save: its document would be over 8 MiB"},
        {"history entry outside the book",
            book(R"(,"trash":[{"page":{"id":"t","history":[{"file":"../../../../canary.png"}]},"index":0,)"
                 R"("removedAt":""}])"),
            "Unsafe archive path: ../../../../canary.png"},
        {"page picture that unpacks over 100 times",
            {{"book.json", manifest}, {"project.json", R"({"id":"x","pages":[{"id":"p","file":"a.png"}]})"},
                {"art/a.png", std::string(20'000, 'a'), 2'100'000}},
            "Archive is too compressed: art/a.png would unpack to over 100 times its packed size"},
        {"plan trim too large to print",
            {{"book.json", plan_manifest("")},
                {"plan.json",
                    R"({"title":"Planned","setup":{"trim":{"width":200,"height":11}},)"
                    R"("pages":[{"name":"One","prompt":"a cat"}]})"}},
            "The trim size 200.0 x 11.0 inches is too large to print (at most 100.0 inches a side)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::path archive = library.outside() / "hostile.zip";
        test::write_raw_zip(archive, c.entries);
        EXPECT_EQ(error_of([&] { import_book_archive(library.projects(), archive, KeepIds::no); }), c.error);
        // Unpacking goes through a folder whose name begins with ".import-" inside the projects
        // folder; one left behind would stay among the books.
        EXPECT_TRUE(names_starting(library.projects(), ".import-").empty());
        EXPECT_EQ(list_catalog_books(library.projects()).size(), 1u);
        // Looks for the file where a "../" entry could have landed, outside the library but still
        // inside the test's temporary folder.
        EXPECT_FALSE(fs::exists(library.outside() / "evil.txt"));
    }
}

// Backs up an empty library, then two books, then a library with one damaged book, and reads the
// good backup back in.
TEST(LibraryArchive, ExportAndImportEveryBook)
{
    ArchiveLibrary library;
    // With no books the export must fail before it creates the target, as the next check confirms.
    EXPECT_EQ(error_of([&] {
        write_library_zip(library.app_data(), library.projects(), (library.outside() / "all.zip").string());
    }),
        "There are no books to back up yet");
    EXPECT_FALSE(fs::exists(library.outside() / "all.zip"));
    // Both books share a name on purpose, so the archive has to give the inner ZIPs different file
    // names.
    model::Project first = library.add_book("Same Name");
    model::Project second = library.add_book("Same Name");
    fs::path target = library.outside() / "all.zip";
    EXPECT_EQ(write_library_zip(library.app_data(), library.projects(), target.string()), 2u);
    std::vector<std::string> names = entry_names(target);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_NE(names[0], names[1]);
    // The manifest comes after the books and lists their entry names in archive order.
    EXPECT_EQ(names[2], "library.json");
    // unzip -p prints only the entry's bytes, so the comparison covers the manifest's exact
    // layout: two-space indents, keys in alphabetical order and no newline at the end.
    std::string manifest = run_tool("unzip -p " + target.string() + " library.json");
    EXPECT_EQ(manifest,
        "{\n  \"books\": [\n    \"" + names[0] + "\",\n    \"" + names[1] +
            "\"\n  ],\n  \"format\": \"vellora-library\",\n  \"version\": 1\n}");
    // is_empty throws for a path that does not exist, so this expects the staging folder to
    // remain, with nothing in it.
    EXPECT_TRUE(fs::is_empty(library.app_data() / "backup-staging"));

    std::vector<model::Project> imported = import_zip_blocking(library.projects(), library.app_data(), target.string());
    EXPECT_EQ(imported.size(), 2u);
    EXPECT_TRUE(fs::is_empty(library.app_data() / "imports"));

    // One book that cannot be archived fails the whole export and leaves the old file.
    fs::remove(platform::project_dir(library.projects(), second.id) / "art" / "page-1.png");
    // The cause is prefixed with the book's name, as a message from one inner archive would not
    // say which book it concerns. The page in the fixture has no name, hence the empty quotes.
    EXPECT_EQ(error_of([&] { write_library_zip(library.app_data(), library.projects(), target.string()); }),
        "backing up \"Same Name\": A picture of page \"\" is missing from the book's folder. Put it back, then try "
        "again.");
    // Still three entries: the backup made earlier survives the failed one.
    EXPECT_EQ(entry_names(target).size(), 3u);
    EXPECT_EQ(names_starting(library.outside(), ""), (std::vector<std::string>{"all.zip", "app"}));
    EXPECT_TRUE(fs::is_empty(library.app_data() / "backup-staging"));
}

// Shows which entries of a library archive count as books and what happens when some of them
// cannot be used.
TEST(LibraryArchive, ImportRulesForInnerArchives)
{
    ArchiveLibrary library;
    model::Project book = library.add_book("Inner");
    fs::path inner = library.outside() / "inner.zip";
    write_book_zip(library.projects(), book.id, inner);
    // The bytes of a real book archive, so that a valid book can be placed under different names
    // in hand-built libraries.
    std::string inner_bytes = read_file_text(inner);
    fs::path work = library.app_data() / "imports";
    fs::path archive = library.outside() / "library.zip";

    // One unreadable inner archive does not stop the other from being restored. The manifest is an
    // empty object, so the books are found by their place in the archive and not through its list.
    test::write_raw_zip(archive, {{"books/a.zip", inner_bytes}, {"books/b.zip", "not a zip"}, {"library.json", "{}"}});
    EXPECT_EQ(import_library_zip(library.projects(), archive, work, KeepIds::no).size(), 1u);

    // The declared size is 4 GiB plus one byte, too big for the 32-bit field, so write_raw_zip
    // puts it in a ZIP64 extra field. As no other book is there to succeed, the call as a whole
    // fails and names the entry.
    test::write_raw_zip(archive, {{"books/big.zip", "", 4'294'967'297}, {"library.json", ""}});
    EXPECT_EQ(error_of([&] { import_library_zip(library.projects(), archive, work, KeepIds::no); }),
        "None of the books could be restored — big.zip: book archive too large");

    // Only files directly in "books" count, with that exact spelling: a deeper folder or a capital
    // B is passed over. Both hold valid books, so the error comes from their place and not from
    // their content.
    test::write_raw_zip(
        archive, {{"books/deeper/a.zip", inner_bytes}, {"Books/a.zip", inner_bytes}, {"library.json", ""}});
    EXPECT_EQ(error_of([&] { import_library_zip(library.projects(), archive, work, KeepIds::no); }),
        "This library ZIP has no books in it");
    EXPECT_TRUE(fs::is_empty(work));
}

// An archive of archives multiplies what each packs: a book inside may be
// packed far tighter than any picture, and books that each pass on their own
// may together unpack to far more than the library's size.
TEST(LibraryArchive, PackedBooksAreBoundedInAll)
{
    // Two libraries with one inner book each: the first fails the ratio of a single entry, the
    // second the ratio of the library as a whole.
    ArchiveLibrary library;
    library.add_book("Existing");
    const fs::path work = library.app_data() / "imports";
    const std::string manifest = R"({"format":"vellora-book","version":1,"project":"project.json"})";
    const std::string document = R"({"id":"x","pages":[{"id":"p","file":"a.png"}]})";
    // Hexadecimal digits deflate about twice over, not a hundred times.
    std::string digits(1'500'000, '0');
    std::uint32_t state = 7;
    for (char& c : digits) {
        state = state * 1'103'515'245u + 12'345u;
        c = "0123456789abcdef"[(state >> 16) & 15];
    }
    struct Case {
        std::string label;
        RawEntry picture;
        std::string error;
    };
    // In the first row three million stored zeros shrink about a thousandfold when the outer
    // archive deflates the inner one. In the second the picture declares 99 times its 1,500,000
    // bytes, or 148,500,000, just within the limit for a single file. The outer archive packs
    // those digits to about half, so the library would unpack to nearly 200 times its size.
    const std::vector<Case> cases{
        {"a book packed over 100 times", {"art/a.png", std::string(3'000'000, '\0')},
            "a.zip: Archive is too compressed: books/a.zip would unpack to over 100 times its packed size"},
        {"a book unpacking to over 100 times the library", {"art/a.png", digits, 99 * digits.size()},
            "a.zip: The library's books would unpack to over 100 times the archive's size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path inner = library.outside() / "inner.zip";
        // The inner archive only stores its entries; all the packing happens when the outer one
        // deflates it, which keeps the two ratios apart.
        test::write_raw_zip(inner, {{"book.json", manifest}, {"project.json", document}, c.picture});
        const fs::path archive = library.outside() / "library.zip";
        {
            ZipWriter writer(archive);
            writer.add_file("books/a.zip", inner, Storage::deflate);
            writer.add_bytes("library.json", "{}", Storage::deflate);
            writer.finish();
        }
        EXPECT_EQ(error_of([&] { import_library_zip(library.projects(), archive, work, KeepIds::no); }),
            "None of the books could be restored — " + c.error);
        // Both the working folder and the projects folder must be clear again, because an inner
        // book passes through the first before it is unpacked into the second.
        EXPECT_TRUE(fs::is_empty(work));
        EXPECT_TRUE(names_starting(library.projects(), ".import-").empty());
        EXPECT_EQ(list_catalog_books(library.projects()).size(), 1u);
    }
}

// Checks a finished copy, a cancelled one and a book that has no designs yet, all through one
// context whose stop flag is switched between calls.
TEST(GrayscaleCopy, CopiesAsANewGrayscaleBook)
{
    ArchiveLibrary library;
    model::Project book = library.add_book("Colour Book");
    app::TaskContext context{library.projects(), library.app_data(), std::make_shared<std::mutex>(), nullptr,
        std::make_shared<std::atomic<bool>>(false), {}, {}};
    std::vector<std::string> labels;
    // Collects every progress label in order, so the first and the last can be compared once the
    // copy is done.
    context.progress = [&](std::uint32_t, std::uint32_t, std::string_view label) { labels.emplace_back(label); };
    model::Project copy = make_grayscale_copy(context, book.id);
    EXPECT_NE(copy.id, book.id);
    EXPECT_EQ(copy.name, book.name);
    // The fixture sets premium_color, so white shows that the copy changed the paper and did not
    // just inherit it.
    EXPECT_EQ(copy.paper, model::Paper::white);
    EXPECT_TRUE(copy.pdf.grayscale_interior);
    fs::path folder = platform::project_dir(library.projects(), copy.id);
    // The source has an interior PDF in out; the copy gets the folder but not the old export.
    EXPECT_TRUE(fs::is_empty(folder / "out"));
    EXPECT_EQ(read_file_text(folder / "fonts" / "display" / "title.ttf"), "font bytes");
    EXPECT_EQ(store::load_book(library.projects(), copy.id).id, copy.id);
    EXPECT_EQ(labels.back(), "Finishing grayscale copy");
    EXPECT_EQ(labels.front(), "Copying book artwork and fonts");

    // The flag is already set when the call begins, so the copy must notice it along the way and
    // remove its ".copy-" folder.
    context.stop->store(true);
    EXPECT_EQ(error_of([&] { make_grayscale_copy(context, book.id); }), "Copy cancelled");
    EXPECT_TRUE(names_starting(library.projects(), ".copy-").empty());

    model::Project empty = authors::create_new_book(library.projects(), "Empty", std::nullopt);
    // The flag must be cleared first, so that the refusal can come from the book and not from the
    // earlier cancel.
    context.stop->store(false);
    EXPECT_EQ(error_of([&] { make_grayscale_copy(context, empty.id); }),
        "Generate every design before creating a grayscale copy");
}

// Runs the same copy by its command name through the job bodies, then makes it fail on a linked
// file to see the clean-up.
TEST(GrayscaleCopy, RunsAsAJobAndCleansUpAfterAFailure)
{
    ArchiveLibrary library;
    model::Project book = library.add_book("Job Book");
    // Only the job bodies are kept; the dispatcher itself is a temporary that is gone after this
    // line.
    const std::shared_ptr<const jobs::JobBodies> bodies = commands::build_dispatcher().job_bodies();
    app::App app;
    app::TaskContext context{library.projects(), library.app_data(), std::make_shared<std::mutex>(), nullptr,
        std::make_shared<std::atomic<bool>>(false), {}, {}};
    Json result = bodies->run(app, {"copy_book_grayscale", {{"id", book.id}}}, context);
    EXPECT_EQ(result["paper"], "white");

    fs::path folder = platform::project_dir(library.projects(), book.id);
    // The link lies in a subfolder of fonts, so the check has to reach below the top level of each
    // asset folder.
    fs::create_symlink("/etc/hostname", folder / "fonts" / "display" / "linked.ttf");
    EXPECT_EQ(error_of([&] {
        bodies->run(app, {"copy_book_grayscale", {{"id", book.id}}}, context);
    }),
        "Linked assets cannot be copied");
    EXPECT_TRUE(names_starting(library.projects(), ".copy-").empty());
    // The original and the copy from the first run; the failed run adds nothing.
    EXPECT_EQ(list_catalog_books(library.projects()).size(), 2u);
}

// Covers picked files: plan texts and their limits, names given to imported assets, saving to a
// location, and raw bytes read from a path or a URL.
TEST(PickedFiles, PlanTextsAndAssetNames)
{
    ArchiveLibrary library;
    fs::path imports = library.app_data() / "imports";
    fs::path plan = library.outside() / "plan.json";
    // Two byte order marks in a row: every leading one has to go, not just the first, or the JSON
    // would not begin with its brace.
    ArchiveLibrary::put(plan, "\xEF\xBB\xBF\xEF\xBB\xBF{\"a\":1}");
    EXPECT_EQ(read_picked_plan_text(plan.string(), imports), "{\"a\":1}");
    EXPECT_EQ(read_picked_plan_text("file://" + plan.string(), imports), "{\"a\":1}");
    EXPECT_TRUE(fs::is_empty(imports));
    // The limit itself is still accepted; one byte more is refused.
    ArchiveLibrary::put(plan, std::string(max_plan_text_bytes, ' '));
    EXPECT_EQ(read_picked_plan_text(plan.string(), imports).size(), max_plan_text_bytes);
    ArchiveLibrary::put(plan, std::string(max_plan_text_bytes + 1, ' '));
    EXPECT_EQ(
        error_of([&] { read_picked_plan_text(plan.string(), imports); }), "That file is too large to be a book plan");
    // The byte E9 opens a three-byte sequence in UTF-8 but is the last byte of the file, so the
    // text is invalid.
    ArchiveLibrary::put(plan, "caf\xE9");
    EXPECT_EQ(error_of([&] { read_picked_plan_text(plan.string(), imports); }),
        "That file is not text — pick the .json file: stream did not contain valid UTF-8");

    fs::path photo = library.outside() / "Photo.JPG";
    ArchiveLibrary::put(photo, "jpeg");
    fs::path art = library.outside() / "art";
    // Names are lower-cased, and a name taken in the target folder gets the next free number,
    // starting at 2.
    EXPECT_EQ(import_asset_file(art, photo, {}, {}), "photo.jpg");
    EXPECT_EQ(import_asset_file(art, photo, {}, {}), "photo-2.jpg");
    // Nothing of "!!!" can be used in a name, so the fallback "untitled" is taken while the
    // extension still comes from the source file.
    EXPECT_EQ(import_asset_file(art, photo, "!!!", {}), "untitled.jpg");
    // A name the book holds for a picture that is away is not free.
    EXPECT_EQ(import_asset_file(art, photo, {}, {"photo-3.jpg", "photo-4.jpg"}), "photo-5.jpg");
    fs::path bare = library.outside() / "bare";
    ArchiveLibrary::put(bare, "x");
    // A file without an extension is given .png; its content, a single "x", plays no part.
    EXPECT_EQ(import_asset_file(art, bare, {}, {}), "bare.png");

    fs::path saved = library.outside() / "plan.md";
    EXPECT_EQ(save_file_to_location("file://" + saved.string(), "# Plan"), "plan.md");
    EXPECT_EQ(read_file_text(saved), "# Plan");
    // A location of spaces only counts as none chosen.
    EXPECT_EQ(error_of([] { save_file_to_location("  ", "x"); }), "no location chosen");
    PickedBytes picked = read_picked_file_bytes(photo.string(), imports);
    // Unlike an imported asset, picked bytes keep the file's name as it was, capitals included.
    EXPECT_EQ(picked.name, "Photo.JPG");
    EXPECT_EQ(picked.bytes.size(), 4u);

    // A URL is copied a chunk at a time: a copy over several chunks is exact
    // and gone once read.
    std::string large(5u << 19, '\0');
    for (std::size_t i = 0; i < large.size(); ++i)
        large[i] = char(i * 7919 % 251);
    // Puts the JPEG signature over the first three bytes without changing the length.
    large.replace(0, 3, "\xFF\xD8\xFF");
    ArchiveLibrary::put(photo, large);
    PickedBytes copied = read_picked_file_bytes("file://" + photo.string(), imports);
    EXPECT_EQ(std::string(copied.bytes.begin(), copied.bytes.end()), large);
    EXPECT_TRUE(fs::is_empty(imports));

    std::uint8_t png[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    EXPECT_EQ(extension_from_signature(png), "png");
    // With no bytes to judge by, the extension falls back to "bin".
    EXPECT_EQ(extension_from_signature(std::span<const std::uint8_t>()), "bin");
}

// A picked URL that is no regular file, or larger than the caller takes, is
// refused from its descriptor before a byte is read.
TEST(PickedFiles, UrlThatIsNoRegularFileOrTooLargeIsRefused)
{
    ArchiveLibrary library;
    fs::path imports = library.app_data() / "imports";
    fs::path fifo = library.outside() / "plan.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0); // reading it used to wait for ever
    fs::path sparse = library.outside() / "big.json";
    ArchiveLibrary::put(sparse, "{");
    // Growing the file this way sets its length without writing the content, which is enough as
    // the size is judged before reading.
    fs::resize_file(sparse, max_plan_text_bytes + 1);
    struct Case {
        std::string location;
        std::function<void()> read;
        const char* cause;
    };
    // Three kinds of file that are not regular, a device, a pipe and a folder, and one regular
    // file a byte over the plan limit. The device goes through the ZIP import and the others
    // through the plan reader, so both callers are covered.
    const std::vector<Case> cases{
        {"file:///dev/zero",
            [&] { import_book_zip_blocking(library.projects(), library.app_data(), "file:///dev/zero"); },
            "not a regular file"},
        {"file://" + fifo.string(), [&] { read_picked_plan_text("file://" + fifo.string(), imports); },
            "not a regular file"},
        {"file://" + library.outside().string(),
            [&] { read_picked_plan_text("file://" + library.outside().string(), imports); }, "not a regular file"},
        {"file://" + sparse.string(), [&] { read_picked_plan_text("file://" + sparse.string(), imports); },
            "the file is too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        const std::string error = error_of(c.read);
        // A search that may only match at position 0, so this tests how the message begins. The
        // text in the brackets is left unchecked and the cause is compared at the end.
        EXPECT_EQ(error.rfind("could not read the picked file (", 0), 0u) << error;
        EXPECT_TRUE(error.ends_with(std::string(": ") + c.cause)) << error;
        // The folder for copies may not have been made at all, and is_empty would throw on a
        // missing path, hence the check for existence first.
        EXPECT_TRUE(!fs::exists(imports) || fs::is_empty(imports));
    }

    // A plain path is not copied, but a plan text is still only read from a regular file.
    for (const fs::path& path : {fifo, library.outside()}) {
        SCOPED_TRACE(path.string());
        EXPECT_EQ(error_of([&] { read_picked_plan_text(path.string(), imports); }),
            "cannot read " + path.string() + ": not a regular file");
    }
    // A book folder or a pipe picked in place of a ZIP.
    fs::path folder = library.outside() / "book";
    fs::create_directories(folder);
    // The folder looks like an unpacked book, yet it is refused just as the pipe is; both import
    // calls must give the same message.
    ArchiveLibrary::put(folder / "project.json", "{}");
    for (const fs::path& path : {folder, fifo}) {
        SCOPED_TRACE(path.string());
        EXPECT_EQ(error_of([&] { import_book_zip_blocking(library.projects(), library.app_data(), path.string()); }),
            "cannot open " + path.string() + ": not a regular file");
        EXPECT_EQ(error_of([&] { import_zip_blocking(library.projects(), library.app_data(), path.string()); }),
            "cannot open " + path.string() + ": not a regular file");
    }
    // A file that is no ZIP at all is refused by its name, without the folder it was picked in.
    const fs::path notes = library.outside() / "Notes \u00e9t\u00e9.txt";
    ArchiveLibrary::put(notes, "plain words, no archive");
    for (const auto& import : std::initializer_list<std::function<void()>>{
             [&] { import_book_zip_blocking(library.projects(), library.app_data(), notes.string()); },
             [&] { import_zip_blocking(library.projects(), library.app_data(), notes.string()); }})
        EXPECT_EQ(error_of(import), "The file \"Notes \u00e9t\u00e9.txt\" is not a ZIP archive");
}

} // namespace
} // namespace folvyn::bookzip
