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
};

TCurrentText CurrentDateTimeTextAndSerial();

} // namespace Orbalog::Detail
