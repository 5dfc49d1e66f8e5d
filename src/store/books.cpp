#include "store/books.hpp"

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/ids.hpp"
#include "base/path_type.hpp"
#include "base/unicode.hpp"
#include "base/sqlite.hpp"
#include "model/lettering.hpp"
#include "model/project_value_reader.hpp"
#include "model/value_writer.hpp"
#include "model/writers.hpp"
#include "platform/book_paths.hpp"
#include "platform/timestamps.hpp"
#include "store/art_names.hpp"
#include "store/author_rules.hpp"
#include "store/catalog.hpp"
#include "store/folders.hpp"
#include "store/json_value.hpp"
#include "store/made_pages.hpp"
#include "store/page_order.hpp"
#include "store/page_pictures.hpp"

#include <algorithm>
#include <unordered_set>
#include <iostream>

namespace folvyn::store {

namespace fs = std::filesystem;

namespace {

// Imports a book folder that the catalog does not know yet, once: the row is
// read again under the write lock in case another connection was quicker.
void import_unknown_book(sqlite::Database& db, const fs::path& folder, std::string_view id)
{
    std::string text;
    try {
        text = read_project_json(folder / "project.json");
    } catch (...) {
        rethrow_with_context("project " + std::string(id) + " not found");
    }
    Json document = parse_json_value(text);
    check_imported_book_name(document);
    sqlite::Transaction transaction(db);
    if (!fetch_book_row(db, id)) {
        std::optional<std::string> author_id =
            find_or_create_author(db, legacy_author_name(document), NameRule::lenient);
        upsert_book_row(db, id, author_id, std::move(document));
    }
    transaction.commit();
}

std::optional<std::string> settle_author(sqlite::Database& db, const std::optional<AuthorChoice>& choice)
{
    if (!choice)
        return std::nullopt;
    if (const auto* existing = std::get_if<ExistingAuthor>(&*choice)) {
        if (!author_id_exists(db, existing->id))
            throw Error(
                "Unknown author ID '" + existing->id + "'. Select an existing author or provide a new author name.");
        return existing->id;
    }
    if (const auto* named = std::get_if<NamedAuthor>(&*choice))
        return find_or_create_author(db, named->name, NameRule::strict);
    return find_or_create_author(db, std::get<LegacyAuthor>(*choice).name, NameRule::lenient);
}

// What every save checks of the pages, whoever changed them: how many, and
// their names.
void check_pages(const model::Project& project)
{
    if (project.pages.size() > max_book_pages)
        throw Error("A book holds at most " + std::to_string(max_book_pages) + " pages; this one has " +
            std::to_string(project.pages.size()));
    model::each_page_record(project, [](const model::Page& page) { check_page_name(page.name); });
}

bool page_name_fits(std::string_view name)
{
    return !has_control_characters(name) && !has_direction_controls(name) &&
        code_point_count(to_valid_utf8(name)) <= max_page_name_chars;
}

// A page name that breaks the rule, as it is shown and saved from now on:
// its direction controls left out and, where it has control characters or
// is too long, each control character a space and the whole cut to the
// limit with "…". A name whose only fault is a direction control keeps
// every other character as it was.
std::string page_name_cut(std::string_view stored)
{
    const std::string valid = to_valid_utf8(stored);
    std::string kept;
    bool spaced = false;
    for (std::size_t pos = 0; pos < valid.size();) {
        const std::size_t start = pos;
        const char32_t c = next_code_point(valid, pos);
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
            kept += ' ';
            spaced = true;
        } else if (!is_direction_control(c)) {
            kept.append(valid, start, pos - start);
        }
    }
    if (!spaced && code_point_count(kept) <= max_page_name_chars)
        return kept;
    return clip_text(kept, max_page_name_chars);
}

// The mirror's text, refused when the program could not read it back.
std::string checked_mirror_text(const Json& stored)
{
    std::string text = json_pretty(stored);
    if (text.size() > max_project_json_bytes)
        throw Error("This book is too large to save: its document would be over 8 MiB");
    return text;
}

void fix_blank_replacement(model::Page& page)
{
    page.id = "blank-replacement";
    page.kind = model::PageKind::artwork;
    page.ink_darkness_skip = true;
    page.mono_skip = true;
    page.border_enabled = false;
}

// The id a page gets whose id an earlier page of the list has: derived from
// the book, the id and the count, so that every read of the stored book
// gives the same, and copies read apart still name the page alike.
std::string repeated_page_id(std::string_view book_id, std::string_view page_id, std::size_t count)
{
    const Sha256 hash = sha256(std::string(book_id) + '\n' + std::string(page_id) + '\n' + std::to_string(count));
    return uuid_v4_text(std::span(hash).first<16>());
}

// Two pages with one id, listed or in the trash, could not be saved,
// exported or restored as two: the first keeps the id, listed pages before
// the trash's. A listed page whose id the archives refuse (an older version
// let a window save keep one) gets one of its own the same way, or its book
// could never be saved, undone or backed up again.
void give_repeated_pages_own_ids(model::Project& project)
{
    std::unordered_set<std::string> ids;
    std::size_t count = 0;
    const auto own_id = [&](model::Page& page) {
        if (page.id.empty() || (is_archive_file_name(page.id) && ids.insert(page.id).second))
            return;
        std::string fresh;
        do
            fresh = repeated_page_id(project.id, page.id, ++count);
        while (!ids.insert(fresh).second);
        page.id = std::move(fresh);
    };
    for (model::Page& page : project.pages)
        own_id(page);
    for (model::TrashedPage& entry : project.trash)
        own_id(entry.page);
}

} // namespace

