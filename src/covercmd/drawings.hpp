#pragma once

// The cover drawings in flight, each with a stop flag of its own, keyed by
// book. A drawing registers itself for its whole run (CoverDrawing) with the
// stop flag of its TaskContext (a job's cancel flag, or a direct call's own
// flag); `stop_cover_generation` sets the flags of the drawings running at
// that moment. A stop asked for while nothing runs therefore reaches no later
// drawing, and stopping a cover drawing never touches the book assistant's
// flag (nor the other way round).
//
// Thread-safe: any thread may begin, end or stop drawings.

#include "app/state.hpp"

#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace folvyn::covercmd {

using StopFlag = std::shared_ptr<std::atomic<bool>>;

class CoverDrawings {
public:
    // Registers a drawing of the book's cover with its stop flag (a fresh
    // one, false, when none is given) and answers the flag.
    StopFlag begin(const std::string& book_id, StopFlag flag = nullptr);
    void end(const std::string& book_id, const StopFlag& flag);
    // Sets the flag of every drawing in flight; answers how many there were.
    std::size_t stop_all();
    // Sets the flags of the book's drawings in flight.
    std::size_t stop(std::string_view book_id);
    std::size_t running() const;

private:
    mutable std::mutex m_mutex;
    std::multimap<std::string, StopFlag, std::less<>> m_flags;
};

// The application's registry, created on first use as a managed state.
CoverDrawings& cover_drawings(app::App& app);

// One drawing's registration for as long as it lives.
class CoverDrawing {
public:
    CoverDrawing(CoverDrawings& drawings, std::string book_id, StopFlag flag = nullptr);
    ~CoverDrawing();
    CoverDrawing(const CoverDrawing&) = delete;
    CoverDrawing& operator=(const CoverDrawing&) = delete;

    // The drawing's stop flag: the one given, else a fresh one to give to the
    // TaskContext that draws.
    const StopFlag& stop_flag() const { return m_flag; }

private:
    CoverDrawings& m_drawings;
    std::string m_book_id;
    StopFlag m_flag;
};

} // namespace folvyn::covercmd
