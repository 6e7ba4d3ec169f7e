#pragma once
// The date-and-time text of the trace path with a number that tells whether
// it was written again. Internal to the platform layer and the engine.

#include <cstdint>
#include <string>

namespace Orbalog::Detail {

struct TCurrentText
{
    const std::string &Text; // CurrentDateTimeText()
    // Grows each time the calling thread's text is written again: the same
    // number on the same thread means the same text, without comparing it.
    std::uint64_t Serial;
    // The system clock's reading the text was checked against (UTC
    // microseconds, as fine as the coarse clock), or -1 when the text came
    // from another clock: a caller that needs the time as well takes it
    // from here rather than ask the clock again.
    std::int64_t Micros = -1;
};

TCurrentText CurrentDateTimeTextAndSerial();

} // namespace Orbalog::Detail
