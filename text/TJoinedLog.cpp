/*
 * Builds one temporary file holding a log's kept copies followed by the live log, with a marker
 * line before each part, and then follows the log as it grows. Start prepares the output and runs
 * Join on a worker. Join's final Report, queued to the object's thread and filtered by generation,
 * joins the worker and starts the poll timer; from then on CheckLog appends new bytes on the
 * object's thread. FTaken is the log offset copied so far and is handed from the worker to
 * CheckLog. Because the timer starts only after the join, the two never write at once. FLineOpen
 * records whether the output ends inside a line.
 */
#include <Orbalog/private/TJoinedLog.h>

#include <Orbalog/Exception.h>
#include <Orbalog/private/TErrorRecordLink.h>

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <vector>

namespace Orbalog {

namespace {
// Copies go 1 << 20 = 1 MiB at a time.
constexpr std::size_t Block = std::size_t(1) << 20;
} // namespace

TJoinedLog::TJoinedLog(QObject *Parent)
    : QObject(Parent)
{
    FPoll.setInterval(PollInterval);
    // The timer is started only by the final Report, so CheckLog does not run while Join is
    // working.
    connect(&FPoll, &QTimer::timeout, this, &TJoinedLog::CheckLog);
}

TJoinedLog::~TJoinedLog()
{
    Stop();
}

QByteArray TJoinedLog::MarkerLine(const QString &File, TPart Part)
{
    // Only the file name, without its directories, goes into the marker; the markers end in CRLF.
    const QByteArray name = QFileInfo(File).fileName().toUtf8();
    switch (Part) {
    case TPart::Copy:
        return "====== " + name + ": a kept copy ======\r\n";
    case TPart::Log:
        return "====== " + name + ": the log ======\r\n";
    case TPart::Restarted:
        return "====== " + name + ": the log, started afresh ======\r\n";
    }
    // Reached only for a Part value outside the three cases; the empty marker is then skipped by
    // Write.
    return {};
}

void TJoinedLog::Start(const QString &LogPath)
{
    Stop();
    FLog.Open(LogPath);
    FLogPath = LogPath;
    FOutput = std::make_unique<QTemporaryFile>(QDir::tempPath() + QLatin1String("/orbalog-XXXXXX-")
                                               + QFileInfo(LogPath).fileName());
    if (!FOutput->open()) {
        const QString why = FOutput->errorString();
        // Stop releases FLog and the failed FOutput before the throw.
        Stop();
        throw EInOutError(EIO, "Cannot make a file to join " + LogPath.toStdString() + " into: " + why.toStdString());
    }
    // The new output is empty, so the first marker needs no line break before it.
    FLineOpen = false;
    FCancel = false;
    QStringList copies = TErrorRecordLink::KeptCopies(LogPath);
    // The copies are joined in the reverse of the order KeptCopies lists them.
    std::reverse(copies.begin(), copies.end());
    const std::uint64_t generation = ++FGeneration;
    // The list is captured by value, so the worker holds its own copy.
    FWorker = std::thread([this, generation, copies] { Join(generation, copies); });
}

void TJoinedLog::Join(std::uint64_t Generation, QStringList Copies)
{
    for (const QString &copy : Copies) {
        if (FCancel.load(std::memory_order_relaxed))
            return;
        Mark(copy, TPart::Copy);
        TFileReader reader;
        // An unreadable copy still gets its marker, followed by a note with the system's error
        // text, and the join goes on with the next copy.
        if (const int code = reader.TryOpen(copy); code != 0) {
            Write(QStringLiteral("(cannot be read: %1)\r\n").arg(QString::fromLocal8Bit(std::strerror(code))).toUtf8());
            continue;
        }
        CopyFrom(reader, 0, reader.Size());
        // Viewers are told after each copy, so the text grows while the join runs.
        Report(Generation, false);
    }
    Mark(FLogPath, TPart::Log);
    // The log's size is read once here; bytes written after this point are left for CheckLog,
    // which goes on from FTaken.
    FTaken = CopyFrom(FLog, 0, FLog.Size());
    Report(Generation, true);
}

void TJoinedLog::Report(std::uint64_t Generation, bool Done)
{
    QMetaObject::invokeMethod(
        this,
        [this, Generation, Done] {
            if (Generation != FGeneration)
                return;
            if (Done) {
                if (FWorker.joinable())
                    FWorker.join();
                // Polling begins only after the worker is joined, so CheckLog and Join never share
                // FOutput.
                FPoll.start();
            }
            Q_EMIT Appended();
        },
        Qt::QueuedConnection);
}

void TJoinedLog::Stop()
{
    FCancel = true;
    if (FWorker.joinable())
        FWorker.join();
    ++FGeneration;
    FPoll.stop();
    FLog.Close();
    FOutput.reset();
    // The next Start copies the log from its beginning.
    FTaken = 0;
}

bool TJoinedLog::Write(const QByteArray &Bytes)
{
    if (Bytes.isEmpty())
        return true;
    if (FOutput->write(Bytes) != Bytes.size())
        return false;
    // A failed write leaves FLineOpen as it was; on success it records whether the output now ends
    // inside a line, which Mark reads.
    FLineOpen = !Bytes.endsWith('\n');
    return true;
}

void TJoinedLog::Mark(const QString &File, TPart Part)
{
    // A file that ends inside a line leaves the marker its own line.
    if (FLineOpen)
        Write("\r\n");
    Write(MarkerLine(File, Part));
}

std::int64_t TJoinedLog::CopyFrom(const TFileReader &Reader, std::int64_t From, std::int64_t To)
{
    std::vector<char> buffer(Block);
    // Stops at To, on cancel, on a read that returns nothing or on a failed write; the offset it
    // returns tells the caller how far it actually got.
    while (From < To && !FCancel.load(std::memory_order_relaxed)) {
        const std::size_t got
            = Reader.ReadAt(From, buffer.data(), std::size_t(std::min<std::int64_t>(To - From, std::int64_t(Block))));
        // fromRawData wraps the buffer without copying it, and Write has used the bytes before the
        // next read refills the buffer.
        if (got == 0 || !Write(QByteArray::fromRawData(buffer.data(), qsizetype(got))))
            break;
        From += std::int64_t(got);
    }
    // Flushed so that readers of the temporary file see the bytes once Appended is emitted.
    FOutput->flush();
    return From;
}

void TJoinedLog::CheckLog()
{
    if (!FOutput)
        return;
    // A log emptied, cut or replaced was started afresh: what it held is
    // joined already (and kept as a copy if an auto reset kept it).
    if (!FLog.IsOpen() || FLog.IsReplaced(FLogPath) || FLog.Size() < FTaken) {
        if (FLog.TryOpen(FLogPath) != 0)
            return; // not there again yet
        Mark(FLogPath, TPart::Restarted);
        // The restarted log is copied from its first byte.
        FTaken = 0;
    }
    const std::int64_t size = FLog.Size();
    if (size <= FTaken)
        return;
    FTaken = CopyFrom(FLog, FTaken, size);
    Q_EMIT Appended();
}

} // namespace Orbalog
