#pragma once
// What a log's journal holds, as the log's own lines: for the recovery at a
// tracer's start and for a viewer that shows what a log is still to get.

#include <Orbalog/OrbalogCoreExport.h>
#include <Orbalog/private/TextJournal.h>

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <string>

namespace Orbalog {

// The records handed over that a journal holds and the buffer does not, as
// the log's lines (numbered on from the record before them, under separators
// of the times they were handed over), then its backtrace as one block. A
// handed record above Level goes into the block when within BacktraceLevel
// (-1: no backtrace), else nowhere. The same journal gives the same text.
ORBALOG_CORE_EXPORT std::string JournalRecordsText(const TJournalContents &Found, int Level, int BacktraceLevel);

// What the journal beside the log LogPath holds beyond the log's end,
// without changing anything (its owner may be running still).
struct TJournalPreview
{
    enum Outcome {
        None, // no journal
        Nothing, // a journal with nothing beyond the log's end
        Pending, // Text holds what the log is still to get
        Unreadable // damaged, another file's, or not readable: Reason says why
    };
    Outcome Result = None;
    // Whole lines that follow the log's last byte; when the log ends in a
    // cut line (CutLine), the first of them is that line's missing part.
    QByteArray Text;
    bool CutLine = false;
    std::int32_t Records = 0; // record lines among them (a cut one counts)
    bool OwnerAlive = false; // the process that writes the log is running
    std::int64_t Pid = 0;
    QString Reason;
};
ORBALOG_CORE_EXPORT TJournalPreview PreviewJournal(const QString &LogPath);

} // namespace Orbalog
