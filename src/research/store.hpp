#pragma once

// Saved research: one file "<id>.json" per record in the folder "research"
// of the application-data folder, holding the record's pretty text. Its
// ".json" files are the records; beside them the listing keeps their list
// rows (list_rows_name), only so that it need not read every record again.
// Ids are 1 to 96 ASCII letters, digits and "-", checked before any path is
// made from them. Nothing is locked; writers of different ids touch
// different files.

#include "research/records.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace folvyn::research {

// Files larger than this are not read: a stray huge file in the research
// folder cannot exhaust memory. A run's record stays far below it.
inline constexpr std::uintmax_t max_record_bytes = 32u << 20;

// The file of the research folder that keeps the records' list rows, each
// with the size and modification time of the record it was read from.
inline constexpr std::string_view list_rows_name = ".list-rows";

std::filesystem::path research_folder(const std::filesystem::path& app_data);

// The record file of an id; "invalid research id" for an id outside the
// rule. Touches nothing on disk.
std::filesystem::path research_file_path(const std::filesystem::path& app_data, std::string_view id);

// The id a search is saved under: "s-", the slug of its trimmed query, its
// scope word and its sort word, so saving the same query (trimmed) with the
// same scope and sort again replaces its record. Where the slug does not
// stand for the whole query (letters outside ASCII, no letter or digit at
// all, a slug cut at its limit), or a record of other words already holds
// that id ("Cats!" saved before "cats"), the first 8 hex digits of the
// query's SHA-256 follow the slug: every distinct query keeps its own
// record.
std::string search_record_id(const std::filesystem::path& app_data, const SearchReport& search);

// The id an agent run is saved under: "r-", the 14 digits of `timestamp`,
// "-" and the slug of the trimmed niche ("open" for none), with "-2", "-3"
// ... appended while a record of that id exists, so a run never replaces
// another.
std::string idea_run_record_id(
    const std::filesystem::path& app_data, std::string_view niche, std::string_view timestamp);

// Saves a record under an id (replacing one of the same id) through a
// temporary file and a rename, so a reader sees the old record or the new
// one, never half of one. Creates the folder when missing. A record whose
// text would be larger than max_record_bytes is refused with a sentence and
// nothing is written. The temporary (".<id>.json.folvyn-<random>.tmp") goes
// when the call ends, whether it succeeded or not; what a killed save left
// is removed by clean_research_leftovers.
void write_research_record(const std::filesystem::path& app_data, std::string_view id, const Research& record);

// The saved record of an id: "no saved research at <path>" when there is no
// such file, "saved research <id> is corrupt" (with the reader's error as
// its cause) when it does not read.
Research load_research_record(const std::filesystem::path& app_data, std::string_view id);

// Removes a record; a record already gone is no error. "cannot delete
// <path>" when it cannot be removed.
void delete_research_record(const std::filesystem::path& app_data, std::string_view id);

// One row per ".json" file of the folder, newest first; an empty list when
// the folder is missing. A file that does not read (or is larger than
// max_record_bytes) is listed as a "damaged" row under its name, last, and
// left where it is. Fails only when the folder cannot be listed. A file is
// read only when its size or modification time differs from those its kept
// row was made at: rows are kept in memory by path, and in the folder's
// list_rows_name file for the next start, written by the listing.
std::vector<ResearchItem> research_list_rows(const std::filesystem::path& app_data);

// Removes the temporaries that saves killed half-way left in the research
// folder. Only safe while no save runs: the program calls it at start.
// Answers how many were removed.
std::size_t clean_research_leftovers(const std::filesystem::path& app_data);

// The folder of a listing's reference pictures: "inspiration/<ASIN>" in the
// application-data folder; "invalid ASIN" unless the ASIN is 1 to 14 ASCII
// letters and digits. Touches nothing on disk.
std::filesystem::path reference_dir_for_asin(const std::filesystem::path& app_data, std::string_view asin);

} // namespace folvyn::research
