#pragma once

#include "base/sqlite.hpp"

namespace folvyn::jobs {

// A transaction on the job table: "BEGIN DEFERRED", then "COMMIT" through
// commit(), or "ROLLBACK" when abandoned. The caller holds the connection lock.
class DeferredTransaction {
public:
    explicit DeferredTransaction(sqlite::Database& db)
        : m_db(db)
    {
        m_db.exec("BEGIN DEFERRED");
    }
    ~DeferredTransaction()
    {
        if (!m_done)
            sqlite3_exec(m_db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    DeferredTransaction(const DeferredTransaction&) = delete;
    DeferredTransaction& operator=(const DeferredTransaction&) = delete;

    void commit()
    {
        m_db.exec("COMMIT");
        m_done = true;
    }

private:
    sqlite::Database& m_db;
    bool m_done = false;
};

} // namespace folvyn::jobs
