#include "research/store.hpp"

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/ids.hpp"
#include "base/unicode.hpp"
#include "json/record_text_reader.hpp"
#include "json/record_text_writer.hpp"
#include "platform/slug.hpp"
#include "research/fields.hpp"

#include <algorithm>
#include <charconv>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <system_error>

namespace folvyn::research {

namespace {

// A record's list row as kept beside the records, with the size and
// modification time (in the file clock's ticks) of the file it was read from.
struct KeptRow {
    std::string file;
    std::uint64_t size = 0;
    std::int64_t modified = 0;
    ResearchItem row;
};

} // namespace

} // namespace folvyn::research

namespace folvyn {

template <>
struct RecordInfo<research::KeptRow> {
    using R = research::KeptRow;
    static constexpr std::string_view name = "KeptRow";
    static constexpr auto fields = std::tuple{
        field("file", &R::file), field("size", &R::size), field("modified", &R::modified), field("row", &R::row)};
};

} // namespace folvyn

namespace folvyn::research {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t max_id_length = 96;
constexpr std::size_t max_asin_length = 14;

bool is_ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// A slug this long may have been cut, so it no longer tells queries apart.
constexpr std::size_t longest_whole_slug = 59;
// Hex digits of the query's hash that tell apart queries of one slug.
constexpr std::size_t query_mark_digits = 8;

// Whether the slug stands for the whole query: the query is ASCII, has a
// letter or digit, and its slug was not cut. Queries that share such a slug
// differ only in case, spacing or punctuation.
bool slug_names_query(std::string_view query, std::string_view slug)
{
    const bool ascii = std::ranges::none_of(query, [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    return ascii && std::ranges::any_of(query, is_ascii_alnum) && slug.size() <= longest_whole_slug;
}

std::string query_mark(std::string_view query)
{
    const Sha256 digest = sha256(query);
    return hex_lower(std::span(digest)).substr(0, query_mark_digits);
}

std::string megabytes_text(std::uintmax_t bytes)
{
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer,
        static_cast<double>(bytes) / (1024.0 * 1024.0), std::chars_format::fixed, 1);
    return std::string(buffer, error == std::errc() ? end : buffer) + " MB";
}

// The list rows of the folder's files as last read, by path, with the size
// and modification time they were read at: a listing reads again only the
// files that changed, and a save puts in its own row without reading any.
// A listing also keeps them beside the records, in the folder's
// list_rows_name file, so that the first listing after a start reads that
// small file instead of every record.
struct KnownRow {
    std::uintmax_t size = 0;
    fs::file_time_type modified;
    ResearchItem row;
};

std::mutex known_rows_mutex;
std::map<fs::path, KnownRow> known_rows;
// The folders whose list_rows_name file has been taken into known_rows, with
// the text that file holds now.
std::map<fs::path, std::string> list_rows_texts;

// Takes in a folder's kept rows once a process. A file that does not read
// is no error: the rows are then read from the records, and the listing
// writes the file again. Called with known_rows_mutex held.
void take_in_kept_rows(const fs::path& folder)
{
    if (list_rows_texts.contains(folder))
        return;
    std::string text;
    try {
        text = read_file_text(folder / list_rows_name, max_record_bytes);
        for (KeptRow& kept : from_json_text<std::vector<KeptRow>>(text)) {
            if (!is_plain_file_name(kept.file))
                continue;
            // A row this process read or saved is newer than the file's.
            known_rows.try_emplace(folder / kept.file,
                KnownRow{kept.size, fs::file_time_type(fs::file_time_type::duration(kept.modified)), std::move(kept.row)});
        }
    } catch (const Error&) {
        text.clear();
    }
    list_rows_texts.emplace(folder, std::move(text));
}

std::optional<ResearchItem> known_row(const fs::path& path, std::uintmax_t size, fs::file_time_type modified)
{
    const std::scoped_lock lock(known_rows_mutex);
    take_in_kept_rows(path.parent_path());
    const auto found = known_rows.find(path);
    if (found == known_rows.end() || found->second.size != size || found->second.modified != modified)
        return std::nullopt;
    return found->second.row;
}

void remember_row(const fs::path& path, std::uintmax_t size, fs::file_time_type modified, ResearchItem row)
{
    const std::scoped_lock lock(known_rows_mutex);
    known_rows.insert_or_assign(path, KnownRow{size, modified, std::move(row)});
}

void forget_row(const fs::path& path)
{
    const std::scoped_lock lock(known_rows_mutex);
    known_rows.erase(path);
}

// Writes a listing's rows beside the records when they differ from what the
// file holds. A file that cannot be written only costs the next start a
// reading of the records.
void keep_rows(const fs::path& folder, std::vector<KeptRow> rows)
{
    std::ranges::sort(rows, {}, &KeptRow::file);
    const std::string text = to_json_compact(rows);
    {
        const std::scoped_lock lock(known_rows_mutex);
        if (list_rows_texts[folder] == text)
            return;
    }
    try {
        write_file_atomic(folder / list_rows_name, text);
    } catch (const Error&) {
        return;
    }
    const std::scoped_lock lock(known_rows_mutex);
    list_rows_texts[folder] = text;
}

bool is_research_id(std::string_view id)
{
    return !id.empty() && id.size() <= max_id_length
        && std::ranges::all_of(id, [](char c) { return is_ascii_alnum(c) || c == '-'; });
}

bool is_asin(std::string_view asin)
{
    return !asin.empty() && asin.size() <= max_asin_length && std::ranges::all_of(asin, is_ascii_alnum);
}

ResearchItem damaged_item(std::string id, const std::exception& error)
{
    ResearchItem item;
    item.kind = "damaged";
    item.label = id;
    item.qualifier = "Damaged file";
    item.detail = error_chain_text(error);
    item.id = std::move(id);
    return item;
}

// The list row of a record file of this size and time: the one kept for it,
// else read from the whole file (and kept). A file that does not read is a
// "damaged" row.
ResearchItem file_row(const fs::path& path, std::uintmax_t size, fs::file_time_type modified)
{
    if (std::optional<ResearchItem> row = known_row(path, size, modified))
        return std::move(*row);
    std::string id = path.stem().string();
    ResearchItem row;
    try {
        row = research_item(id, research_from_text(read_file_text(path, max_record_bytes)));
    } catch (const Error& error) {
        row = damaged_item(std::move(id), error);
    }
    remember_row(path, size, modified, row);
    return row;
}

} // namespace

fs::path research_folder(const fs::path& app_data) { return app_data / "research"; }

fs::path research_file_path(const fs::path& app_data, std::string_view id)
{
    if (!is_research_id(id))
        throw Error("invalid research id");
    return join_plain_name(research_folder(app_data), std::string(id) + ".json");
}

std::string search_record_id(const fs::path& app_data, const SearchReport& search)
{
    const std::string_view query = trim_white_space(search.query);
    const std::string slug = platform::slugify(query);
    const std::string words = "-" + std::string(scope_id_word(search.scope)) + "-" + std::string(sort_id_word(search.sort));
    const std::string marked = "s-" + slug + "-" + query_mark(query) + words;
    if (!slug_names_query(query, slug))
        return marked;
    // The mark makes an id of this query alone: a query that has one keeps it.
    const std::string plain = "s-" + slug + words;
    std::error_code ec;
    if (fs::exists(research_file_path(app_data, marked), ec))
        return marked;
    const fs::path path = research_file_path(app_data, plain);
    const fs::file_type type = fs::symlink_status(path, ec).type();
    if (type == fs::file_type::not_found)
        return plain;
    std::error_code size_ec;
    std::error_code time_ec;
    const std::uintmax_t size = fs::file_size(path, size_ec);
    const fs::file_time_type modified = fs::last_write_time(path, time_ec);
    if (type != fs::file_type::regular || size_ec || time_ec)
        return marked;
    // A record of other words under the plain id (another case or
    // punctuation, or a file that does not read) keeps it.
    const ResearchItem holder = file_row(path, size, modified);
    const bool same_query = holder.kind == JsonCodec<Research>::search_kind && trim_white_space(holder.label) == query;
    return same_query ? plain : marked;
}

std::string idea_run_record_id(const fs::path& app_data, std::string_view niche, std::string_view timestamp)
{
    std::string digits;
    std::ranges::copy_if(timestamp, std::back_inserter(digits), [](char c) { return c >= '0' && c <= '9'; });
    const std::string_view trimmed = trim_white_space(niche);
    const std::string first = "r-" + digits + "-" + (trimmed.empty() ? std::string("open") : platform::slugify(trimmed));
    std::string id = first;
    for (int number = 2; fs::exists(research_file_path(app_data, id)); ++number)
        id = first + "-" + std::to_string(number);
    return id;
}

void write_research_record(const fs::path& app_data, std::string_view id, const Research& record)
{
    const fs::path path = research_file_path(app_data, id);
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec)
        throw Error("cannot create " + path.parent_path().string() + ": " + system_error_text(ec));
    const std::string text = research_file_text(record);
    // What the reader would refuse is never written.
    if (text.size() > max_record_bytes)
        throw Error("cannot save this research: its record would take " + megabytes_text(text.size())
            + ", more than the " + megabytes_text(max_record_bytes) + " a saved record may hold");
    try {
        write_file_atomic(path, text);
    } catch (const Error& error) {
        // The writer names the file and the system's reason; both belong in
        // the one sentence the user sees.
        throw Error(error_chain_text(error));
    }
    std::error_code size_ec;
    std::error_code time_ec;
    const std::uintmax_t size = fs::file_size(path, size_ec);
    const fs::file_time_type modified = fs::last_write_time(path, time_ec);
    if (size_ec || time_ec)
        forget_row(path);
    else
        remember_row(path, size, modified, research_item(std::string(id), record));
}

