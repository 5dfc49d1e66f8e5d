#pragma once

#include <functional>

namespace folvyn::shell {

// Runs the task on the GTK main thread (from the default main context's idle
// queue). Safe to call from any thread; tasks run in the order posted.
using Task = std::function<void()>;
void post_to_main(Task task);

} // namespace folvyn::shell
