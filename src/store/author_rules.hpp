#pragma once

#include "base/sqlite.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace folvyn::store {

// An author name as stored: the display name (trimmed of Unicode white
// space) and its key (the display name in full Unicode lower case). Authors
// are unique by key.
struct AuthorName {
    std::string display;
    std::string key;
    bool operator==(const AuthorName&) const = default;
};

// Names a user enters: 1 to 100 code points after trimming, no control
// characters and no direction control (the book's own texts keep none).
// Throws Error "Author name cannot be empty", "Author name must be 100
// characters or fewer", "Author name cannot contain control characters" or
// author_name_direction_refusal.
inline constexpr std::string_view author_name_direction_refusal =
    "Author name cannot contain text direction controls (U+202A to U+202E, U+2066 to U+2069)";
AuthorName check_author_name(std::string_view name);

// strict: a name a user entered (check_author_name applies). lenient: a
// name from an older or imported document or a plan (trimmed, without its
// direction controls; blank means no author; no length limit).
enum class NameRule { strict, lenient };

// The id of the author whose key matches, or of a new author made with a
// random UUID; none only for a blank lenient name. The found author's stored
// name is never changed. Run it inside the caller's BEGIN IMMEDIATE
// transaction so that the look-up and the insert cannot race another writer.
std::optional<std::string> find_or_create_author(sqlite::Database& db, std::string_view name, NameRule rule);

// Whether an author with this id exists.
bool author_id_exists(sqlite::Database& db, std::string_view id);

// The stored display name of the author, without the direction controls an
// earlier version let in, or none.
std::optional<std::string> author_display_name(sqlite::Database& db, std::string_view id);

} // namespace folvyn::store
