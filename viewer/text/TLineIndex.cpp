/*
 * Stores each line's length as a 7-bit variable-length number in fixed pages, 128 lines to a
 * block. Append encodes under the lock and publishes the new end and count after the bytes; Range
 * and LineAt find a line's block, then decode from its start, so a lookup reads at most 128
 * numbers.
 */
#include <Orbalog/private/TLineIndex.h>

#include <algorithm>

namespace Orbalog {

namespace {

inline std::uint64_t ReadNumber(const std::uint8_t *&Data)
{
    // Low seven bits come first and a set high bit means another byte follows: 300 is written as
    // 0xAC 0x02 and read back as 0x2C | 2 << 7.
    std::uint64_t value = *Data & 0x7F;
    int shift = 7;
    while (*Data++ & 0x80) {
        value |= std::uint64_t(*Data & 0x7F) << shift;
        shift += 7;
    }
    return value;
}

inline std::uint8_t *WriteNumber(std::uint8_t *Out, std::uint64_t Value)
{
    while (Value >= 0x80) {
        *Out++ = std::uint8_t(Value | 0x80);
        Value >>= 7;
    }
    *Out++ = std::uint8_t(Value);
    return Out;
}

} // namespace

void TLineIndex::Clear()
{
    std::lock_guard guard(FLock);
    // Swapping with empty vectors frees their storage, which clear() would keep.
    std::vector<TBlock>().swap(FBlocks);
    std::vector<std::unique_ptr<std::uint8_t[]>>().swap(FPages);
    // A full page forces the next OpenBlock to allocate one.
    FPageUsed = PageSize;
    FLines.store(0, std::memory_order_release);
    FEnd.store(0, std::memory_order_release);
    FLongest.store(0, std::memory_order_relaxed);
}

void TLineIndex::OpenBlock(std::int64_t Start)
{
    // A block's numbers must lie contiguously in one page; MaxBlockBytes allows 10 bytes each, the
    // most a 64-bit value takes. Pages never move, so blocks already written keep their place.
    if (FPageUsed + MaxBlockBytes > PageSize) {
        FPages.push_back(std::make_unique<std::uint8_t[]>(PageSize));
        FPageUsed = 0;
    }
    FBlocks.push_back({Start, std::uint32_t(FPages.size() - 1),
                       std::uint32_t(FPageUsed)});
}

void TLineIndex::Append(const std::int64_t *Ends, std::size_t Count)
{
    std::lock_guard guard(FLock);
    std::int64_t lines = FLines.load(std::memory_order_relaxed);
    std::int64_t end = FEnd.load(std::memory_order_relaxed);
    std::int64_t longest = FLongest.load(std::memory_order_relaxed);
    std::uint8_t *out = FPages.empty() ? nullptr : FPages.back().get() + FPageUsed;
    for (std::size_t i = 0; i < Count; ++i) {
        // Every 128th line opens a block at the current end offset, so block k begins with line k
        // * 128.
        if (lines % LinesPerBlock == 0) {
            OpenBlock(end);
            out = FPages.back().get() + FPageUsed;
        }
        // Ends must increase past End(), so each length is positive and includes the terminator.
        const std::int64_t length = Ends[i] - end;
        longest = std::max(longest, length);
        std::uint8_t *next = WriteNumber(out, std::uint64_t(length));
        FPageUsed += std::size_t(next - out);
        out = next;
        end = Ends[i];
        ++lines;
    }
    FLongest.store(longest, std::memory_order_relaxed);
    FEnd.store(end, std::memory_order_release);
    // The count is stored last, with release, so a reader that sees it through Lines() also sees
    // the end and the encoded lengths.
    FLines.store(lines, std::memory_order_release);
}

bool TLineIndex::Range(std::int64_t Line, std::int64_t &Start, std::int64_t &Next) const
{
    if (Line < 0 || Line >= Lines())
        return false;
    std::lock_guard guard(FLock);
    const TBlock &block = FBlocks[std::size_t(Line / LinesPerBlock)];
    const std::uint8_t *data = BlockData(block);
    std::int64_t start = block.Start;
    for (std::int64_t i = Line % LinesPerBlock; i > 0; --i)
        start += std::int64_t(ReadNumber(data));
    Start = start;
    Next = start + std::int64_t(ReadNumber(data));
    return true;
}

std::int64_t TLineIndex::LineAt(std::int64_t Offset) const
{
    std::lock_guard guard(FLock);
    const std::int64_t lines = FLines.load(std::memory_order_relaxed);
    if (Offset >= FEnd.load(std::memory_order_relaxed))
        return lines;
    if (Offset <= 0)
        return 0;
    // The block before the first one starting after Offset holds it; it exists because Offset is
    // positive and block 0 starts at 0.
    auto after = std::upper_bound(FBlocks.begin(), FBlocks.end(), Offset,
                                  [](std::int64_t value, const TBlock &block) { return value < block.Start; });
    const std::size_t blockIndex = std::size_t(after - FBlocks.begin()) - 1;
    const std::uint8_t *data = BlockData(FBlocks[blockIndex]);
    std::int64_t line = std::int64_t(blockIndex) * LinesPerBlock;
    std::int64_t start = FBlocks[blockIndex].Start;
    for (;;) {
        start += std::int64_t(ReadNumber(data));
        // Stops once Offset lies before this line's end, or at the last line.
        if (Offset < start || line + 1 >= lines)
            return line;
        ++line;
    }
}

std::size_t TLineIndex::MemoryBytes() const
{
    std::lock_guard guard(FLock);
    // Pages count in full even when partly used.
    return FBlocks.capacity() * sizeof(TBlock) + FPages.capacity() * sizeof(FPages[0]) + FPages.size() * PageSize;
}

} // namespace Orbalog
