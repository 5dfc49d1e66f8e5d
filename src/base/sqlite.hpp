#pragma once

#include "base/cptr.hpp"
#include "base/error.hpp"

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace folvyn::sqlite {

// A thin layer over SQLite: RAII handles, one throwing check per call, and the
// library's own message in every error.

class Database;

// A failure reported by SQLite: the library's message, and its result code.
class DatabaseError : public Error {
public:
    DatabaseError(const std::string& message, int code)
        : Error(message)
        , m_code(code)
    {
    }
    int code() const { return m_code; }
    // The file is not a database or its content is malformed: opening it
    // again will not help, while a busy or locked file might.
    bool damaged() const;

private:
    int m_code;
};

class Statement {
public:
    Statement(Database& db, std::string_view sql);

    // Parameters are 1-based, as in SQL.
    Statement& bind(int index, std::string_view text);
    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, double value);
    Statement& bind_null(int index);
    Statement& bind(int index, const std::optional<std::string>& text);
    Statement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
    Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }

    // True while a row is available; false when the statement is done.
    bool step();
    // Runs to completion, ignoring rows.
    void run();
    void reset();

    // Columns are 0-based.
    bool is_null(int column) const;
    std::string text(int column) const;
    std::optional<std::string> optional_text(int column) const;
    std::int64_t integer(int column) const;
    double real(int column) const;

private:
    sqlite3* m_db;
    CPtr<sqlite3_stmt, sqlite3_finalize> m_statement;
};

enum class OpenMode { read_write_create, read_write, read_only };

class Database {
public:
    // Opens (and with read_write_create creates) the file; foreign keys on.
    explicit Database(const std::filesystem::path& path, OpenMode mode = OpenMode::read_write_create,
        std::chrono::milliseconds busy_time_out = std::chrono::milliseconds(5000));

    // Runs one or more statements without results.
    void exec(std::string_view sql);
    Statement prepare(std::string_view sql) { return Statement(*this, sql); }

    std::int64_t last_insert_rowid() const;
    int changes() const;
    sqlite3* handle() const { return m_db.get(); }
    std::string error_message() const;

private:
    CPtr<sqlite3, sqlite3_close_v2> m_db;
};

enum class Begin {
    immediate, // takes the write lock at once: read-modify-write cannot race another writer
    deferred, // takes locks as statements need them
};

// BEGIN IMMEDIATE (or DEFERRED) on construction; ROLLBACK unless commit()
// was called.
class Transaction {
public:
    explicit Transaction(Database& db, Begin begin = Begin::immediate);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Database& m_db;
    bool m_done = false;
};

} // namespace folvyn::sqlite
