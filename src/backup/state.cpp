/*
 * Reads and writes the backup state as indented JSON, with codecs of its own for 128-bit
 * millisecond counts and for the map of entries by book id. The checked read reports damage and
 * changes nothing on disk; read_backup_state builds on it, moves a damaged file aside and goes on
 * with an empty state. Nothing here takes a lock, so a caller that reads, changes and writes holds
 * book_backup_lock across all three steps.
 */
#include "backup/state.hpp"

#include "base/error.hpp"
#include "base/files.hpp"
#include "json/record_text_reader.hpp"
#include "json/record_text_writer.hpp"

#include <cstdio>

namespace folvyn {

namespace {

// Takes digits from the low end and puts each in front: 120 gives "0", "20", "120". The loop body
// runs once even for 0, which gives "0" and not an empty text.
std::string millis_text(unsigned __int128 value)
{
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    } while (value != 0);
    return digits;
}

} // namespace

// A plain non-negative integer of up to 128 bits: no sign, fraction,
// exponent, quotes or leading zero before another digit.
template <>
struct JsonCodec<backup::Millis> {
    template <class Writer>
    static void write(Writer& writer, const backup::Millis& millis)
    {
        writer.raw(millis_text(millis.value));
    }
    static backup::Millis read_text(JsonTextReader& reader)
    {
        int next = reader.peek_skipping_white_space();
        if (next < '0' || next > '9')
            reader.fail_wrong_type("u128");
        std::size_t start = reader.offset();
        unsigned __int128 value = 0;
        constexpr unsigned __int128 max = ~static_cast<unsigned __int128>(0);
        while (reader.peek() >= '0' && reader.peek() <= '9') {
            unsigned digit = static_cast<unsigned>(reader.peek() - '0');
            // Tested before multiplying, because unsigned overflow would wrap silently. The
            // largest value ends in 5: after its other digits a 5 still passes, while a 6 makes
            // the quotient one smaller and fails.
            if (value > (max - digit) / 10)
                reader.fail_here("number out of range for u128");
            value = value * 10 + digit;
            reader.advance();
        }
        int after = reader.peek();
        // Without this test "1.5" would be read as 1, with ".5" left in the text for the next
        // read.
        if (after == '.' || after == 'e' || after == 'E')
            reader.fail_here("expected a whole number for u128");
        // A lone "0" has length 1 and passes; "07" fails.
        if (reader.offset() - start > 1 && reader.text()[start] == '0')
            reader.fail_here("leading zero in u128");
        return {value};
    }
};

// The books map: an object keyed by book id; a repeated id keeps the later
// member.
template <>
struct JsonCodec<backup::BackupBooks> {
    template <class Writer>
    static void write(Writer& writer, const backup::BackupBooks& books)
    {
        writer.open('{');
        bool has_member = false;
        for (const auto& [id, entry] : books.entries)
            writer.member(has_member, id, entry);
        writer.close('}', has_member);
    }
    static backup::BackupBooks read_text(JsonTextReader& reader)
    {
        if (reader.peek_skipping_white_space() != '{')
            reader.fail_wrong_type("a map");
        reader.enter();
        backup::BackupBooks books;
        bool first = true;
        while (auto key = reader.next_key(first)) {
            std::string id(*key);
            reader.expect_colon();
            backup::set_backup_entry(books, id, read_json<backup::BackupEntry>(reader));
        }
        reader.end_object();
        return books;
    }
};

namespace backup {

namespace fs = std::filesystem;

std::optional<BackupEntry> set_backup_entry(BackupBooks& books, const std::string& id, BackupEntry entry)
{
    // The entry is passed as a copy, so it is still whole for the replacement below when the id
    // already exists.
    auto [it, inserted] = books.entries.try_emplace(id, entry);
    if (inserted)
        return std::nullopt;
    BackupEntry replaced = std::move(it->second);
    it->second = std::move(entry);
    return replaced;
}

StateRead read_backup_state_checked(const fs::path& app_data)
{
    // Something other than a file under the name is damage: kept aside by
    // read_backup_state, so that the next write can take its place.
    if (const auto other = not_a_stored_file(app_data / std::string(state_file_name)))
        return {State{}, "it is " + *other};
    std::string text;
    try {
        text = read_file_text(app_data / std::string(state_file_name));
    } catch (const std::exception&) {
        // A file that cannot be read, a missing one included, gives an empty state without damage,
        // so read_backup_state does not move it.
        return {};
    }
    try {
        return {from_json_text<State>(text), std::nullopt};
    } catch (const std::exception& e) {
        return {State{}, error_chain_text(e)};
    }
}

State read_backup_state(const fs::path& app_data)
{
    StateRead read = read_backup_state_checked(app_data);
    if (read.damage) {
        fs::path file = app_data / std::string(state_file_name);
        fs::path aside = app_data / std::string(damaged_state_file_name);
        std::error_code error;
        // Moving the file keeps its content from being overwritten by the next write_backup_state.
        // If the rename fails, the message says so and the caller still gets the empty state.
        fs::rename(file, aside, error);
        std::fprintf(stderr, "book backup: %s is damaged (%s); %s\n", file.c_str(), read.damage->c_str(),
            error ? "it could not be kept aside" : ("kept as " + aside.string()).c_str());
        std::fflush(stderr);
    }
    return std::move(read.state);
}

std::string backup_state_text(const State& state)
{
    std::string out;
    TextWriter<TextLayout::pretty>(out).value(state);
    return out;
}

void write_backup_state(const fs::path& app_data, const State& state)
{
    write_file_atomic(app_data / std::string(state_file_name), backup_state_text(state));
}

} // namespace backup

} // namespace folvyn
