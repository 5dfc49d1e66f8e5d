/*
 * Keeps a mutex-guarded map from book to stop flags, through which one thread can stop drawings
 * that run on others. A CoverDrawing adds its entry when constructed and removes it when
 * destroyed. Stopping only sets the flag: the entry stays until the drawing ends, so the counts
 * include drawings already told to stop.
 */
#include "covercmd/drawings.hpp"

namespace folvyn::covercmd {

StopFlag CoverDrawings::begin(const std::string& book_id, StopFlag flag)
{
    if (!flag)
        flag = std::make_shared<std::atomic<bool>>(false);
    std::lock_guard lock(m_mutex);
    m_flags.emplace(book_id, flag);
    return flag;
}

void CoverDrawings::end(const std::string& book_id, const StopFlag& flag)
{
    std::lock_guard lock(m_mutex);
    auto [first, last] = m_flags.equal_range(book_id);
    for (auto it = first; it != last; ++it) {
        // Flags are matched by pointer, not by value, so with two drawings of one book only the
        // entry of the one that ended goes.
        if (it->second == flag) {
            m_flags.erase(it);
            return;
        }
    }
}

std::size_t CoverDrawings::stop_all()
{
    std::lock_guard lock(m_mutex);
    for (auto& [id, flag] : m_flags)
        flag->store(true);
    return m_flags.size();
}

std::size_t CoverDrawings::stop(std::string_view book_id)
{
    std::lock_guard lock(m_mutex);
    std::size_t count = 0;
    auto [first, last] = m_flags.equal_range(book_id);
    for (auto it = first; it != last; ++it, ++count)
        it->second->store(true);
    return count;
}

std::size_t CoverDrawings::running() const
{
    std::lock_guard lock(m_mutex);
    return m_flags.size();
}

CoverDrawings& cover_drawings(app::App& app)
{
    if (auto drawings = app.try_state<CoverDrawings>())
        return *drawings;
    // Two first callers may race: manage keeps the first registration.
    app.manage(std::make_shared<CoverDrawings>());
    return *app.try_state<CoverDrawings>();
}

// The flag is registered under m_book_id because book_id has been moved from by then; this relies
// on m_book_id being declared before m_flag.
CoverDrawing::CoverDrawing(CoverDrawings& drawings, std::string book_id, StopFlag flag)
    : m_drawings(drawings)
    , m_book_id(std::move(book_id))
    , m_flag(drawings.begin(m_book_id, std::move(flag)))
{
}

CoverDrawing::~CoverDrawing() { m_drawings.end(m_book_id, m_flag); }

} // namespace folvyn::covercmd
