/*
 * Turns a typed or imported author name into a display text and a lower-case key, and finds or
 * adds its row in the catalog's authors table. Both ways in build the pair through
 * make_author_name, so the look-up and the insert compare keys made alike.
 */
#include "store/author_rules.hpp"

#include "base/error.hpp"
#include "base/ids.hpp"
#include "base/unicode.hpp"

namespace folvyn::store {

namespace {

constexpr std::size_t max_author_name_chars = 100;

AuthorName make_author_name(std::string_view trimmed) { return {std::string(trimmed), to_lower_full(trimmed)}; }

} // namespace

AuthorName check_author_name(std::string_view name)
{
    std::string_view trimmed = trim_white_space(name);
    if (trimmed.empty())
        throw Error("Author name cannot be empty");
    // Counts code points, not bytes: 100 letters of two bytes each pass, though they fill 200
    // bytes.
    if (code_point_count(trimmed) > max_author_name_chars)
        throw Error("Author name must be 100 characters or fewer");
    if (has_control_characters(trimmed))
        throw Error("Author name cannot contain control characters");
    if (has_direction_controls(trimmed))
        throw Error(std::string(author_name_direction_refusal));
    return make_author_name(trimmed);
}

std::optional<std::string> find_or_create_author(sqlite::Database& db, std::string_view name, NameRule rule)
{
    AuthorName author;
    if (rule == NameRule::strict) {
        author = check_author_name(name);
    } else {
        // Stripped before trimming, since a control at the edge would shield the spaces behind it.
        // `trimmed` only views `kept`, which must outlive it.
        const std::string kept = without_direction_controls(name);
        std::string_view trimmed = trim_white_space(kept);
        if (trimmed.empty())
            return std::nullopt;
        author = make_author_name(trimmed);
    }
    // "ANN LEE" finds the row stored as "Ann Lee": both have the key "ann lee".
    auto find = db.prepare("SELECT id FROM authors WHERE name_key=?1");
    find.bind(1, std::string_view(author.key));
    if (find.step())
        return find.text(0);
    std::string id = uuid_v4();
    db.prepare("INSERT INTO authors(id,name,name_key) VALUES(?1,?2,?3)")
        .bind(1, std::string_view(id))
        .bind(2, std::string_view(author.display))
        .bind(3, std::string_view(author.key))
        .run();
    return id;
}

bool author_id_exists(sqlite::Database& db, std::string_view id)
{
    auto query = db.prepare("SELECT EXISTS(SELECT 1 FROM authors WHERE id=?1)");
    query.bind(1, id);
    // EXISTS yields a row even for an unknown id, so the value decides, not the step.
    return query.step() && query.integer(0) != 0;
}

std::optional<std::string> author_display_name(sqlite::Database& db, std::string_view id)
{
    auto query = db.prepare("SELECT name FROM authors WHERE id=?1");
    query.bind(1, id);
    if (!query.step())
        return std::nullopt;
    return without_direction_controls(query.text(0));
}

} // namespace folvyn::store