Research load_research_record(const fs::path& app_data, std::string_view id)
{
    const fs::path path = research_file_path(app_data, id);
    std::error_code ec;
    if (fs::is_regular_file(path, ec) && fs::file_size(path, ec) > max_record_bytes)
        throw Error("saved research " + std::string(id) + " is too large to open");
    std::string text;
    try {
        text = read_file_text(path, max_record_bytes);
    } catch (const Error&) {
        rethrow_with_context("no saved research at " + path.string());
    }
    try {
        return research_from_text(text);
    } catch (const Error&) {
        rethrow_with_context("saved research " + std::string(id) + " is corrupt");
    }
}

void delete_research_record(const fs::path& app_data, std::string_view id)
{
    const fs::path path = research_file_path(app_data, id);
    std::error_code ec;
    fs::remove(path, ec);
    forget_row(path);
    if (ec)
        throw_with_cause("cannot delete " + path.string(), system_error_text(ec));
}

std::vector<ResearchItem> research_list_rows(const fs::path& app_data)
{
    const fs::path folder = research_folder(app_data);
    std::vector<ResearchItem> rows;
    std::vector<KeptRow> kept;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec == std::errc::no_such_file_or_directory)
        return rows;
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path& path = it->path();
        std::error_code entry_ec;
        // A link is not followed: the folder's own files are the records.
        if (path.extension() != ".json" || it->symlink_status(entry_ec).type() != fs::file_type::regular)
            continue;
        std::error_code size_ec;
        std::error_code time_ec;
        const std::uintmax_t size = it->file_size(size_ec);
        const fs::file_time_type modified = it->last_write_time(time_ec);
        if (size_ec || time_ec)
            continue;
        ResearchItem row = file_row(path, size, modified);
        kept.push_back(KeptRow{path.filename().string(), size, modified.time_since_epoch().count(), row});
        rows.push_back(std::move(row));
    }
    if (ec)
        throw Error("cannot list " + folder.string() + ": " + system_error_text(ec));
    keep_rows(folder, std::move(kept));
    sort_research_items(rows);
    return rows;
}

std::size_t clean_research_leftovers(const fs::path& app_data)
{
    return clean_stale_temporaries(research_folder(app_data));
}

fs::path reference_dir_for_asin(const fs::path& app_data, std::string_view asin)
{
    if (!is_asin(asin))
        throw Error("invalid ASIN");
    return join_plain_name(app_data / "inspiration", asin);
}

} // namespace folvyn::research
