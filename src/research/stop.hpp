#pragma once

// The stop switch of research runs, shared by every command and task for the
// life of the process: stop_research sets it, a run clears it when it starts
// and reads it between steps (or hands flag() to the HTTP client or a
// TaskContext). Because the start of a run clears it, a stop sent while
// nothing runs has no effect on the next run.

#include "app/state.hpp"

#include <atomic>
#include <memory>

namespace folvyn::research {

class RunStop {
public:
    explicit RunStop(const app::Store& store)
        : m_flag(store.research_stop)
    {
    }

    // stop_research: asks the running research to wind up; does not wait.
    void request() const noexcept { m_flag->store(true); }
    // At the start of a run.
    void begin_run() const noexcept { m_flag->store(false); }
    bool requested() const noexcept { return m_flag->load(); }
    // The shared flag itself, for work that polls a std::atomic<bool>.
    const std::shared_ptr<std::atomic<bool>>& flag() const noexcept { return m_flag; }

private:
    std::shared_ptr<std::atomic<bool>> m_flag;
};

} // namespace folvyn::research
