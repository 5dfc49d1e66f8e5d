#include "platform/timestamps.hpp"

#include <chrono>
#include <cstdio>

namespace folvyn::platform {

namespace {

constexpr std::int64_t seconds_per_day = 86400;

// Floor division for a positive divisor.
std::int64_t floor_div(std::int64_t value, std::int64_t divisor)
{
    std::int64_t quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

void append_padded(std::string& out, std::int64_t value, int width)
{
    char buffer[32];
    int n = std::snprintf(buffer, sizeof buffer, "%0*lld", width, static_cast<long long>(value));
    out.append(buffer, static_cast<std::size_t>(n));
}

} // namespace

std::string format_utc_timestamp(std::int64_t seconds)
{
    // Days to civil date: the well-known era-based conversion (H. Hinnant,
    // "chrono-Compatible Low-Level Date Algorithms", days_from_civil inverse).
    const std::int64_t days = floor_div(seconds, seconds_per_day);
    const std::int64_t second_of_day = seconds - days * seconds_per_day;
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = yoe + 400 * era + (month <= 2 ? 1 : 0);

    std::string out;
    out.reserve(20);
    append_padded(out, year, 4);
    out += '-';
    append_padded(out, month, 2);
    out += '-';
    append_padded(out, day, 2);
    out += 'T';
    append_padded(out, second_of_day / 3600, 2);
    out += ':';
    append_padded(out, (second_of_day % 3600) / 60, 2);
    out += ':';
    append_padded(out, second_of_day % 60, 2);
    out += 'Z';
    return out;
}

std::string now_timestamp()
{
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    std::int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
    if (since_epoch.count() < 0)
        seconds = 0;
    return format_utc_timestamp(seconds);
}

} // namespace folvyn::platform
