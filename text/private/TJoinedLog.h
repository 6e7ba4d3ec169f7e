#pragma once
// A log and the copies an auto reset kept of it, as one text in the order
// they were written: the copies oldest first, then the log, each under a
// marker line that names it, copied block by block on a worker thread into a
// temporary file the viewer reads like any other (and shows as it grows). The log is then followed: what a tracer adds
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

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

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
    // Whether the first pass (the copies and the log as it was) still runs.
    bool IsJoining() const noexcept { return FOutput && !FPoll.isActive(); }
    // The joined file's size once the first pass is out (0 until then).
    std::int64_t Size() const { return FOutput && !IsJoining() ? FOutput->size() : 0; }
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
    // The worker's pass over the copies and the log as it is now.
    void Join(std::uint64_t Generation, QStringList Copies);
    // Hands the worker's news to the GUI thread (dropped once stopped).
    void Report(std::uint64_t Generation, bool Done);

    QString FLogPath;
    TFileReader FLog;
    std::int64_t FTaken = 0; // bytes of the log joined so far
    std::unique_ptr<QTemporaryFile> FOutput;
    bool FLineOpen = false; // the last byte written ends no line
    QTimer FPoll;
    std::thread FWorker;
    std::atomic<bool> FCancel{false};
    std::uint64_t FGeneration = 0;
};

} // namespace Orbalog
