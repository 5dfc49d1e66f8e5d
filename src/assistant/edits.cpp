/*
 * Carries out the assistant's changes to a stored book and turns pages, styles and fonts into JSON
 * lists. Each writing tool hands a change function to edit_transaction, which loads the book under
 * the edit lock, runs the change, repairs and checks the result, saves it and returns notes on
 * what differs. An exception on the way rolls back the file changes and goes on to the caller.
 * Page references are resolved against the freshly loaded book inside the transaction, before the
 * tool alters it. Pages to be added are built beforehand, and their ids can later find them in the
 * saved book.
 */
#include "assistant/edits.hpp"

#include "assistant/repair.hpp"
#include "base/error.hpp"
#include "base/ids.hpp"
#include "base/unicode.hpp"
#include "bookplan/values.hpp"
#include "bookzip/export.hpp"
#include "json/record_value_reader.hpp"
#include "model/fields.hpp"
#include "model/project_value_reader.hpp"
#include "model/value_writer.hpp"
#include "pageart/pageart.hpp"
#include "pages/pages.hpp"
#include "platform/book_paths.hpp"
#include "prompts/analysis.hpp"
#include "prompts/subjects.hpp"
#include "store/books.hpp"
#include "store/page_pictures.hpp"

#include <algorithm>
#include <charconv>
#include <functional>
#include <mutex>
#include <set>

namespace folvyn {

template <class T>
struct JsonCodec<assistant::Nullable<T>> {
    // Marks the field as given for null as well, so update_pages_tool stores the empty value on
    // the page instead of passing the field over.
    static assistant::Nullable<T> read_value(const Json& value)
    {
        if (value.is_null())
            return {true, std::nullopt};
        return {true, record_value::read_value<T>(value)};
    }
};

template <>
struct RecordInfo<assistant::NewPage> {
    using P = assistant::NewPage;
    static constexpr std::string_view name = "NewPage";
    // The quoted texts are the JSON keys, which differ from the member names in places: "hasText"
    // fills `has_text`.
    static constexpr auto fields = std::tuple{
        field("name", &P::name),
        field("prompt", &P::prompt),
        field("elements", &P::elements),
        field("complexity", &P::complexity),
        field("hasText", &P::has_text),
        field("title", &P::title),
    };
};

template <>
struct RecordInfo<assistant::PageUpdate> {
    using U = assistant::PageUpdate;
    static constexpr std::string_view name = "PageUpdate";
    // `page` is the one required field, as it says which page to change; the others are optional,
    // so an update can name just what it alters.
    static constexpr auto fields = std::tuple{
        field("page", &U::page).required(),
        field("name", &U::name),
        field("prompt", &U::prompt),
        field("elements", &U::elements),
        field("complexity", &U::complexity),
        field("hasText", &U::has_text),
        field("title", &U::title),
        field("status", &U::status),
        field("borderEnabled", &U::border_enabled),
        field("inkDarknessSkip", &U::ink_darkness_skip),
        field("borderZoom", &U::border_zoom),
    };
};

} // namespace folvyn

