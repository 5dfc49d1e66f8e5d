#include "research/store.hpp"

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/unicode.hpp"
#include "platform/slug.hpp"

#include <algorithm>
#include <system_error>

namespace folvyn::research {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t max_id_length = 96;
constexpr std::size_t max_asin_length = 14;

bool is_ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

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

} // namespace

fs::path research_folder(const fs::path& app_data) { return app_data / "research"; }

fs::path research_file_path(const fs::path& app_data, std::string_view id)
{
    if (!is_research_id(id))
        throw Error("invalid research id");
    return join_plain_name(research_folder(app_data), std::string(id) + ".json");
}

std::string search_record_id(const SearchReport& search)
{
    return "s-" + platform::slugify(search.query) + "-" + std::string(scope_id_word(search.scope)) + "-"
        + std::string(sort_id_word(search.sort));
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
    try {
        write_file_atomic(path, research_file_text(record));
    } catch (const Error& error) {
        // The writer names the file and the system's reason; both belong in
        // the one sentence the user sees.
        throw Error(error_chain_text(error));
    }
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
    if (ec)
        throw_with_cause("cannot delete " + path.string(), system_error_text(ec));
}

std::vector<ResearchItem> research_list_rows(const fs::path& app_data)
{
    const fs::path folder = research_folder(app_data);
    std::vector<ResearchItem> rows;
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
        std::string id = path.stem().string();
        try {
            rows.push_back(research_item(id, research_from_text(read_file_text(path, max_record_bytes))));
        } catch (const Error& error) {
            rows.push_back(damaged_item(std::move(id), error));
        }
    }
    if (ec)
        throw Error("cannot list " + folder.string() + ": " + system_error_text(ec));
    sort_research_items(rows);
    return rows;
}

fs::path reference_dir_for_asin(const fs::path& app_data, std::string_view asin)
{
    if (!is_asin(asin))
        throw Error("invalid ASIN");
    return join_plain_name(app_data / "inspiration", asin);
}

} // namespace folvyn::research
