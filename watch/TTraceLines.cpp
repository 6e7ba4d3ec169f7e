/*
 * Keeps trace lines in a ring of reusable string slots: FHead is the oldest line's slot, and Slot
 * maps an index to its slot modulo the slot count. Removing from the front only moves FHead and
 * raises FFirstSerial. Each change goes through Changed, which reports OnChange at once, or only
 * once at the outermost EndUpdate when inside BeginUpdate/EndUpdate.
 */
#include <Orbalog/TTraceLines.h>

#include <Orbalog/private/TLineDecoder.h>

#include <QString>

#include <limits>

#include <utility>

namespace Orbalog {

TTraceLines::TTraceLines() = default;
TTraceLines::~TTraceLines() = default;

QString TTraceLines::Line(int Index) const
{
    return TLineDecoder::Shown(Strings(Index), 0, std::numeric_limits<std::int64_t>::max());
}

void TTraceLines::Add(std::string_view Line)
{
    // A full ring grows first. The empty ring counts as full (0 == 0 on the first Add), and its
    // first growth gives 16 slots.
    if (FCount == FSlots.size())
        Grow();
    FSlots[Slot(FCount)].assign(Line.data(), Line.size());
    ++FCount;
    Changed();
}

void TTraceLines::AddStrings(const TTraceLines &Lines)
{
    if (Lines.FCount == 0)
        return;
    BeginUpdate();
    for (std::size_t i = 0; i < Lines.FCount; ++i)
        Add(Lines.FSlots[Lines.Slot(i)]);
    EndUpdate();
}

void TTraceLines::Delete(int Index)
{
    const auto index = static_cast<std::size_t>(Index);
    if (Index < 0 || index >= FCount)
        return;
    if (index == 0) {
        FHead = Slot(1);
        ++FFirstSerial;
    } else {
        // Close the gap by moving the later lines forward, keeping the slots.
        for (std::size_t i = index; i + 1 < FCount; ++i)
            std::swap(FSlots[Slot(i)], FSlots[Slot(i + 1)]);
    }
    --FCount;
    Changed();
}

void TTraceLines::Clear()
{
    if (FCount == 0)
        return;
    // Serials keep counting: a first serial of 10 with 3 lines becomes 13, which is then the next
    // line's serial.
    FFirstSerial += static_cast<std::int64_t>(FCount);
    FHead = 0;
    FCount = 0;
    Changed();
}

void TTraceLines::EndUpdate()
{
    if (--FUpdating > 0 || !FChangedInUpdate)
        return;
    FChangedInUpdate = false;
    if (OnChange)
        OnChange();
}

// Doubles the slots, laying the lines out from slot 0 again.
void TTraceLines::Grow()
{
    // For example, 16 full slots with head 5 are copied in order into slots 0 to 15 of 32, and the
    // next Add fills slot 16.
    std::vector<std::string> grown(FSlots.empty() ? 16 : FSlots.size() * 2);
    for (std::size_t i = 0; i < FCount; ++i)
        grown[i] = std::move(FSlots[Slot(i)]);
    FSlots = std::move(grown);
    FHead = 0;
}

void TTraceLines::Changed()
{
    if (FUpdating > 0) {
        FChangedInUpdate = true;
        return;
    }
    if (OnChange)
        OnChange();
}

} // namespace Orbalog
