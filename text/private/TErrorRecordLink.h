#pragma once
// From a line of an error file to the log line it copies. An error-file
// record reads "%6d:%6d " (its own number, the log record's number) and the
// message; the log holds the same record as "%6d  " and the message, in the
// log beside the error file (same folder and base name, extension .log in any
// case, else any other extension), or, when the tracer has since started a
// fresh log, in one of the log's kept copies (the copy number put before the
// first '.' of the name, as auto reset names them: Trace0.log ... Trace10.log).
//
// The search reads whole files, so a window runs it off the GUI thread
// (TSearchTask) and may cancel it.

#include <Orbalog/OrbalogCoreExport.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <optional>

namespace Orbalog {

class TFileReader;

class ORBALOG_CORE_EXPORT TErrorRecordLink
{
public:
    struct TErrorLine
    {
        std::int64_t ErrorLine = 0;
        std::int64_t Record = 0;
        QByteArray Message;
    };

    struct TTarget
    {
        QString Path; // empty when no log holds the record
        std::int64_t Offset = -1; // of the record's line
        std::int64_t Line = -1; // its number, from 0
        bool SameMessage = false; // the log line carries the error line's message
    };

    // The parts of an error-file record line (its text without line end);
    // nothing for a separator line or any other text.
    static std::optional<TErrorLine> Parse(const QByteArray &Line);

    // The log an error file belongs to (the path it would have when none exists).
    static QString LogFor(const QString &ErrorPath);
    // The kept copies of a log that exist, newest first.
    static QStringList KeptCopies(const QString &LogPath);
    // The numbered name auto reset gives the Number-th copy of a log name.
    static QString CopyName(const QString &LogName, int Number);

    // Finds the record's line: in the log first, then in its kept copies; a
    // line with the same message wins over one with the number alone.
    static TTarget Locate(const QString &ErrorPath, const TErrorLine &Error, const std::atomic<bool> *Cancel = nullptr);

    // The offset of the line that starts with the record's "%6d  " prefix in
    // the file Reader holds, or -1; SameMessage tells whether the message
    // after it is Message (a log line cut at 80 characters may hold the start
    // of it only).
    static std::int64_t FindRecord(const TFileReader &Reader, std::int64_t Record, const QByteArray &Message,
                                   bool &SameMessage, const std::atomic<bool> *Cancel = nullptr);
    // The number of the line that holds Offset (counting line ends before it).
    static std::int64_t LineOf(const TFileReader &Reader, std::int64_t Offset);
};

} // namespace Orbalog
