#pragma once
// A list of text lines, the model of a trace display: lines are appended at
// the end and removed from the front. Slots are reused, so a list trimmed to
// a limit appends and deletes without allocating once it has reached it.

#include <Orbalog/OrbalogWidgetsExport.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QString;

namespace Orbalog {

/// A list of text lines (UTF-8 bytes), the model of a trace display: lines are
/// appended at the end and removed from the front. Slots are reused, so a list
/// trimmed to a limit appends and deletes without allocating once it has
/// reached it. Not synchronised: one thread (the display's) uses it.
class ORBALOG_WIDGETS_EXPORT TTraceLines
{
public:
    /// An empty list.
    TTraceLines();
    ~TTraceLines();
    TTraceLines(const TTraceLines &) = delete;
    TTraceLines &operator=(const TTraceLines &) = delete;

    /// The number of lines.
    int Count() const { return static_cast<int>(FCount); }
    /// The bytes of line Index (0 is the oldest), valid until the list changes;
    /// Index must be below Count.
    std::string_view Strings(int Index) const { return FSlots[Slot(static_cast<std::size_t>(Index))]; }
    /// Line Index as the display shows it (UTF-8, other bytes as Latin-1).
    QString Line(int Index) const;

    /// Appends a line.
    void Add(std::string_view Line);
    /// Appends every line of Lines.
    void AddStrings(const TTraceLines &Lines);
    /// Removes line Index; Index must be below Count.
    void Delete(int Index);
    /// Removes every line.
    void Clear();

    /// Starts an update: changes until the matching EndUpdate are reported once.
    void BeginUpdate() { ++FUpdating; }
    /// Ends an update, reporting OnChange if anything changed in it.
    void EndUpdate();

    /// Called after every change outside an update, and at the end of an
    /// update that changed something.
    std::function<void()> OnChange;

    /// The serial number of the first line: grows by one for every line
    /// removed from the front, so a line keeps its serial while older ones go.
    std::int64_t FirstSerial() const { return FFirstSerial; }

private:
    std::size_t Slot(std::size_t Index) const { return (FHead + Index) % FSlots.size(); }
    void Grow();
    void Changed();

    std::vector<std::string> FSlots;
    std::size_t FHead = 0;
    std::size_t FCount = 0;
    std::int64_t FFirstSerial = 0;
    int FUpdating = 0;
    bool FChangedInUpdate = false;
};

} // namespace Orbalog
