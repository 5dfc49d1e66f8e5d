#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace folvyn {

using SystemTime = std::chrono::system_clock::time_point;

// "YYYY-MM-DDTHH:MM:SSZ" in UTC, to the second. Years outside 0..9999 are
// written with all their digits (and a sign when negative).
std::string utc_timestamp(SystemTime when);
std::string utc_timestamp(std::chrono::sys_seconds when);
std::string utc_now();

// Reads the form utc_timestamp writes; nullopt for anything else.
std::optional<SystemTime> parse_utc_timestamp(std::string_view text);

// A clock that tests can replace.
using Clock = std::function<SystemTime()>;
Clock system_clock();

} // namespace folvyn
