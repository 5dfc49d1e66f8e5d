#include "store/book_merge.hpp"

#include "model/project_value_reader.hpp"
#include "model/value_writer.hpp"
#include "model/writers.hpp"
#include "platform/timestamps.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace folvyn::store {

namespace {

using Entries = std::unordered_map<std::string_view, const Json*>;

bool same(const Json* a, const Json* b) { return a && b ? *a == *b : a == b; }

std::optional<Json> copied(const Json* value) { return value ? std::optional<Json>(*value) : std::nullopt; }

const Json* member(const Json* object, const std::string& key)
{
    if (!object)
        return nullptr;
    auto found = object->find(key);
    return found == object->end() ? nullptr : &*found;
}

// The text that names an entry of a list of records: its "id", or for an
// entry of the trash, which holds a page, the "id" of its "page".
const std::string* entry_key(const Json& entry)
{
    if (!entry.is_object())
        return nullptr;
    const Json* id = member(&entry, "id");
    if (!id) {
        const Json* page = member(&entry, "page");
        id = page && page->is_object() ? member(page, "id") : nullptr;
    }
    return id && id->is_string() ? &id->get_ref<const std::string&>() : nullptr;
}

// A list of records that each name themselves (entry_key), each name once.
bool keyed_list(const Json& value)
{
    if (!value.is_array())
        return false;
    std::unordered_set<std::string_view> ids;
    for (const Json& entry : value) {
        const std::string* id = entry_key(entry);
        if (!id || !ids.insert(*id).second)
            return false;
    }
    return true;
}

std::string_view entry_id(const Json& entry) { return *entry_key(entry); }

// A list of plain texts (keywords, file names), where only what is in it
// counts.
bool text_list(const Json& value)
{
    return value.is_array() && std::ranges::all_of(value, [](const Json& entry) { return entry.is_string(); });
}

Entries entries_of(const Json* list)
{
    Entries entries;
    if (list) {
        for (const Json& entry : *list)
            entries.emplace(entry_id(entry), &entry);
    }
    return entries;
}

const Json* entry(const Entries& entries, std::string_view id)
{
    auto found = entries.find(id);
    return found == entries.end() ? nullptr : found->second;
}

// The ids of `list` that `other` also holds, in the order of `list`.
std::vector<std::string_view> shared_order(const Json& list, const Entries& other)
{
    std::vector<std::string_view> ids;
    for (const Json& entry : list) {
        if (other.contains(entry_id(entry)))
            ids.push_back(entry_id(entry));
    }
    return ids;
}

Json merge_objects(const Json* base, const Json& ours, const Json& theirs, Prefer prefer)
{
    Json merged = Json::object();
    std::vector<std::string> keys;
    for (const Json* object : {base, &ours, &theirs}) {
        if (object) {
            for (auto it = object->begin(); it != object->end(); ++it)
                keys.push_back(it.key());
        }
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    for (const std::string& key : keys) {
        if (std::optional<Json> value =
                merge_changes(member(base, key), member(&ours, key), member(&theirs, key), prefer))
            merged[key] = std::move(*value);
    }
    return merged;
}

Json merge_lists(const Json* base, const Json& ours, const Json& theirs, Prefer prefer)
{
    const Entries in_base = entries_of(base);
    const Entries in_ours = entries_of(&ours);
    const Entries in_theirs = entries_of(&theirs);
    // An entry stays unless one side removed it; an entry one side added comes in.
    auto kept = [&](std::string_view id) {
        const bool known = in_base.contains(id);
        return in_ours.contains(id) ? in_theirs.contains(id) || !known : in_theirs.contains(id) && !known;
    };
    const bool ours_moved = !base || shared_order(*base, in_ours) != shared_order(ours, in_base);
    const Json& first = ours_moved ? ours : theirs;
    const Json& second = ours_moved ? theirs : ours;
    std::vector<std::string_view> order;
    for (const Json& entry : first) {
        if (kept(entry_id(entry)))
            order.push_back(entry_id(entry));
    }
    // The other side's own entries come before the entry that follows them
    // there, or at the end when none does.
    std::unordered_set<std::string_view> placed(order.begin(), order.end());
    std::optional<std::string_view> next;
    for (auto it = second.rbegin(); it != second.rend(); ++it) {
        const std::string_view id = entry_id(*it);
        if (kept(id) && placed.insert(id).second)
            order.insert(next ? std::find(order.begin(), order.end(), *next) : order.end(), id);
        if (placed.contains(id))
            next = id;
    }
    Json merged = Json::array();
    for (std::string_view id : order) {
        if (std::optional<Json> value =
                merge_changes(entry(in_base, id), entry(in_ours, id), entry(in_theirs, id), prefer))
            merged.push_back(std::move(*value));
    }
    return merged;
}

// What either side added stays and what either side removed goes, in the
// order of the side preferred, the other side's additions after.
Json merge_texts(const Json* base, const Json& ours, const Json& theirs, Prefer prefer)
{
    auto holds = [](const Json* list, const Json& value) {
        return list && std::find(list->begin(), list->end(), value) != list->end();
    };
    const Json& first = prefer == Prefer::ours ? ours : theirs;
    const Json& second = prefer == Prefer::ours ? theirs : ours;
    Json merged = Json::array();
    for (const Json& value : first) {
        if (!holds(base, value) || holds(&second, value))
            merged.push_back(value);
    }
    for (const Json& value : second) {
        if (!holds(base, value) && !holds(&merged, value))
            merged.push_back(value);
    }
    return merged;
}

// Where a book holds a page: in its list, in its trash (its first entry
// there), both (a book stored broken) or neither.
struct Holding {
    const model::Page* page = nullptr;
    std::size_t index = 0; // the page's position in the list
    const model::TrashedPage* trashed = nullptr;
};

enum class Place { none, live, trash };

Place place_of(const Holding& holding)
{
    return holding.page ? Place::live : holding.trashed ? Place::trash : Place::none;
}

// Whether a side left the page where the base had it: a page removed again
// after a restore is another trash entry, and so a move.
bool kept_in_place(const Holding& side, const Holding& base)
{
    return place_of(side) == place_of(base) && (place_of(side) != Place::trash || *side.trashed == *base.trashed);
}

// Whether a side left the page as the base had it: in the same place, with
// the same record.
bool left_as_it_was(const Holding& side, const Holding& base)
{
    return kept_in_place(side, base) && (place_of(side) != Place::live || *side.page == *base.page);
}

using Holdings = std::unordered_map<std::string_view, Holding>;

Holdings holdings_of(const model::Project& book)
{
    Holdings holdings;
    for (std::size_t i = 0; i < book.pages.size(); ++i) {
        Holding& holding = holdings[book.pages[i].id];
        if (!holding.page)
            holding = Holding{&book.pages[i], i, holding.trashed};
    }
    for (const model::TrashedPage& entry : book.trash) {
        Holding& holding = holdings[entry.page.id];
        if (!holding.trashed)
            holding.trashed = &entry;
    }
    return holdings;
}

Holding holding(const Holdings& holdings, std::string_view id)
{
    auto found = holdings.find(id);
    return found == holdings.end() ? Holding{} : found->second;
}

// The page's record on a side that holds it, listed or trashed, as a value.
std::optional<Json> record_value(const Holding& holding)
{
    const model::Page* page = holding.page ? holding.page : holding.trashed ? &holding.trashed->page : nullptr;
    return page ? std::optional<Json>(model::page_to_value(*page)) : std::nullopt;
}

// A page is one record whether it is in the list or in the trash, but the
// two lists are merged apart: a page one side removed while the other
// restored it would otherwise end in both, or in neither. Each page either
// side holds is put in one place: where the side that moved it put it (the
// preferred side's choice when both did). A page one side dropped
// altogether goes to the trash, unless it was in the trash already: one
// side took its entry out of the trash (as the prune does), so it stays out,
// or goes back into the list where the other side put it there. A page the
// book as stored (`theirs`) dropped altogether stays out too where `ours`
// left it as it was: it went through the trash and the prune took it, and
// nothing of `ours` asks for it back (`dropped` says whether the same holds
// for `ours`). A page the base held nowhere that one side lists stays listed
// wherever the other puts it in the trash. Wherever it ends, a page the sides
// hold in different places gets both sides' changes of its members, as a
// page both hold in one list does.
void settle_page_places(const model::Project& base, const model::Project& ours, const model::Project& theirs,
    Prefer prefer, Dropped dropped, model::Project& merged)
{
    const Holdings in_base = holdings_of(base);
    const Holdings in_ours = holdings_of(ours);
    const Holdings in_theirs = holdings_of(theirs);
    const Holdings in_merged = holdings_of(merged);
    std::unordered_set<std::string_view> out_of_trash;
    std::unordered_set<std::string_view> out_of_list;
    std::vector<model::TrashedPage> to_trash;
    std::unordered_map<std::string_view, model::Page> records;
    std::unordered_set<std::string_view> seen;
    auto settle = [&](std::string_view id) {
        if (!seen.insert(id).second)
            return;
        const Holding b = holding(in_base, id);
        const Holding o = holding(in_ours, id);
        const Holding t = holding(in_theirs, id);
        const Holding& preferred = prefer == Prefer::ours ? o : t;
        const Holding& other = prefer == Prefer::ours ? t : o;
        const Place was = place_of(b);
        Place place = kept_in_place(o, b) ? place_of(t) : kept_in_place(t, b) ? place_of(o) : place_of(preferred);
        // A page the base held nowhere that one side lists and the other
        // holds only in the trash stays listed: that entry comes back with an
        // undo of a removal whose prune had taken it, after another undo
        // brought the page back, and no one removed the page meanwhile.
        if (was == Place::none && place == Place::trash &&
            (place_of(o) == Place::live || place_of(t) == Place::live))
            place = Place::live;
        if (place == Place::none) {
            const Holding& holder = place_of(o) != Place::none ? o : t;
            if (was == Place::trash && place_of(holder) == Place::live)
                place = Place::live;
            else if (was == Place::trash && kept_in_place(holder, b))
                return;
            else if ((&holder == &o || dropped == Dropped::stays_out) && left_as_it_was(holder, b))
                return;
            else
                place = Place::trash;
        }
        const std::array places{place_of(b), place_of(o), place_of(t)};
        if (std::ranges::any_of(places, [&](Place p) { return p != Place::none && p != place; })) {
            const std::optional<Json> in_b = record_value(b);
            const std::optional<Json> in_o = record_value(o);
            const std::optional<Json> in_t = record_value(t);
            if (std::optional<Json> merged_record = merge_changes(in_b ? &*in_b : nullptr, in_o ? &*in_o : nullptr,
                    in_t ? &*in_t : nullptr, prefer))
                records.insert_or_assign(id, model::deserialize_page_ref(*merged_record));
        }
        const Holding m = holding(in_merged, id);
        if (place == Place::live && m.page) {
            out_of_trash.insert(id);
            return;
        }
        out_of_list.insert(id);
        if (m.trashed)
            return;
        if (const Holding& from = preferred.trashed ? preferred : other; from.trashed) {
            to_trash.push_back(*from.trashed);
        } else {
            const Holding& live = preferred.page ? preferred : other;
            to_trash.push_back(model::TrashedPage{*live.page, live.index, platform::now_timestamp()});
        }
    };
    for (const model::Project* side : {&ours, &theirs}) {
        for (const model::Page& page : side->pages)
            settle(page.id);
        for (const model::TrashedPage& entry : side->trash)
            settle(entry.page.id);
    }
    std::erase_if(merged.pages, [&](const model::Page& page) { return out_of_list.contains(page.id); });
    std::erase_if(merged.trash, [&](const model::TrashedPage& entry) { return out_of_trash.contains(entry.page.id); });
    for (model::TrashedPage& entry : to_trash)
        merged.trash.push_back(std::move(entry));
    if (records.empty())
        return;
    auto take_record = [&](model::Page& page) {
        if (auto found = records.find(page.id); found != records.end()) {
            page = std::move(found->second);
            records.erase(found);
        }
    };
    for (model::Page& page : merged.pages)
        take_record(page);
    for (model::TrashedPage& entry : merged.trash)
        take_record(entry.page);
}

} // namespace

std::optional<Json> merge_changes(const Json* base, const Json* ours, const Json* theirs, Prefer prefer)
{
    if (same(ours, base))
        return copied(theirs);
    if (same(theirs, base) || same(ours, theirs))
        return copied(ours);
    if (ours && theirs) {
        if (ours->is_object() && theirs->is_object())
            return merge_objects(base && base->is_object() ? base : nullptr, *ours, *theirs, prefer);
        if (keyed_list(*ours) && keyed_list(*theirs))
            return merge_lists(base && keyed_list(*base) ? base : nullptr, *ours, *theirs, prefer);
        if (text_list(*ours) && text_list(*theirs))
            return merge_texts(base && text_list(*base) ? base : nullptr, *ours, *theirs, prefer);
    }
    return copied(prefer == Prefer::ours ? ours : theirs);
}

model::Project merge_book_changes(const model::Project& base, const model::Project& ours, const model::Project& theirs,
    Prefer prefer, Dropped dropped)
{
    const Json base_value = model::project_to_value(base);
    const Json ours_value = model::project_to_value(ours);
    const Json theirs_value = model::project_to_value(theirs);
    model::Project merged = model::deserialize_project(*merge_changes(&base_value, &ours_value, &theirs_value, prefer));
    settle_page_places(base, ours, theirs, prefer, dropped, merged);
    return merged;
}

void OwnChanges::start(model::Project from)
{
    m_before = from;
    m_after = std::move(from);
    m_one_book = true;
    m_lost = false;
}

std::string OwnChanges::step_json() const
{
    std::string step;
    if (!m_before || !m_after)
        return step;
    step = "{\"before\":";
    model::write_project_compact(step, *m_before);
    step += ",\"after\":";
    model::write_project_compact(step, *m_after);
    step += '}';
    return step;
}

SaveWatch OwnChanges::watch()
{
    return SaveWatch([this](const Json& before, const model::Project& after) { saved(before, after); });
}

void OwnChanges::saved(const Json& before, const model::Project& after) noexcept
{
    if (m_lost)
        return;
    if (m_after && after.id != m_after->id) {
        if (!m_one_book) {
            m_before.reset();
            m_after.reset();
            m_lost = true;
        }
        return;
    }
    try {
        model::Project read = model::deserialize_project_ref(before);
        repair_loaded_book(read, after.id);
        // What other writers saved since the last save counted goes into
        // `before` as well, so that each member's `before` is its value just
        // before the save that changed it, and `after` is the book as this
        // save left it: the two differ by the work's own saves alone.
        if (!m_after)
            m_before = std::move(read);
        else if (read != *m_after)
            m_before = merge_book_changes(*m_after, *m_before, read, Prefer::theirs, Dropped::stays_out);
        m_after = after;
    } catch (...) {
        m_before.reset();
        m_after.reset();
        m_lost = true;
    }
}

} // namespace folvyn::store
