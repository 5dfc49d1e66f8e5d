/*
 * Wraps SQLite connections, prepared statements and transactions in owning objects and turns
 * failing result codes into DatabaseError. A statement keeps the connection's raw handle and a
 * transaction keeps a reference to the Database, so the Database must stay alive while either is
 * in use. A statement is bound, stepped and read row by row, and reset() readies it for another
 * round.
 */
#include "base/sqlite.hpp"

#include "base/error.hpp"
#include "base/files.hpp"

namespace folvyn::sqlite {

namespace {

[[noreturn]] void fail(sqlite3* db, int code)
{
    // Without a connection there is no message to ask for, so the code's general text is used.
    // With one, the extended code is stored, which is why damaged() has to reduce it first.
    throw DatabaseError(db ? sqlite3_errmsg(db) : sqlite3_errstr(code), db ? sqlite3_extended_errcode(db) : code);
}

void check(sqlite3* db, int code)
{
    if (code != SQLITE_OK)
        fail(db, code);
}

} // namespace

bool DatabaseError::damaged() const
{
    // The low 8 bits of an extended code are its primary code: SQLITE_CORRUPT_INDEX is 779, and
    // 779 & 0xff is 11, SQLITE_CORRUPT.
    const int primary = m_code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

Database::Database(const std::filesystem::path& path, OpenMode mode, std::chrono::milliseconds busy_time_out)
{
    int flags = SQLITE_OPEN_FULLMUTEX;
    switch (mode) {
    case OpenMode::read_write_create:
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        break;
    case OpenMode::read_write:
        flags |= SQLITE_OPEN_READWRITE;
        break;
    case OpenMode::read_only:
        flags |= SQLITE_OPEN_READONLY;
        break;
    }
    // Something else under the file's name is not opened: SQLite would wait
    // for ever on a FIFO and write through a link. It counts as a damaged file.
    if (const auto other = not_a_stored_file(path))
        throw DatabaseError(path.string() + " is " + *other + ", not a database file", SQLITE_NOTADB);
    sqlite3* raw = nullptr;
    int code = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    // SQLite usually hands back a handle even when opening fails, and that handle must be closed
    // too. Owning it before the check takes care of this, and fail() can still read the message
    // from it.
    m_db.reset(raw);
    if (code != SQLITE_OK)
        fail(raw, code);
    check(raw, sqlite3_busy_timeout(raw, static_cast<int>(busy_time_out.count())));
    // SQLite keeps this setting per connection, so it is made again at each opening.
    exec("PRAGMA foreign_keys=ON;");
}

void Database::exec(std::string_view sql)
{
    char* message = nullptr;
    int code = sqlite3_exec(m_db.get(), std::string(sql).c_str(), nullptr, nullptr, &message);
    if (code != SQLITE_OK) {
        // The message was allocated by SQLite: it is copied before it is freed, and freed before
        // the throw.
        std::string text = message ? message : sqlite3_errstr(code);
        sqlite3_free(message);
        throw DatabaseError(text, code);
    }
}

std::int64_t Database::last_insert_rowid() const { return sqlite3_last_insert_rowid(m_db.get()); }
int Database::changes() const { return sqlite3_changes(m_db.get()); }
std::string Database::error_message() const { return sqlite3_errmsg(m_db.get()); }

Statement::Statement(Database& db, std::string_view sql)
    : m_db(db.handle())
{
    sqlite3_stmt* raw = nullptr;
    int code = sqlite3_prepare_v2(m_db, sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
    m_statement.reset(raw);
    check(m_db, code);
}

Statement& Statement::bind(int index, std::string_view text)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the caller's buffer may be
    // gone by the time the statement runs.
    check(m_db,
        sqlite3_bind_text(m_statement.get(), index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
    return *this;
}

Statement& Statement::bind(int index, std::int64_t value)
{
    check(m_db, sqlite3_bind_int64(m_statement.get(), index, value));
    return *this;
}

Statement& Statement::bind(int index, double value)
{
    check(m_db, sqlite3_bind_double(m_statement.get(), index, value));
    return *this;
}

Statement& Statement::bind_null(int index)
{
    check(m_db, sqlite3_bind_null(m_statement.get(), index));
    return *this;
}

Statement& Statement::bind(int index, const std::optional<std::string>& text)
{
    return text ? bind(index, std::string_view(*text)) : bind_null(index);
}

bool Statement::step()
{
    int code = sqlite3_step(m_statement.get());
    if (code == SQLITE_ROW)
        return true;
    if (code == SQLITE_DONE)
        return false;
    fail(m_db, code);
}

void Statement::run()
{
    while (step()) { }
}

void Statement::reset()
{
    // Resetting alone keeps the bound values. Clearing them as well means that a parameter not
    // bound again is NULL, not a leftover of the last round.
    sqlite3_reset(m_statement.get());
    sqlite3_clear_bindings(m_statement.get());
}

bool Statement::is_null(int column) const { return sqlite3_column_type(m_statement.get(), column) == SQLITE_NULL; }

std::string Statement::text(int column) const
{
    // The text is fetched before its size because fetching may convert the value, and the size
    // must be that of the converted text.
    const auto* data = sqlite3_column_text(m_statement.get(), column);
    int size = sqlite3_column_bytes(m_statement.get(), column);
    return data ? std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(size)) : std::string();
}

std::optional<std::string> Statement::optional_text(int column) const
{
    if (is_null(column))
        return std::nullopt;
    return text(column);
}

std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(m_statement.get(), column); }
double Statement::real(int column) const { return sqlite3_column_double(m_statement.get(), column); }

Transaction::Transaction(Database& db, Begin begin)
    : m_db(db)
{
    m_db.exec(begin == Begin::immediate ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED");
}

Transaction::~Transaction()
{
    // A destructor must not throw, so this goes around exec() and drops the result.
    if (!m_done)
        sqlite3_exec(m_db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit()
{
    // The flag is set after COMMIT has succeeded. If COMMIT throws, for example because the
    // database is busy, the destructor still rolls back.
    m_db.exec("COMMIT");
    m_done = true;
}

} // namespace folvyn::sqlite
