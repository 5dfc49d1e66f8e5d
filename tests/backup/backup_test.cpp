/*
 * Runs backup passes over a temporary book library and checks what they leave in the backup
 * folder, in backup.json and in the status snapshot. A typical test adds books, chooses the
 * folder, runs a pass with a chosen clock, then compares file names and recorded state. The clock
 * decides whether a fresh save counts as settled: later_clock() puts it in the past, system_clock
 * leaves it too recent for an unforced pass. Passes, folder changes and restores share
 * book_backup_lock(), so tests hold it to stall them or take it to let a running pass end before
 * they read the state.
 */
#include "backup/backup.hpp"

#include "base/files.hpp"
#include "bookzip/archive_fixture.hpp"
#include "bookzip/zip.hpp"
#include "store/book_document.hpp"
#include "support/errors.hpp"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace folvyn::backup {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::ArchiveLibrary;
using test::error_of;

// A clock an hour ahead, so no book is inside the quiet period.
Clock later_clock()
{
    // The time is read at each call instead of being fixed here, so a book saved later in a test
    // still lies about an hour back when the next pass looks at it.
    return [] { return std::chrono::system_clock::now() + 1h; };
}

// Directory iteration has no defined order, so the names are sorted before they are compared with
// a literal list. Comparing the whole list also catches leftover files that a check for one name
// would miss.
std::vector<std::string> folder_names(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

struct BackupLibrary : ArchiveLibrary {
    fs::path folder() const { return outside() / "backups"; }
    void choose_folder() const
    {
        // A fresh State replaces whatever was recorded, book entries included. Call this before
        // the first pass: calling it after one would make the library forget what it had archived.
        State state;
        state.folder = folder().string();
        fs::create_directories(folder());
        write_backup_state(app_data(), state);
    }
    // Reads the file again at each call, so it shows what is on disk now. The damage flag is
    // dropped here, and a damaged file looks the same as an empty state.
    State state() const { return read_backup_state_checked(app_data()).state; }
};

TEST(BackupState, DamagedFilesReadAsEmptyAndValidOnesByTheRules)
{
    test::TempDir dir;
    struct Case {
        std::string text;
        bool damaged;
    };
    // A time must be a plain non-negative integer that fits 128 bits, so 1.5, 1e3, "123" and 012
    // are damage, as is 2^128, one past the largest value. A repeated top-level key and text after
    // the object are damage too. A null folder and unknown keys are not.
    for (const Case& c : std::initializer_list<Case>{{"", true}, {"not json", true}, {"\"x\"", true}, {"5", true},
             {R"({"books":null})", true}, {R"({"folder":"a","folder":"b"})", true},
             {R"({"books":{"a":{"modified":-1}}})", true}, {R"({"books":{"a":{"modified":1.5}}})", true},
             {R"({"books":{"a":{"modified":1e3}}})", true}, {R"({"books":{"a":{"modified":"123"}}})", true},
             {R"({"books":{"a":{"modified":012}}})", true}, {R"({"books":{"a":{"file":null}}})", true},
             {R"({"books":{"a":5}})", true}, {R"({} {})", true},
             {R"({"books":{"a":{"modified":340282366920938463463374607431768211456}}})", true},
             {R"({"folder":null,"other":[1]})", false}, {" {} ", false}}) {
        SCOPED_TRACE(c.text);
        write_file_atomic(dir / "backup.json", c.text);
        StateRead read = read_backup_state_checked(dir.path());
        // The last two cases also read as State{}, so the damage flag is all that tells a valid
        // empty file from a broken one.
        EXPECT_EQ(read.damage.has_value(), c.damaged);
        EXPECT_EQ(read.state, State{});
    }

    // Inside "books" a repeated id is allowed and the last one wins: "y" ends with b.zip, not
    // a.zip. Its time is 2^128 - 1, the largest accepted, and the empty object for "x" gives a
    // default entry.
    write_file_atomic(dir / "backup.json",
        R"({"folder":"/b","books":{"x":{},"y":{"file":"a.zip","modified":1},"y":{"file":"b.zip","extra":1,)"
        R"("modified":340282366920938463463374607431768211455}}})");
    State state = read_backup_state_checked(dir.path()).state;
    EXPECT_EQ(state.folder, "/b");
    EXPECT_EQ(state.books.entries.at("x"), BackupEntry{});
    EXPECT_EQ(state.books.entries.at("y").file, "b.zip");
    std::string text = backup_state_text(state);
    // The number must come back digit for digit, which a double or a 64-bit integer could not do.
    // The newline in the searched text also pins it as the last field of its entry, with no comma
    // after it.
    EXPECT_NE(text.find("\"modified\": 340282366920938463463374607431768211455\n"), std::string::npos) << text;
    // Unknown fields are tolerated on reading but not carried over, so the next write drops them.
    EXPECT_EQ(text.find("extra"), std::string::npos);
    // Empty values are written as null instead of being left out, and the text ends without a
    // newline.
    EXPECT_EQ(backup_state_text(State{}),
        "{\n  \"folder\": null,\n  \"folderName\": null,\n  \"books\": {},\n  \"lastRun\": null,\n  \"lastError\": "
        "null\n}");
}

TEST(BackupPass, ArchivesChangedBooksOnlyAndKeepsNamesCurrent)
{
    BackupLibrary library;
    model::Project forest = library.add_book("Forest Friends");
    model::Project other = library.add_book("Other");
    EXPECT_EQ(
        run_book_backup(library.projects(), library.app_data(), false, later_clock()).backed_up, 0u); // no folder yet
    // A pass without a chosen folder returns normally and must not create a state file as a side
    // effect.
    EXPECT_FALSE(fs::exists(library.app_data() / "backup.json"));

    library.choose_folder();
    BackupRun first = run_book_backup(library.projects(), library.app_data(), false, later_clock());
    EXPECT_EQ(first.backed_up, 2u);
    EXPECT_TRUE(first.failures.empty());
    // An archive is named by the title in lower case with dashes, two underscores and the book's
    // id. The id keeps books with equal titles apart and ties the file to its book after a rename.
    std::string forest_zip = "forest-friends__" + forest.id + ".zip";
    EXPECT_EQ(folder_names(library.folder()), (std::vector<std::string>{forest_zip, "other__" + other.id + ".zip"}));
    // The staging folder itself stays after a pass; what the pass put in it must be gone.
    EXPECT_TRUE(fs::is_empty(library.app_data() / "backup-staging"));
    // The whole text is kept for the comparison below, so even a new last-run time written by an
    // idle pass would fail the test.
    std::string recorded = read_file_text(library.app_data() / "backup.json");

    // Nothing changed: an unforced pass archives nothing and writes nothing.
    EXPECT_EQ(run_book_backup(library.projects(), library.app_data(), false, later_clock()).backed_up, 0u);
    EXPECT_EQ(read_file_text(library.app_data() / "backup.json"), recorded);

    // A rename inside the quiet period waits for an unforced pass; then the
    // new archive replaces the old one.
    forest.name = "Sea Friends";
    store::persist_project(library.projects(), forest);
    EXPECT_EQ(run_book_backup(library.projects(), library.app_data(), false, system_clock()).backed_up, 0u);
    // The snapshot counts a changed book as pending even while the quiet period holds it back from
    // the pass.
    EXPECT_EQ(backup_status_snapshot(library.projects(), library.app_data()).pending, 1u);
    EXPECT_EQ(run_book_backup(library.projects(), library.app_data(), false, later_clock()).backed_up, 1u);
    EXPECT_EQ(folder_names(library.folder()),
        (std::vector<std::string>{"other__" + other.id + ".zip", "sea-friends__" + forest.id + ".zip"}));

    // A book that disappeared loses its entry; its archive stays and can be restored.
    fs::remove_all(platform::project_dir(library.projects(), other.id));
    // The forced pass has no changed book to archive here, yet it still drops entries whose book
    // folder is gone.
    run_book_backup(library.projects(), library.app_data(), true, later_clock());
    EXPECT_FALSE(library.state().books.entries.contains(other.id));
    BackupStatus status = backup_status_snapshot(library.projects(), library.app_data());
    EXPECT_EQ(status.books, 1u);
    EXPECT_EQ(status.pending, 0u);
    // Forest's archive lies in the same folder but is not offered, because a book with its id is
    // still in the library.
    ASSERT_EQ(status.restorable.size(), 1u);
    EXPECT_EQ(status.restorable[0].title, "Other");
    EXPECT_TRUE(status.last_run.has_value());
    EXPECT_FALSE(status.last_error.has_value());
}

// The book document inside an archive of the backup folder.
std::string archived_document(const fs::path& archive)
{
    bookzip::ZipReader reader(archive);
    std::int64_t index = reader.find("project.json");
    // A negative index means the archive has no such entry. The empty result then fails the
    // caller's search for the title.
    if (index < 0)
        return {};
    bookzip::ZipReader::Stream stream = reader.open(std::uint64_t(index));
    return bookzip::read_entry_bytes(stream, 1 << 20);
}

TEST(BackupPass, TheClosingPassTakesTheLastChangesAsTheyStand)
{
    BackupLibrary library;
    model::Project forest = library.add_book("Forest Friends");
    model::Project other = library.add_book("Other");
    library.choose_folder();
    run_book_backup(library.projects(), library.app_data(), true, later_clock());
    std::string recorded = read_file_text(library.app_data() / "backup.json");

    // Nothing changed: nothing archived, and the last run stays as it was.
    EXPECT_EQ(run_closing_backup(library.projects(), library.app_data()).backed_up, 0u);
    EXPECT_EQ(read_file_text(library.app_data() / "backup.json"), recorded);

    // A rename saved a moment before closing: the periodic pass waits for
    // its quiet period, the closing pass archives it now.
    forest.name = "Sea Friends";
    store::persist_project(library.projects(), forest);
    EXPECT_EQ(run_book_backup(library.projects(), library.app_data(), false, system_clock()).backed_up, 0u);
    EXPECT_EQ(run_closing_backup(library.projects(), library.app_data()).backed_up, 1u);
    EXPECT_EQ(folder_names(library.folder()),
        (std::vector<std::string>{"other__" + other.id + ".zip", "sea-friends__" + forest.id + ".zip"}));
    // The new file name alone would not prove that the archived document was the renamed one, so
    // the title is looked for inside it.
    EXPECT_NE(archived_document(library.folder() / ("sea-friends__" + forest.id + ".zip")).find("\"Sea Friends\""),
        std::string::npos);
    EXPECT_EQ(backup_status_snapshot(library.projects(), library.app_data()).pending, 0u);

    // Bounded: a pass that holds the lock past the wait does not hold up the exit.
    forest.name = "Sky Friends";
    store::persist_project(library.projects(), forest);
    {
        // The lock stays held for this whole block, so the closing pass cannot finish and
        // backup_before_exit can return only by giving up its 200ms wait.
        std::lock_guard held(book_backup_lock());
        auto started = std::chrono::steady_clock::now();
        testing::internal::CaptureStderr();
        backup_before_exit(library.projects(), library.app_data(), 200ms);
        std::string said = testing::internal::GetCapturedStderr();
        // The limit is far looser than the 200ms wait, so a slow machine does not fail the test
        // while an endless wait still would.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
        EXPECT_NE(said.find("the backup at close did not finish"), std::string::npos) << said;
    }
    // Until then the book shows as waiting; once the lock is free, the pass archives it.
    EXPECT_EQ(backup_status_snapshot(library.projects(), library.app_data()).pending, 1u);
    // The pass that was given up on keeps waiting for the lock and takes it at a moment the test
    // does not control. Hence the polling, with a deadline so that a lost pass fails the checks
    // below and does not hang the run.
    auto deadline = std::chrono::steady_clock::now() + 60s;
    while (backup_status_snapshot(library.projects(), library.app_data()).pending != 0 &&
        std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    // Pending can be seen as 0 before the pass has let go of the lock. Taking it here waits for
    // that, so the archive is read and the library removed after the pass has ended.
    std::lock_guard after(book_backup_lock());
    EXPECT_EQ(backup_status_snapshot(library.projects(), library.app_data()).pending, 0u);
    EXPECT_NE(archived_document(library.folder() / ("sky-friends__" + forest.id + ".zip")).find("\"Sky Friends\""),
        std::string::npos);
}

TEST(BackupPass, StagingNeverTouchesAnotherWritersFile)
{
    BackupLibrary library;
    model::Project book = library.add_book("Shared");
    library.choose_folder();
    // What the library export has staged for the same book at this moment.
    fs::path theirs = library.app_data() / "backup-staging" / ("shared__" + book.id + ".zip");
    ArchiveLibrary::put(theirs, "being written by the library export");
    EXPECT_EQ(run_book_backup(library.projects(), library.app_data(), true, later_clock()).backed_up, 1u);
    EXPECT_EQ(read_file_text(theirs), "being written by the library export");
    // The pass succeeded although the obvious staging name was taken, so it staged under another
    // name. Only the other writer's file may remain: the pass has to remove its own.
    EXPECT_EQ(
        folder_names(library.app_data() / "backup-staging"), std::vector<std::string>{theirs.filename().string()});
}

TEST(BackupPass, FailuresAreRecordedPerBook)
{
    BackupLibrary library;
    model::Project good = library.add_book("Good");
    model::Project bad = library.add_book("Bad");
    // The document still refers to this picture, so archiving this book fails while the other can
    // succeed.
    fs::remove(platform::project_dir(library.projects(), bad.id) / "art" / "page-1.png");
    library.choose_folder();
    BackupRun run = run_book_backup(library.projects(), library.app_data(), false, later_clock());
    EXPECT_EQ(run.backed_up, 1u);
    const std::string away = "A picture of page \"\" is missing from the book's folder. Put it back, then try again.";
    EXPECT_EQ(run.failures, (std::vector<BookFailure>{{"Bad", away}}));
    // The pass returns its failures and also records them, with the book's title in front, so the
    // status can show them later.
    EXPECT_EQ(library.state().last_error, "Bad: " + away);

    fs::remove(platform::project_dir(library.projects(), good.id) / "art" / "page-1.png");
    good.name = "Good Again";
    // Good was archived by the first pass. Saving it again makes it a changed book, so the next
    // pass tries it and both books fail.
    store::persist_project(library.projects(), good);
    // The listing's order (newest first, then by id) decides which book is named; the others are counted.
    std::string said = error_of([&] { backup_now_blocking(library.projects(), library.app_data()); });
    // backup_now_blocking throws where run_book_backup returns its failures. The message gives one
    // book with its reason and counts the rest: two failures read as one name "and 1 more".
    EXPECT_TRUE(said == "Backing up failed \u2014 Bad: " + away + " (and 1 more book(s))" ||
        said == "Backing up failed \u2014 Good Again: " + away + " (and 1 more book(s))")
        << said;

    // One book alone is named with its reason, the sentence the interface reads back.
    BackupLibrary alone;
    model::Project zoo = alone.add_book("Zoo one");
    fs::remove(platform::project_dir(alone.projects(), zoo.id) / "art" / "page-1.png");
    alone.choose_folder();
    EXPECT_EQ(error_of([&] { backup_now_blocking(alone.projects(), alone.app_data()); }),
        "Backing up failed \u2014 Zoo one: " + away);
}

TEST(BackupPass, AVanishedFolderIsReportedAndNotRecreated)
{
    BackupLibrary library;
    library.add_book("Book");
    library.choose_folder();
    fs::remove_all(library.folder());
    // A missing folder fails the whole pass with an exception, not book by book. The same sentence
    // must reach the caller, the recorded state and the status.
    std::string expected = "backup folder not found: " + library.folder().string();
    EXPECT_EQ(
        error_of([&] { run_book_backup(library.projects(), library.app_data(), false, later_clock()); }), expected);
    EXPECT_FALSE(fs::exists(library.folder()));
    EXPECT_EQ(library.state().last_error, expected);
    BackupStatus status = backup_status_snapshot(library.projects(), library.app_data());
    EXPECT_EQ(status.problem, expected);
    // Asking for the status must not create the folder either, since that would hide the problem
    // it has just reported.
    EXPECT_FALSE(fs::exists(library.folder()));

    // Choosing it again creates it.
    set_backup_folder(library.projects(), library.app_data(), library.folder().string(), std::string("  "));
    EXPECT_TRUE(fs::is_directory(library.folder()));
    std::lock_guard wait_for_pass(book_backup_lock());
    // The name given was only spaces, so the folder's path is stored in its place.
    EXPECT_EQ(library.state().folder_name, library.folder().string());
}

TEST(BackupPass, ADamagedStateIsKeptAsideAndReported)
{
    BackupLibrary library;
    library.add_book("Book");
    fs::create_directories(library.app_data());
    // This is well-formed JSON with a number where the folder's text belongs, so it tests the
    // check of types and not the parser.
    write_file_atomic(library.app_data() / "backup.json", "{\"folder\": 5}");
    EXPECT_NE(backup_status_snapshot(library.projects(), library.app_data()).problem.value_or("").find("is damaged"),
        std::string::npos);
    testing::internal::CaptureStderr();
    run_book_backup(library.projects(), library.app_data(), true, later_clock());
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("backup.json is damaged"), std::string::npos) << said;
    EXPECT_EQ(read_file_text(library.app_data() / "backup.json.damaged"), "{\"folder\": 5}");
    // With the damaged file moved aside no folder is chosen, so the pass has nothing to archive
    // and writes no new state.
    EXPECT_FALSE(fs::exists(library.app_data() / "backup.json"));
    BackupStatus status = backup_status_snapshot(library.projects(), library.app_data());
    // backup.json no longer exists at this point, yet the status still tells the user about the
    // damage and where the file went.
    EXPECT_NE(status.problem.value_or("").find("kept as"), std::string::npos);
}

TEST(BackupStatus, TitlesAndRestorableNames)
{
    struct Case {
        std::string name;
        std::string title;
    };
    // The title is what stands before the last "__", with dashes turned into spaces and words
    // capitalised: "a__b__c.zip" splits into "a__b" and the id "c", giving "A__b". A double dash
    // makes one space, capitals work beyond ASCII, and an empty title becomes "Book".
    for (const Case& c : std::initializer_list<Case>{{"forest-friends__a1b2.zip", "Forest Friends"},
             {"__a1b2.zip", "Book"}, {"a__b__c.zip", "A__b"}, {"élan--vital__x.zip", "Élan Vital"}, {".zip", "Book"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(title_from_backup_name(c.name), c.title);
    }
    // These names fail for another extension, no "__", an empty id, a space in the id, and
    // capitals.
    for (std::string_view name :
        {"notes.txt", "forest-friends.zip", "forest-friends__.zip", "forest-friends__a b.zip", "FOREST__A1B2.ZIP"})
        EXPECT_FALSE(is_restorable_name(name)) << name;
    EXPECT_TRUE(is_restorable_name("a__b__c.zip"));
}

TEST(BackupStatus, BooksNamedInAnotherScriptKeepFilesApartAndAreListedByTheirNames)
{
    BackupLibrary library;
    std::vector<std::string> names{"حديقة الحيوان", "البحر", "الغابة"};
    std::vector<std::string> ids;
    for (const std::string& name : names)
        ids.push_back(library.add_book(name).id);
    library.choose_folder();
    EXPECT_EQ(run_book_backup(library.projects(), library.app_data(), true, later_clock()).backed_up, 3u);
    std::vector<std::string> files = folder_names(library.folder());
    std::vector<std::string> expected;
    // None of these titles leaves a letter for the file name, so each falls back to "untitled" and
    // the id alone keeps the three archives apart.
    for (const std::string& id : ids)
        expected.push_back("untitled__" + id + ".zip");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files, expected);

    // Archives are offered for restoring only once their books are gone. Their file names would
    // all give "Untitled", so the titles expected below can come only from the documents inside.
    for (const std::string& id : ids)
        store::delete_book(library.projects(), id);
    // An archive that holds no readable book keeps the title of its file's name.
    ArchiveLibrary::put(library.folder() / "sea-friends__x1.zip", "not a ZIP");
    std::vector<std::string> titles;
    for (const RestorableBackup& item : backup_status_snapshot(library.projects(), library.app_data()).restorable)
        titles.push_back(item.title);
    std::sort(titles.begin(), titles.end());
    std::vector<std::string> shown = names;
    shown.push_back("Sea Friends");
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(titles, shown);
}

TEST(Restore, BringsBooksBackUnderTheirIdsAndRefusesOtherNames)
{
    BackupLibrary library;
    // The folder is checked before the list of names, so even an empty request is refused without
    // one.
    EXPECT_EQ(error_of([&] { restore_from_backup_folder(library.projects(), library.app_data(), {}); }),
        "choose the backup folder first");
    model::Project book = library.add_book("Garden Party");
    library.choose_folder();
    run_book_backup(library.projects(), library.app_data(), true, later_clock());
    store::delete_book(library.projects(), book.id);
    std::string archive = "garden-party__" + book.id + ".zip";
    // The file really exists, so the refusal below comes from the check of the name and not from a
    // missing file.
    ArchiveLibrary::put(library.outside() / "secret__x.zip", "outside the folder");

    RestoreResult result = restore_from_backup_folder(
        library.projects(), library.app_data(), {archive, "../secret__x.zip", "gone__k3x.zip", "notes.txt"});
    ASSERT_EQ(result.restored.size(), 1u);
    EXPECT_EQ(result.restored[0].id, book.id);
    // One bad name does not stop the others, and failures keep the order of the request.
    // "gone__k3x.zip" is a valid name and so gets as far as the copy, while the other two are
    // turned away by name.
    ASSERT_EQ(result.failures.size(), 3u);
    EXPECT_EQ(result.failures[0], "../secret: not a backup archive name: ../secret__x.zip");
    EXPECT_TRUE(result.failures[1].starts_with("Gone: cannot copy ")) << result.failures[1];
    EXPECT_EQ(result.failures[2], "Notes.txt: not a backup archive name: notes.txt");
    BackupStatus status = backup_status_snapshot(library.projects(), library.app_data());
    // The restored book counts as backed up already, so the next pass need not archive it again.
    EXPECT_EQ(status.pending, 0u);
    EXPECT_TRUE(status.restorable.empty());
    EXPECT_TRUE(fs::is_empty(library.app_data() / "backup-restore"));

    // The same archive again: the id is taken, so a second copy gets a new one.
    result = restore_from_backup_folder(library.projects(), library.app_data(), {archive});
    ASSERT_EQ(result.restored.size(), 1u);
    EXPECT_NE(result.restored[0].id, book.id);
}

TEST(BackupLock, FolderChangesAndRestoresWaitForARunningPass)
{
    BackupLibrary library;
    library.add_book("Book");
    library.choose_folder();
    std::unique_lock pass(book_backup_lock());
    // launch::async forces a real thread. A deferred call would not start until get(), and
    // wait_for would then report deferred, not timeout.
    auto chosen = std::async(std::launch::async,
        [&] { set_backup_folder(library.projects(), library.app_data(), (library.outside() / "other").string(), {}); });
    auto restored =
        std::async(std::launch::async, [&] { restore_from_backup_folder(library.projects(), library.app_data(), {}); });
    EXPECT_EQ(chosen.wait_for(300ms), std::future_status::timeout);
    // A short wait is enough here, as this call has already had the 300ms spent on the line above.
    EXPECT_EQ(restored.wait_for(10ms), std::future_status::timeout);
    // The folder change must wait before it writes anything; otherwise the running pass could
    // overwrite the new choice with its own state.
    EXPECT_EQ(library.state().folder, library.folder().string());
    // The lock has to be released before the get() calls, which would otherwise wait forever on
    // threads that wait for this one.
    pass.unlock();
    chosen.get();
    restored.get();
    std::lock_guard wait_for_pass(book_backup_lock());
    EXPECT_EQ(library.state().folder, (library.outside() / "other").string());
}

TEST(ForgetBookBackup, RemovesTheEntryAndTheArchive)
{
    BackupLibrary library;
    model::Project book = library.add_book("Gone Soon");
    library.choose_folder();
    run_book_backup(library.projects(), library.app_data(), true, later_clock());
    // An id without an entry is ignored and leaves the other entries alone.
    forget_book_backup(library.app_data(), "not-there");
    EXPECT_EQ(library.state().books.entries.size(), 1u);
    forget_book_backup(library.app_data(), book.id);
    EXPECT_TRUE(library.state().books.entries.empty());
    // Forgetting a book deletes its archive as well, unlike a pass that finds a book's folder
    // gone, which drops the entry and leaves the archive to restore from.
    EXPECT_TRUE(fs::is_empty(library.folder()));
}

} // namespace
} // namespace folvyn::backup
