#pragma once
// What a log's journal holds beyond the log's end, as the file viewer shows
// it after the file's last line: a marker line that says what follows and
// whose it is, then the lines themselves, all held in memory. Reading a
// journal changes nothing, neither the journal nor the log (the program
// that owns them may be running still).
//
// The lines keep the journal's line ends, so that a copy reads as the file
// will once they reach it; offsets count from the marker's first byte.

#include <Orbalog/TSearchOptions.h>

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Orbalog {

struct TJournalPreview;

class TJournalTail
{
public:
    // The marker line before the lines of Found, a preview of the journal
    // named Journal that holds records.
    static std::string Marker(const TJournalPreview &Found, const QString &Journal);

    // Reads the journal beside the log at LogPath anew. Returns whether what
    // is shown (the lines or the note) changed.
    bool Refresh(const QString &LogPath);
    void Clear();

    // The marker and the pending lines; 0 when the journal holds nothing.
    std::int64_t Lines() const noexcept { return std::int64_t(FStarts.size()); }
    // Line Index without its line end; empty past the tail.
    std::string_view Line(std::int64_t Index) const noexcept;
    // Where Line Index begins, and the line that holds Offset.
    std::int64_t Start(std::int64_t Index) const noexcept;
    std::int64_t LineAt(std::int64_t Offset) const noexcept;
    std::int64_t Size() const noexcept { return std::int64_t(FText.size()); }
    const std::string &Bytes() const noexcept { return FText; }
    // Whether the program that writes the log ran at the last Refresh.
    bool OwnerAlive() const noexcept { return FOwnerAlive; }
    // One line for a status bar: the records still to reach the file, or
    // why the journal could not be read; empty otherwise.
    QString Note() const { return FNote; }

    // The first hit (the last, searching backward) that starts in [From,
    // Before), or -1; Length is its length in bytes.
    std::int64_t Find(const QString &Pattern, const TSearchOptions &Options, std::int64_t From, std::int64_t Before,
                      std::int64_t &Length) const;

private:
    std::string FText;
    std::vector<std::size_t> FStarts;
    bool FOwnerAlive = false;
    QString FNote;
};

} // namespace Orbalog