namespace folvyn::assistant {

// Returns nothing, so a refusal can reach the caller only as an exception. edit_transaction calls
// it after the change and the repairs, on the very document about to be saved.
void check_saved_document(const model::Project& book)
{
    store::check_book_document(book);
    store::check_page_ids(book.pages);
    bookzip::check_asset_names(book);
}

namespace {

// A tool's own notes, for the model and as the window shows them.
struct OwnNotes {
    std::vector<std::string> notes;
    std::vector<std::string> shown;
};

using Change = std::function<OwnNotes(model::Project& book, pageart::FileChanges& files)>;

// The one edit transaction of every writing tool (see the header).
EditResult edit_transaction(const app::TaskContext& context, std::string_view id, const Change& change)
{
    // Held from the load to the end of the save, so another edit under the same lock cannot slip
    // in between and be overwritten by this one.
    std::lock_guard lock(*context.edit_lock);
    model::Project book = store::load_book(context.projects, id);
    // A second copy, because `change` alters `book` in place and the trash step below still needs
    // the book as it was loaded.
    const model::Project loaded = book;
    // Taken before the change; the notes come from comparing this value with the one made after
    // the repairs.
    const Json before = model::project_to_value(book);
    pageart::FileChanges files;
    try {
        OwnNotes own = change(book, files);
        // A trash entry a tool wrote (the settings tool can write any part
        // of the document) keeps the art the loaded book had for its page,
        // or enters as a window save's would.
        store::settle_entering_trash(book.trash, &loaded, platform::project_dir(context.projects, id) / "art");
        // Runs before `after` is built, so the comparison sees the repaired values, which are the
        // ones that get saved.
        std::vector<std::string> repairs = sanitize_book_settings(book);
        const Json after = model::project_to_value(book);
        std::vector<std::string> notes = document_change_notes(before, after, NoteTexts::as_stored);
        // The same differences as in `notes`, worded a second time with the book's texts in their
        // isolated form for the window.
        std::vector<std::string> shown = document_change_notes(before, after, NoteTexts::isolated);
        notes.insert(notes.end(), own.notes.begin(), own.notes.end());
        shown.insert(shown.end(), own.shown.begin(), own.shown.end());
        notes.insert(notes.end(), repairs.begin(), repairs.end());
        shown.insert(shown.end(), repairs.begin(), repairs.end());
        // With nothing to report, the stored book is not written again. A tool that adds its own
        // note, as remove_pages_tool does, goes on to save.
        if (notes.empty())
            return {std::move(book), {}, {}};
        // The order matters here: a document that fails the check must not reach the disk, and the
        // file changes are settled only once the saved book refers to their outcome.
        check_saved_document(book);
        store::persist_project(context.projects, book);
        files.settle(book, platform::project_dir(context.projects, id));
        return {std::move(book), std::move(notes), std::move(shown)};
    } catch (...) {
        // Reached from a failed change, repair, check or save. The caller gets the original
        // exception, and the altered book is dropped with this call.
        files.roll_back();
        throw;
    }
}

// One reference that cannot be resolved fails the whole list. Repeated references give repeated
// positions, which the callers have to expect.
std::vector<std::size_t> resolve_all(std::span<const model::Page> pages, std::span<const std::string> references)
{
    std::vector<std::size_t> positions;
    for (const std::string& reference : references)
        positions.push_back(resolve_page_ref(pages, reference));
    return positions;
}

std::optional<std::uint64_t> page_number(std::string_view text)
{
    // from_chars does not accept a plus sign, so a single one is taken off here: "+7" reads as 7,
    // while "++7" is no number.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text has to be digits that fit 64 bits. "7a", "-7" and a number too large give
    // none, and resolve_page_ref then tries them as page names.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

NewPage deserialize_new_page(const Json& value) { return from_json_value<NewPage>(value); }

PageUpdate deserialize_page_update(const Json& value) { return from_json_value<PageUpdate>(value); }

// Tries the id, then the page number, then the name, and stops at the first kind that applies. The
// result is a position counted from 0 that holds only until pages are added, removed or moved.
std::size_t resolve_page_ref(std::span<const model::Page> pages, std::string_view reference)
{
    const std::string_view wanted = trim_white_space(reference);
    if (wanted.empty())
        throw Error("no page given");
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (pages[i].id == wanted)
            return i;
    }
    // A text that reads as a number is never tried as a name. In a book of 10 pages "12" is an
    // error even if a page is called "12".
    if (std::optional<std::uint64_t> number = page_number(wanted)) {
        if (*number >= 1 && *number <= pages.size())
            return static_cast<std::size_t>(*number - 1);
        throw Error("there is no page " + std::to_string(*number) + " — this book has " + std::to_string(pages.size()) +
            " page(s)");
    }
    // Names are compared without regard to case or outer white space. The search runs through the
    // whole book, because a second match makes the name ambiguous and neither page may then be
    // picked.
    const std::string lowered = to_lower_full(wanted);
    std::vector<std::size_t> matches;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (to_lower_full(trim_white_space(pages[i].name)) == lowered)
            matches.push_back(i);
    }
    if (matches.size() == 1)
        return matches.front();
    if (matches.size() > 1)
        throw Error(std::to_string(matches.size()) + " pages are called \"" + std::string(wanted) +
            "\" — use the id or the page number instead");
    throw Error("no page called \"" + std::string(wanted) + "\" — use the id or the page number from book_overview");
}

std::vector<model::Page> build_new_pages(std::span<const NewPage> entries)
{
    std::vector<model::Page> pages;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const NewPage& entry = entries[i];
        model::Page page;
        // The id is set here rather than on saving, so a caller can take it with new_page_ids
        // before the pages are moved into the book.
        page.id = uuid_v4();
        page.name = trimmed(entry.name);
        // Numbered by place in this batch, not in the book: a nameless second entry becomes "Page
        // 2" wherever it is inserted.
        if (page.name.empty())
            page.name = "Page " + std::to_string(i + 1);
        page.prompt = trimmed(entry.prompt);
        page.title = trimmed(entry.title);
        page.elements = prompts::subject_category_of_elements(entry.elements);
        page.complexity = bookplan::parse_complexity(entry.complexity);
        page.has_text = entry.has_text;
        pages.push_back(std::move(page));
    }
    return pages;
}

