/*
 * Gives UTC timestamp text for a count of seconds or for now, through base/time.hpp.
 */
#include "platform/timestamps.hpp"

#include "base/time.hpp"

namespace folvyn::platform {

std::string format_utc_timestamp(std::int64_t seconds)
{
    return utc_timestamp(std::chrono::sys_seconds{std::chrono::seconds{seconds}});
}

std::string now_timestamp() { return utc_now(); }

} // namespace folvyn::platform