void repair_loaded_book(model::Project& project, std::string_view id)
{
    project.id = std::string(id);
    drop_unplain_picture_names(project);
    give_repeated_pages_own_ids(project);
    model::each_page_record(project, [](model::Page& page) { page.name = kept_page_name(page.name); });
    model::keep_book_texts(project);
    for (model::Page& page : project.pages) {
        if (page.verified && page.status == model::PageStatus::unreviewed)
            page.status = model::PageStatus::done;
        page.verified = false;
    }
    model::CoverSpec& cover = project.cover;
    if (cover.texts.empty() && cover.include_title && cover.lettering.mode == model::LetteringMode::typeset)
        cover.texts = model::lettering_cover_texts(cover.lettering);
}

model::Project load_book(const fs::path& projects, std::string_view id)
{
    const fs::path folder = platform::project_dir(projects, id);
    sqlite::Database db = open_catalog(projects);
    std::optional<Json> row = fetch_book_row(db, id);
    if (!row) {
        import_unknown_book(db, folder, id);
        row = fetch_book_row(db, id);
        if (!row)
            throw Error("Book missing from catalog");
    }
    model::Project project = model::deserialize_project(std::move(*row));
    repair_loaded_book(project, id);
    if (!art_record_started(db, id)) {
        sqlite::Transaction transaction(db);
        start_art_record(db, id, folder / "art", project);
        transaction.commit();
    }
    return project;
}

void check_book_exists(const fs::path& projects, std::string_view id)
{
    const fs::path folder = platform::project_dir(projects, id);
    sqlite::Database db = open_catalog(projects);
    auto query = db.prepare("SELECT EXISTS(SELECT 1 FROM books WHERE id=?1)");
    query.bind(1, id);
    if (!query.step() || query.integer(0) == 0)
        import_unknown_book(db, folder, id);
}

namespace {

thread_local const SaveWatch* watching = nullptr;

} // namespace

SaveWatch::SaveWatch(Sink sink)
    : m_sink(std::move(sink))
    , m_outer(watching)
{
    watching = this;
}

SaveWatch::~SaveWatch() { watching = m_outer; }

const SaveWatch* SaveWatch::current() { return watching; }