// Copies the ids, so the list stays valid after add_pages_tool has taken the pages over.
std::vector<std::string> new_page_ids(std::span<const model::Page> pages)
{
    std::vector<std::string> ids;
    for (const model::Page& page : pages)
        ids.push_back(page.id);
    return ids;
}

// Rows follow the order of the book, not that of `ids`, and "n" is the place in the whole book
// counted from 1, as resolve_page_ref accepts it. An id without a page gives no row.
Json collect_added_pages(std::span<const model::Page> pages, std::span<const std::string> ids)
{
    const std::set<std::string_view> wanted(ids.begin(), ids.end());
    Json rows = Json::array();
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (wanted.contains(pages[i].id))
            rows.push_back({{"n", static_cast<std::uint64_t>(i + 1)}, {"id", pages[i].id}, {"name", pages[i].name}});
    }
    return rows;
}

Json page_order_to_value(std::span<const model::Page> pages)
{
    Json rows = Json::array();
    for (std::size_t i = 0; i < pages.size(); ++i)
        rows.push_back({{"n", static_cast<std::uint64_t>(i + 1)}, {"name", pages[i].name}});
    return rows;
}

// Matches the id alone, exactly and with its case; a style's display name does not find it. The
// result is a copy, independent of the list.
std::optional<settings::Style> find_named_entry(std::span<const settings::Style> styles, std::string_view reference)
{
    const std::string_view wanted = trim_white_space(reference);
    for (const settings::Style& style : styles) {
        if (style.id == wanted)
            return style;
    }
    return std::nullopt;
}

Json style_list_to_value(std::span<const settings::Style> styles)
{
    Json rows = Json::array();
    for (const settings::Style& style : styles) {
        rows.push_back({{"id", style.id}, {"name", style.name}, {"prompt", style.prompt},
            {"artMode", std::string(to_text(style.art_mode))}, {"builtin", style.builtin}});
    }
    return rows;
}

Json font_list_to_value(std::span<const fonts::WebFontEntry> fonts)
{
    Json rows = Json::array();
    for (const fonts::WebFontEntry& font : fonts)
        rows.push_back({{"family", font.family}, {"category", font.category}, {"weights", font.weights}});
    return rows;
}

