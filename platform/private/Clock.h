#pragma once
// The system's clocks, in plain numbers: the wall clock read precisely or
// cheaply, and the local zone's offset from UTC at a moment. The system's
// implementation lives in platform/posix/Clock.cpp.

#include <Orbalog/OrbalogCoreExport.h>

#include <cstdint>

namespace Orbalog {

// The wall clock, in microseconds since the epoch.
ORBALOG_CORE_EXPORT std::int64_t NowMicros() noexcept;

// The wall clock read cheaply (a read of memory on most systems): it lags
// NowMicros by less than CoarseClockLag nanoseconds.
ORBALOG_CORE_EXPORT std::int64_t CoarseNowMicros() noexcept;
// Seconds and nanoseconds of the cheap clock; false when there is none.
ORBALOG_CORE_EXPORT bool CoarseNow(std::int64_t &Seconds, std::int64_t &Nanos) noexcept;
// Seconds and nanoseconds of the precise clock.
ORBALOG_CORE_EXPORT void PreciseNow(std::int64_t &Seconds, std::int64_t &Nanos) noexcept;
// The cheap clock's resolution in nanoseconds; a second or more when the
// system has no cheap clock.
ORBALOG_CORE_EXPORT std::int64_t CoarseClockLag() noexcept;

// A clock that never goes back, in milliseconds from an arbitrary start.
ORBALOG_CORE_EXPORT std::int64_t MonotonicMillis() noexcept;

// The local zone's offset from UTC, in seconds, at Second since the epoch
// (0 when the system cannot say).
ORBALOG_CORE_EXPORT std::int64_t ZoneOffsetAt(std::int64_t Second) noexcept;

} // namespace Orbalog
