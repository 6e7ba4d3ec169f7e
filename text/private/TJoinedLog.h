#pragma once
// A log and the copies an auto reset kept of it, as one text in the order
// they were written: the copies oldest first, then the log, each under a
// marker line that names it, copied block by block into a temporary file the
// viewer reads like any other. The log is then followed: what a tracer adds
// is appended, and a log started afresh (a StartTrace, an auto reset that
// keeps the old one as a copy) gets a marker of its own and goes on from its
// start, so nothing already shown moves. The log and its copies are only
// read.

#include <Orbalog/OrbalogCoreExport.h>
#include <Orbalog/private/TFileReader.h>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>
#include <QTimer>

#include <cstdint>
#include <memory>

namespace Orbalog {

class ORBALOG_CORE_EXPORT TJoinedLog : public QObject
{
    Q_OBJECT

public:
    static constexpr int PollInterval = 250;

    explicit TJoinedLog(QObject *Parent = nullptr);
    ~TJoinedLog() override;

    // The line that marks where File's text starts: a kept copy of the log,
    // the log, or the log started afresh while followed.
    enum class TPart { Copy, Log, Restarted };
    static QByteArray MarkerLine(const QString &File, TPart Part);

    // Joins LogPath's kept copies (those TErrorRecordLink::KeptCopies finds,
    // oldest first) and LogPath into a temporary file and
    // starts following LogPath (EInOutError when the log cannot be read or
    // no temporary file can be made; a copy that cannot be read is named
    // under its marker instead).
    void Start(const QString &LogPath);
    void Stop();
    QString JoinedPath() const { return FOutput ? FOutput->fileName() : QString(); }
    // Looks at the log now (the poll does every PollInterval ms).
    void CheckLog();

Q_SIGNALS:
    // Text was appended to the joined file.
    void Appended();

private:
    bool Write(const QByteArray &Bytes);
    // Copies [From, To) of Reader; answers where it stopped.
    std::int64_t CopyFrom(const TFileReader &Reader, std::int64_t From, std::int64_t To);
    void Mark(const QString &File, TPart Part);

    QString FLogPath;
    TFileReader FLog;
    std::int64_t FTaken = 0; // bytes of the log joined so far
    std::unique_ptr<QTemporaryFile> FOutput;
    bool FLineOpen = false; // the last byte written ends no line
    QTimer FPoll;
};

} // namespace Orbalog
