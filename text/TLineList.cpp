/*
 * Stores a growing, rising list of line numbers compactly. Every Group-th entry is kept whole,
 * together with the byte offset of its group. The entries between are unsigned distances from the
 * previous entry, seven bits per byte, with the top bit marking that more bytes follow. At decodes
 * one group; LowerBound binary searches the group starts and then scans a single group.
 */
#include <Orbalog/private/TLineList.h>

#include <algorithm>

namespace Orbalog {

void TLineList::Clear()
{
    std::lock_guard guard(FLock);
    // Swapping with empty vectors releases their memory, which clear alone would keep.
    std::vector<TGroup>().swap(FGroups);
    std::vector<std::uint8_t>().swap(FBytes);
    FCount = 0;
    FLast = -1;
}

void TLineList::Append(const std::int64_t *Lines, std::size_t Count)
{
    std::lock_guard guard(FLock);
    for (std::size_t i = 0; i < Count; ++i) {
        const std::int64_t line = Lines[i];
        if (FCount % std::int64_t(Group) == 0) {
            FGroups.push_back({line, FBytes.size()});
        } else {
            std::uint64_t distance = std::uint64_t(line - FLast);
            while (distance >= 0x80) {
                FBytes.push_back(std::uint8_t(distance | 0x80));
                distance >>= 7;
            }
            FBytes.push_back(std::uint8_t(distance));
        }
        FLast = line;
        ++FCount;
    }
}

std::int64_t TLineList::Count() const
{
    std::lock_guard guard(FLock);
    return FCount;
}

std::int64_t TLineList::AtLocked(std::int64_t Index) const
{
    if (Index < 0 || Index >= FCount)
        return -1;
    const TGroup &group = FGroups[std::size_t(Index / std::int64_t(Group))];
    const std::uint8_t *data = FBytes.data() + group.Offset;
    std::int64_t line = group.First;
    for (std::int64_t k = Index % std::int64_t(Group); k > 0; --k) {
        std::uint64_t distance = 0;
        int shift = 0;
        do {
            distance |= std::uint64_t(*data & 0x7F) << shift;
            shift += 7;
        } while (*data++ & 0x80);
        line += std::int64_t(distance);
    }
    return line;
}

std::int64_t TLineList::At(std::int64_t Index) const
{
    std::lock_guard guard(FLock);
    return AtLocked(Index);
}

std::int64_t TLineList::LowerBound(std::int64_t Line) const
{
    std::lock_guard guard(FLock);
    auto after = std::upper_bound(FGroups.begin(), FGroups.end(), Line,
                                  [](std::int64_t value, const TGroup &group) { return value < group.First; });
    // If every group starts above Line, index 0 is the first entry not below it. If no entry of
    // the found group reaches Line, the next group's first entry does, so end is returned.
    if (after == FGroups.begin())
        return 0;
    std::int64_t index = std::int64_t(after - FGroups.begin() - 1) * std::int64_t(Group);
    const std::int64_t end = std::min(FCount, index + std::int64_t(Group));
    for (; index < end; ++index)
        if (AtLocked(index) >= Line)
            return index;
    return end;
}

std::size_t TLineList::MemoryBytes() const
{
    std::lock_guard guard(FLock);
    return FGroups.capacity() * sizeof(TGroup) + FBytes.capacity();
}

} // namespace Orbalog