// Settings that fail to read are replaced by the defaults as a whole, and the caller is not told
// which of the two it got.
settings::AppSettings app_settings_or_default(const std::filesystem::path& app_data)
{
    try {
        return settings::read_settings(app_data);
    } catch (const std::exception&) {
        return settings::default_settings();
    }
}

EditResult update_settings_tool(const app::TaskContext& context, std::string_view id, const Json& settings)
{
    return edit_transaction(context, id, [&](model::Project& book, pageart::FileChanges&) {
        // The patch is merged into the book's JSON form and the result read back as a complete
        // project, so a patched value has to pass the same reader as a stored one.
        Json merged = model::project_to_value(book);
        prompts::merge_json_patch(merged, settings);
        try {
            book = model::deserialize_project(std::move(merged));
        } catch (...) {
            rethrow_with_context("those settings do not fit the project document");
        }
        return OwnNotes{};
    });
}

// `at` is the place the first new page takes, counted from 1; the pages already there move back.
// Without it the new pages go to the end.
EditResult add_pages_tool(const app::TaskContext& context, std::string_view id, std::optional<std::uint64_t> at,
    std::vector<model::Page> pages)
{
    return edit_transaction(context, id, [&](model::Project& book, pageart::FileChanges&) {
        // Checked before anything is inserted, so the batch goes in whole or not at all. Reaching
        // the ceiling exactly is allowed.
        const std::size_t total = book.pages.size() + pages.size();
        if (total > max_agent_pages) {
            throw Error("that would take the book to " + std::to_string(total) + " pages; the ceiling is " +
                std::to_string(max_agent_pages));
        }
        // In a book of 5 pages, `at` 3 gives position 2, both 0 and 1 give the front, and 9 is
        // held to 5, the end. Zero is handled apart because subtracting 1 from it would wrap
        // round.
        std::size_t position = book.pages.size();
        if (at)
            position = static_cast<std::size_t>(std::min<std::uint64_t>(book.pages.size(), *at == 0 ? 0 : *at - 1));
        book.pages.insert(book.pages.begin() + static_cast<std::ptrdiff_t>(position),
            std::make_move_iterator(pages.begin()), std::make_move_iterator(pages.end()));
        return OwnNotes{};
    });
}

EditResult update_pages_tool(const app::TaskContext& context, std::string_view id, std::span<const PageUpdate> updates)
{
    return edit_transaction(context, id, [&](model::Project& book, pageart::FileChanges&) {
        // All references are resolved before the first update is applied. If one update renames
        // "Cat" to "Dog", a later one that says "Cat" still finds the same page.
        std::vector<std::size_t> positions;
        for (const PageUpdate& update : updates)
            positions.push_back(resolve_page_ref(book.pages, update.page));
        for (std::size_t i = 0; i < updates.size(); ++i) {
            const PageUpdate& update = updates[i];
            model::Page& page = book.pages[positions[i]];
            // A blank name is ignored, so a page cannot lose its name this way; a blank title or
            // prompt below does empty the field.
            if (update.name && !trim_white_space(*update.name).empty())
                page.name = trimmed(*update.name);
            if (update.elements)
                page.elements = prompts::subject_category_of_elements(*update.elements);
            if (update.complexity)
                page.complexity = bookplan::parse_complexity(*update.complexity);
            if (update.has_text)
                page.has_text = *update.has_text;
            if (update.title)
                page.title = trimmed(*update.title);
            if (update.prompt)
                page.prompt = trimmed(*update.prompt);
            if (update.status)
                page.status = *update.status;
            // Tests whether the field was given, not whether it has a value: an explicit null
            // clears what the page had.
            if (update.border_enabled.given)
                page.border_enabled = update.border_enabled.value;
            if (update.ink_darkness_skip)
                page.ink_darkness_skip = *update.ink_darkness_skip;
            if (update.border_zoom.given) {
                page.border_zoom = update.border_zoom.value;
                // Null has cleared the zoom by now and stays so. A number is held between 0.2 and
                // 4.0, so 9 becomes 4.0 and 0 becomes 0.2.
                if (page.border_zoom)
                    page.border_zoom = std::clamp(*page.border_zoom, 0.2, 4.0);
            }
        }
        return OwnNotes{};
    });
}

