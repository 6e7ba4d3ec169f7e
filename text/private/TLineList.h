#pragma once
// A growing, increasing list of line numbers or offsets kept compact: every
// 64th number whole, the others as the variable-length distance from the one
// before, so numbers that lie close together cost a byte or three each. One
// thread appends while others read; each call takes the list's lock briefly.

#include <Orbalog/OrbalogCoreExport.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace Orbalog {

class ORBALOG_CORE_EXPORT TLineList
{
public:
    static constexpr std::size_t Group = 64;

    void Clear();
    // Appends Count lines, each greater than the last one in the list.
    void Append(const std::int64_t *Lines, std::size_t Count);
    std::int64_t Count() const;
    // The Index-th line (from 0), or -1 past the end.
    std::int64_t At(std::int64_t Index) const;
    // The position of the first line at or after Line (Count() when none).
    std::int64_t LowerBound(std::int64_t Line) const;
    std::size_t MemoryBytes() const;

private:
    struct TGroup
    {
        std::int64_t First;
        std::uint64_t Offset; // of the group's distances in FBytes
    };
    std::int64_t AtLocked(std::int64_t Index) const;

    mutable std::mutex FLock;
    std::vector<TGroup> FGroups;
    std::vector<std::uint8_t> FBytes;
    std::int64_t FCount = 0;
    std::int64_t FLast = -1;
};

} // namespace Orbalog
