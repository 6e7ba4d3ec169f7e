#pragma once
// Unpacks a file compressed with gzip into a temporary file, in a stream on a
// worker thread, so the text side reads it like any other file: the reader,
// the index, search and the filters need nothing of their own, and neither
// the compressed nor the unpacked text is ever held whole in memory. The
// unpacked file grows as the worker goes, so a document opened on it shows
// the first screen as soon as the first block is out and indexes the rest as
// it arrives. Files of several gzip members (as `cat a.gz b.gz` makes) unpack
// as one. The compressed file is only read; the temporary file is removed
// with the unpacker.

#include <Orbalog/OrbalogCoreExport.h>
#include <Orbalog/private/TFileReader.h>

#include <QObject>
#include <QString>
#include <QTemporaryFile>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

namespace Orbalog {

class ORBALOG_CORE_EXPORT TGzipUnpacker : public QObject
{
    Q_OBJECT

public:
    // Unpacked bytes written between two Progress signals at most.
    static constexpr std::size_t OutputBlock = std::size_t(1) << 20;

    explicit TGzipUnpacker(QObject *Parent = nullptr);
    ~TGzipUnpacker() override;

    // Whether Path holds gzip data (its first bytes say so) or is named so.
    static bool IsGzip(const QString &Path);

    // Opens Path (EInOutError when it cannot be read, or no temporary file
    // can be made) and starts unpacking it; UnpackedPath names the result at
    // once (empty until the first block is out).
    void Start(const QString &Path);
    // Ends a run (waits for the worker) and removes the unpacked file.
    void Stop();

    QString UnpackedPath() const { return FOutput ? FOutput->fileName() : QString(); }
    bool IsRunning() const noexcept { return FRunning; }
    // Why the last run failed; empty while running or when it went through.
    QString Error() const { return FError; }
    // The compressed bytes read and the unpacked bytes written so far.
    std::int64_t Read() const noexcept { return FRead.load(std::memory_order_relaxed); }
    std::int64_t Written() const noexcept { return FWritten.load(std::memory_order_relaxed); }

Q_SIGNALS:
    // More was unpacked: Read of Total compressed bytes, Written unpacked.
    void Progress(qint64 Read, qint64 Total, qint64 Written);
    // The run ended: the whole file was unpacked, or why not.
    void Finished(bool Ok, const QString &Error);

private:
    void Run(std::uint64_t Generation);
    // Hands an event of the worker's run to the GUI thread (dropped when
    // the run has been stopped since).
    void Report(std::uint64_t Generation, bool Done, const QString &Error);

    TFileReader FInput;
    std::unique_ptr<QTemporaryFile> FOutput;
    std::thread FWorker;
    std::atomic<bool> FCancel{false};
    std::atomic<std::int64_t> FRead{0};
    std::atomic<std::int64_t> FWritten{0};
    std::int64_t FTotal = 0;
    std::uint64_t FGeneration = 0;
    bool FRunning = false;
    QString FError;
};

} // namespace Orbalog