EditResult remove_pages_tool(const app::TaskContext& context, std::string_view id,
    std::span<const std::string> references, const std::filesystem::path&)
{
    return edit_transaction(context, id, [&](model::Project& book, pageart::FileChanges&) {
        // Positions are turned into ids before the first removal, because each removal shifts the
        // pages behind it: once page 2 is gone, the old page 3 stands second.
        std::vector<std::string> ids;
        for (std::size_t position : resolve_all(book.pages, references))
            ids.push_back(book.pages[position].id);
        std::vector<std::string> names;
        for (const std::string& page_id : ids) {
            auto page = std::find_if(
                book.pages.begin(), book.pages.end(), [&](const model::Page& p) { return p.id == page_id; });
            // A page referred to twice, say by number and by name, is already gone the second
            // time; it is passed over and noted once.
            if (page == book.pages.end())
                continue;
            // The name is copied first, since the iterator must not be used once the page has left
            // the list.
            names.push_back(page->name);
            pages::remove_page_to_trash(book, page_id);
        }
        const auto note = [&](NoteTexts form) {
            std::string text = "removed: ";
            for (std::size_t i = 0; i < names.size(); ++i)
                text += (i ? ", " : "") + quoted_text(names[i], form);
            return text;
        };
        return OwnNotes{{note(NoteTexts::as_stored)}, {note(NoteTexts::isolated)}};
    });
}

// The pages referred to come first in the order given, and the rest follow in their old order: A,
// B, C, D with "D" and "B" becomes D, B, A, C.
EditResult reorder_pages_tool(
    const app::TaskContext& context, std::string_view id, std::span<const std::string> references)
{
    return edit_transaction(context, id, [&](model::Project& book, pageart::FileChanges&) {
        std::vector<std::string> order;
        for (std::size_t position : resolve_all(book.pages, references))
            order.push_back(book.pages[position].id);
        // Emptying the book's list has to wait until the references are resolved, as that reads
        // the pages.
        std::vector<model::Page> rest = std::move(book.pages);
        std::vector<model::Page> ordered;
        for (const std::string& page_id : order) {
            auto page = std::find_if(rest.begin(), rest.end(), [&](const model::Page& p) { return p.id == page_id; });
            // A page referred to twice has already been taken out of `rest`, so it keeps its first
            // place and is not doubled.
            if (page == rest.end())
                continue;
            ordered.push_back(std::move(*page));
            rest.erase(page);
        }
        std::move(rest.begin(), rest.end(), std::back_inserter(ordered));
        book.pages = std::move(ordered);
        return OwnNotes{};
    });
}

EditResult replace_blank_after_tool(
    const app::TaskContext& context, std::string_view id, std::string_view reference, std::string& back_page_id)
{
    return edit_transaction(context, id, [&](model::Project& book, pageart::FileChanges&) {
        const std::string page_id = book.pages[resolve_page_ref(book.pages, reference)].id;
        // Set before the book is checked and saved, so `back_page_id` counts only if the call
        // returns; after an exception it may name a page that was never stored.
        back_page_id = pages::replace_automatic_blank(book, page_id);
        return OwnNotes{};
    });
}

EditResult apply_style_tool(const app::TaskContext& context, std::string_view id, const settings::Style& style)
{
    return edit_transaction(context, id, [&](model::Project& book, pageart::FileChanges&) {
        // The style's id, prompt and art mode are copied into the book, so the copied prompt and
        // mode stay as they are if the style itself is edited later.
        book.style.preset = style.id;
        book.style.prompt = style.prompt;
        book.art_mode = style.art_mode;
        return OwnNotes{};
    });
}

} // namespace folvyn::assistant
