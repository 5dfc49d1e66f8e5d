#pragma once

#include <utility>

namespace folvyn {

// Rethrows the exception in flight (call inside a catch block) as Error with
// its own message alone, without its causes: for answers that name what
// went wrong but keep the lower layers' detail out of the window. A failed
// allocation passes as it is, so it still reads as out_of_memory_text; so
// does anything that is not a std::exception.
[[noreturn]] void rethrow_own_message();

// Runs the work and answers what it answers; what it throws leaves as
// rethrow_own_message makes it.
template <class Work>
auto own_message_only(Work&& work) -> decltype(std::forward<Work>(work)())
{
    try {
        return std::forward<Work>(work)();
    } catch (...) {
        rethrow_own_message();
    }
}

} // namespace folvyn
