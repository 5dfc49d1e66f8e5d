#include "store/book_merge.hpp"

#include "model/project_value_reader.hpp"
#include "model/value_writer.hpp"

#include <algorithm>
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

// A list of records that name themselves by a text "id", each id once.
bool keyed_list(const Json& value)
{
    if (!value.is_array())
        return false;
    std::unordered_set<std::string_view> ids;
    for (const Json& entry : value) {
        auto id = entry.is_object() ? entry.find("id") : entry.end();
        if (!entry.is_object() || id == entry.end() || !id->is_string() ||
            !ids.insert(id->get_ref<const std::string&>()).second)
            return false;
    }
    return true;
}

std::string_view entry_id(const Json& entry) { return entry.at("id").get_ref<const std::string&>(); }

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
    // The other side's own entries follow the entry they follow there.
    std::unordered_set<std::string_view> placed(order.begin(), order.end());
    std::optional<std::string_view> previous;
    for (const Json& entry : second) {
        const std::string_view id = entry_id(entry);
        if (kept(id) && placed.insert(id).second) {
            auto after = previous ? std::find(order.begin(), order.end(), *previous) + 1 : order.begin();
            order.insert(after, id);
        }
        if (placed.contains(id))
            previous = id;
    }
    Json merged = Json::array();
    for (std::string_view id : order) {
        if (std::optional<Json> value =
                merge_changes(entry(in_base, id), entry(in_ours, id), entry(in_theirs, id), prefer))
            merged.push_back(std::move(*value));
    }
    return merged;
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
    }
    return copied(prefer == Prefer::ours ? ours : theirs);
}

model::Project merge_book_changes(
    const model::Project& base, const model::Project& ours, const model::Project& theirs, Prefer prefer)
{
    const Json base_value = model::project_to_value(base);
    const Json ours_value = model::project_to_value(ours);
    const Json theirs_value = model::project_to_value(theirs);
    return model::deserialize_project(*merge_changes(&base_value, &ours_value, &theirs_value, prefer));
}

} // namespace folvyn::store
