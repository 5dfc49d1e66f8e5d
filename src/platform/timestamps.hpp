#pragma once

#include <cstdint>
#include <string>

namespace folvyn::platform {

// "YYYY-MM-DDTHH:MM:SSZ" (proleptic Gregorian, UTC) of a count of seconds
// since 1970-01-01T00:00:00Z; negative counts give earlier dates, and a year
// above 9999 is written with all its digits. For the years 1970 to 9999 the
// byte order of two stamps is their time order.
std::string format_utc_timestamp(std::int64_t seconds);

// The current UTC time to the whole second.
std::string now_timestamp();

} // namespace folvyn::platform
