/*
 * Converts between time points and UTC text, and supplies the current time. Formatting splits a
 * count of seconds into a calendar date and a time of day; parsing takes just the fixed
 * 20-character layout, checks the fields and puts them together again.
 */
#include "base/time.hpp"

#include <cstdio>

namespace folvyn {

// Rounding down, not towards zero, keeps times before 1970 right: half a second before the epoch
// becomes 23:59:59 of the day before, not 00:00:00.
std::string utc_timestamp(SystemTime when) { return utc_timestamp(std::chrono::floor<std::chrono::seconds>(when)); }

std::string utc_timestamp(std::chrono::sys_seconds seconds)
{
    using namespace std::chrono;
    auto days = floor<std::chrono::days>(seconds);
    year_month_day date{days};
    hh_mm_ss time{seconds - days};
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
        static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), static_cast<int>(time.hours().count()),
        static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()));
    return buffer;
}

std::string utc_now() { return utc_timestamp(std::chrono::system_clock::now()); }

std::optional<SystemTime> parse_utc_timestamp(std::string_view text)
{
    using namespace std::chrono;
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text[19] != 'Z')
        return std::nullopt;
    // Gives -1 at the first character that is not a digit, so the range checks below refuse it as
    // a negative number.
    auto number = [&](size_t at, size_t len) -> int {
        int value = 0;
        for (size_t i = at; i < at + len; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return -1;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    int y = number(0, 4), mo = number(5, 2), d = number(8, 2), h = number(11, 2), mi = number(14, 2), s = number(17, 2);
    if (y < 0 || mo < 0 || d < 0 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59)
        return std::nullopt;
    year_month_day date{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    // Refuses dates the calendar does not have, such as 2023-02-30 or a month 0.
    if (!date.ok())
        return std::nullopt;
    return sys_days{date} + hours{h} + minutes{mi} + seconds{s};
}

Clock system_clock()
{
    return [] { return std::chrono::system_clock::now(); };
}

} // namespace folvyn
