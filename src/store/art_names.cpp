#include "store/art_names.hpp"

#include "base/unicode.hpp"
#include "store/page_pictures.hpp"

#include <unordered_map>

namespace folvyn::store {

std::unordered_set<std::string> art_names_of(const model::Project& book)
{
    std::unordered_set<std::string> names;
    const auto add = [&](const std::string& name) {
        if (!trim_white_space(name).empty())
            names.insert(name);
    };
    const auto add_page = [&](const model::Page& page) {
        add(page.file);
        for (const std::string& candidate : page.candidates)
            add(candidate);
        for (const model::PageVersion& version : page.history)
            add(version.file);
    };
    for (const model::Page& page : book.pages)
        add_page(page);
    for (const model::TrashedPage& entry : book.trash)
        add_page(entry.page);
    add_page(book.pdf.blank_replacement.page);
    return names;
}

void record_art_names(sqlite::Database& db, const model::Project& saved, const std::filesystem::path& art)
{
    std::unordered_map<std::string, bool> recorded; // name: whether the last save named it
    {
        auto query = db.prepare("SELECT name,named FROM book_art_names WHERE book_id=?1");
        query.bind(1, std::string_view(saved.id));
        while (query.step())
            recorded.emplace(query.text(0), query.integer(1) != 0);
    }
    const std::unordered_set<std::string> named = art_names_of(saved);
    auto set_named = db.prepare("INSERT INTO book_art_names(book_id,name,named) VALUES(?1,?2,?3) "
                                "ON CONFLICT(book_id,name) DO UPDATE SET named=excluded.named");
    auto forget = db.prepare("DELETE FROM book_art_names WHERE book_id=?1 AND name=?2");
    const auto write = [&](std::string_view name, bool now_named) {
        set_named.reset();
        set_named.bind(1, std::string_view(saved.id)).bind(2, name).bind(3, now_named ? 1 : 0).run();
    };
    for (const std::string& name : named) {
        auto found = recorded.find(name);
        if (found == recorded.end() || !found->second)
            write(name, true);
    }
    for (const auto& [name, was_named] : recorded) {
        if (named.contains(name))
            continue;
        if (folder_holds(art, name)) {
            if (was_named)
                write(name, false);
        } else {
            forget.reset();
            forget.bind(1, std::string_view(saved.id)).bind(2, std::string_view(name)).run();
        }
    }
}

std::unordered_set<std::string> art_names_given_out(sqlite::Database& db, std::string_view id)
{
    std::unordered_set<std::string> names;
    auto query = db.prepare("SELECT name FROM book_art_names WHERE book_id=?1");
    query.bind(1, id);
    while (query.step())
        names.insert(query.text(0));
    return names;
}

} // namespace folvyn::store
