#pragma once

// The book-changing tools of the assistant and what they share. Each writing
// tool is one edit transaction under the context's edit lock: load the book,
// change it, repair its settings, compare its JSON form before and after,
// and save only when that gave a note and the document passes the checks of
// a window save (store::check_book_document, page ids, picture names the
// book's archive can hold). Nothing is saved on any failure.
//
// Neighbours the tool catalogue uses directly: prompts::compose_page_prompt
// (the page prompt with its title laid out), prompts::merge_json_patch,
// pages::list_page_versions with the PageVersionRow record writer.

#include "app/task_context.hpp"
#include "fonts/fonts.hpp"
#include "json/json_text.hpp"
#include "model/project.hpp"
#include "settings/settings.hpp"
#include "settings/styles.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace folvyn::assistant {

// The most pages add_pages lets a book reach.
inline constexpr std::size_t max_agent_pages = 300;

// A writing tool's result: the book as saved (or as loaded when nothing
// changed) and its notes: the change notes, the tool's own notes, then the
// settings repairs. The model reads the notes with texts and names as stored;
// the window shows the same notes with each in a run of its own.
struct EditResult {
    model::Project book;
    std::vector<std::string> notes;
    std::vector<std::string> shown;
};

// One page for add_pages; every key may be missing.
struct NewPage {
    std::string name;
    std::string prompt;
    std::vector<std::string> elements;
    std::string complexity;
    bool has_text = false;
    std::string title;
    bool operator==(const NewPage&) const = default;
};

// A key that may be missing, null or hold a value; null is a value of its
// own (it returns the page to the book's setting).
template <class T>
struct Nullable {
    bool given = false;
    std::optional<T> value;
    bool operator==(const Nullable&) const = default;
};

// One entry of update_pages: `page` is required; a missing key (or, but for
// borderEnabled and borderZoom, a null) leaves the page's field as it is.
struct PageUpdate {
    std::string page;
    std::optional<std::string> name;
    std::optional<std::string> prompt;
    std::optional<std::vector<std::string>> elements;
    std::optional<std::string> complexity;
    std::optional<bool> has_text;
    std::optional<std::string> title;
    std::optional<model::PageStatus> status;
    Nullable<bool> border_enabled;
    std::optional<bool> ink_darkness_skip;
    Nullable<double> border_zoom;
    bool operator==(const PageUpdate&) const = default;
};

// The readers of the two records, as an object or as a positional array;
// they throw the JSON reader's messages.
NewPage deserialize_new_page(const Json& value);
PageUpdate deserialize_page_update(const Json& value);

// The 0-based position of the page a reference names: an exact id, else a
// 1-based number, else a unique name (trimmed, case ignored). Throws "no
// page given", "there is no page N — this book has M page(s)", "N pages are
// called "X" — use the id or the page number instead" or "no page called
// "X" — use the id or the page number from book_overview".
std::size_t resolve_page_ref(std::span<const model::Page> pages, std::string_view reference);

// Fresh artwork pages from the entries; an unnamed one is "Page N", N its
// place in the list counted from 1.
std::vector<model::Page> build_new_pages(std::span<const NewPage> entries);
std::vector<std::string> new_page_ids(std::span<const model::Page> pages);
// {"n", "id", "name"} of every page whose id is listed, in book order.
Json collect_added_pages(std::span<const model::Page> pages, std::span<const std::string> ids);
// {"n", "name"} of every page, in book order.
Json page_order_to_value(std::span<const model::Page> pages);

// The first style whose id is the reference without surrounding white
// space, compared byte for byte.
std::optional<settings::Style> find_named_entry(std::span<const settings::Style> styles, std::string_view reference);
Json style_list_to_value(std::span<const settings::Style> styles);
Json font_list_to_value(std::span<const fonts::WebFontEntry> fonts);

// What a window save, an import and a restore refuse, the assistant does not
// save either: store::check_book_document, page ids and the picture names
// the book's archive can hold (bookzip::check_asset_names). A name the
// program refuses would stop every later save, export and backup.
void check_saved_document(const model::Project& book);

// The settings of "settings.json", or the defaults when they cannot be read.
settings::AppSettings app_settings_or_default(const std::filesystem::path& app_data);

// Merges the settings object into the book's JSON form and reads it back;
// throws "those settings do not fit the project document" (the reader's
// message as cause) when it does not read.
EditResult update_settings_tool(const app::TaskContext& context, std::string_view id, const Json& settings);
// Inserts the pages where page `at` was (1-based; 0 counts as 1; missing or
// past the end appends). Throws "that would take the book to N pages; the
// ceiling is 300".
EditResult add_pages_tool(
    const app::TaskContext& context, std::string_view id, std::optional<std::uint64_t> at, std::vector<model::Page> pages);
EditResult update_pages_tool(const app::TaskContext& context, std::string_view id, std::span<const PageUpdate> updates);
// Moves the pages to the trash; its own note is "removed: NAMES".
EditResult remove_pages_tool(const app::TaskContext& context, std::string_view id,
    std::span<const std::string> references, const std::filesystem::path& book_folder);
// The named pages first, in the order given; the others keep theirs.
EditResult reorder_pages_tool(
    const app::TaskContext& context, std::string_view id, std::span<const std::string> references);
// A real page in place of the automatic blank after the page; its id goes to back_page_id.
EditResult replace_blank_after_tool(
    const app::TaskContext& context, std::string_view id, std::string_view reference, std::string& back_page_id);
// The book's style preset, style prompt and art mode from the entry.
EditResult apply_style_tool(const app::TaskContext& context, std::string_view id, const settings::Style& style);

} // namespace folvyn::assistant