void save_book(const fs::path& projects, model::Project& project, const std::optional<AuthorChoice>& choice)
{
    const fs::path folder = platform::project_dir(projects, project.id);
    check_pages(project);
    sqlite::Database db = open_catalog(projects);
    std::string mirror;
    const SaveWatch* watch = SaveWatch::current();
    std::optional<Json> before;
    {
        sqlite::Transaction transaction(db);
        if (watch)
            before = fetch_book_row(db, project.id);
        project.author_id = settle_author(db, choice);
        project.author = project.author_id ? author_display_name(db, *project.author_id).value_or("") : "";
        normalize_document_pages(project);
        fix_blank_replacement(project.pdf.blank_replacement.page);
        // A new book's folder comes with its "art" folder, so that its record
        // of the pictures it gave out starts at this save (a missing folder
        // is taken for one that is away, and starts none): a picture written
        // for a page before a save names it is given back to the page.
        create_folder(path_type(folder, Links::own) == PathType::missing ? folder / "art" : folder);
        project.updated_at = platform::now_timestamp();
        draw_made_pages(project, folder);
        Json stored = model::project_to_value(project);
        mirror = checked_mirror_text(stored);
        upsert_book_row(db, project.id, project.author_id, std::move(stored));
        record_art_names(db, project, folder / "art");
        transaction.commit();
    }
    try {
        write_file_atomic(folder / "project.json", mirror);
    } catch (const std::exception& error) {
        // The row is the record; the mirror is caught up by the next save.
        std::cerr << "Book saved; portable JSON mirror pending: " << error_chain_text(error) << std::endl;
    }
    if (watch && before)
        watch->report(*before, project);
}

void check_page_ids(const std::vector<model::Page>& pages)
{
    std::unordered_set<std::string_view> seen;
    for (const model::Page& page : pages) {
        if (page.id.empty() || !seen.insert(page.id).second)
            throw Error("Duplicate or empty page id");
    }
}

void check_book_name(std::string_view name, NameRule rule)
{
    if (code_point_count(to_valid_utf8(name)) > max_book_name_chars)
        throw Error("Book name must be " + std::to_string(max_book_name_chars) + " characters or fewer");
    if (rule == NameRule::lenient)
        return;
    if (has_control_characters(name))
        throw Error("Book name cannot contain control characters");
    if (has_direction_controls(name))
        throw Error(std::string(book_name_direction_refusal));
}

void check_page_name(std::string_view name)
{
    if (code_point_count(to_valid_utf8(name)) > max_page_name_chars)
        throw Error("Page name must be " + std::to_string(max_page_name_chars) + " characters or fewer");
    if (has_control_characters(name))
        throw Error("Page name cannot contain control characters");
    if (has_direction_controls(name))
        throw Error(std::string(page_name_direction_refusal));
}

std::string kept_page_name(std::string_view name)
{
    return page_name_fits(name) ? std::string(name) : page_name_cut(name);
}

void check_book_document(const model::Project& project)
{
    check_book_name(project.name);
    if (has_control_characters(project.subtitle))
        throw Error("Subtitle cannot contain control characters");
    if (has_direction_controls(project.subtitle))
        throw Error(std::string(subtitle_direction_refusal));
    const model::CoverSpec& cover = project.cover;
    const bool cover_text_with_control = has_direction_controls(cover.title) || has_direction_controls(cover.author) ||
        std::any_of(cover.texts.begin(), cover.texts.end(),
            [](const model::CoverText& layer) { return has_direction_controls(layer.text); });
    if (cover_text_with_control)
        throw Error(std::string(cover_text_direction_refusal));
    check_pages(project);
}

bool sync_project_mirror(const fs::path& projects, std::string_view id)
{
    const fs::path folder = platform::project_dir(projects, id);
    if (path_type(folder) != PathType::folder)
        return false; // a book being deleted is not brought back
    std::optional<Json> row;
    {
        sqlite::Database db = open_catalog(projects);
        row = fetch_book_row(db, id);
    }
    if (!row)
        return false;
    const std::string expected = json_pretty(*row);
    const fs::path file = folder / "project.json";
    try {
        if (read_project_json(file) == expected)
            return false;
    } catch (const std::exception&) {
        // Missing, unreadable or not a file: written afresh below.
    }
    if (path_type(file, Links::own) == PathType::folder)
        return false; // never replaces a folder
    write_file_atomic(file, expected);
    return true;
}

void persist_project(const fs::path& projects, model::Project& project)
{
    std::optional<AuthorChoice> choice;
    if (project.author_id)
        choice = ExistingAuthor{*project.author_id};
    save_book(projects, project, choice);
}

void write_project_mirror(const fs::path& projects, std::string_view id, const Json& document)
{
    const fs::path folder = platform::project_dir(projects, id);
    create_folder(folder);
    write_file_atomic(folder / "project.json", json_pretty(document));
}

std::string project_pretty_text(const model::Project& project)
{
    std::string out;
    model::write_project_pretty(out, project);
    return out;
}

} // namespace folvyn::store
