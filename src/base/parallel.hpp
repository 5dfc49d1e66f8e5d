#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace folvyn {

// Calls each(i) for every i below `count`, on up to eight threads, this one
// among them, taking the next index as each call ends; returns when all
// calls have. `each` must not throw.
template <class Each>
void for_each_index_in_parallel(std::size_t count, const Each& each)
{
    std::atomic<std::size_t> next = 0;
    const auto work = [&] {
        for (std::size_t i; (i = next++) < count;)
            each(i);
    };
    const std::size_t threads = std::min<std::size_t>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u), count);
    std::vector<std::jthread> helpers;
    for (std::size_t t = 1; t < threads; ++t)
        helpers.emplace_back(work);
    work();
}

} // namespace folvyn
