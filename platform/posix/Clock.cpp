// The system's clocks on a POSIX system: clock_gettime(2) and the C
// library's zone rules.

#include <Orbalog/private/Clock.h>

#include <ctime>
#include <mutex>

namespace Orbalog {

std::int64_t NowMicros() noexcept
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // The nanoseconds are truncated; e.g. tv_sec 2 and tv_nsec 1500999 give 2001500 microseconds.
    return std::int64_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

std::int64_t CoarseNowMicros() noexcept
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return std::int64_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

bool CoarseNow(std::int64_t &Seconds, std::int64_t &Nanos) noexcept
{
    timespec now{};
    // CoarseNow is the only clock here that reports failure; the others ignore the return value.
    if (clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0)
        return false;
    Seconds = now.tv_sec;
    Nanos = now.tv_nsec;
    return true;
}

void PreciseNow(std::int64_t &Seconds, std::int64_t &Nanos) noexcept
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    Seconds = now.tv_sec;
    Nanos = now.tv_nsec;
}

std::int64_t CoarseClockLag() noexcept
{
    // This is computed once; if the resolution cannot be read or reaches a full second, one second
    // in nanoseconds is assumed.
    static const std::int64_t lag = [] {
        timespec res{};
        if (clock_getres(CLOCK_REALTIME_COARSE, &res) != 0 || res.tv_sec != 0)
            return std::int64_t(1000000000);
        return std::int64_t(res.tv_nsec);
    }();
    return lag;
}

std::int64_t MonotonicMillis() noexcept
{
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    // The monotonic clock does not jump when the wall clock is set.
    return std::int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::int64_t ZoneOffsetAt(std::int64_t Second) noexcept
{
    static std::once_flag zoneLoaded;
    // tzset runs once, so localtime_r uses the loaded zone rules; if the conversion fails, the
    // offset is 0, and otherwise tm_gmtoff gives seconds east of UTC.
    std::call_once(zoneLoaded, [] { tzset(); });
    const std::time_t t = static_cast<std::time_t>(Second);
    std::tm local{};
    return localtime_r(&t, &local) != nullptr ? local.tm_gmtoff : 0;
}

} // namespace Orbalog
