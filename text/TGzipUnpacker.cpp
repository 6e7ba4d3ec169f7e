/*
 * Unpacks a gzip file into a temporary file on a worker thread and reports progress back on the
 * object's own thread. Start stops any earlier run, opens the input and a temporary output, resets
 * the counters and launches Run under a fresh generation number. Run inflates block by block,
 * writes each piece it produces and posts throttled Report calls. Report queues a lambda that
 * drops any message whose generation no longer matches, so Stop or a later Start silences an
 * earlier worker. The final report joins the worker, records the error and emits Progress and then
 * Finished.
 */
#include <Orbalog/private/TGzipUnpacker.h>

#include <Orbalog/Exception.h>

#include <QDir>
#include <QFileInfo>

#include <zlib.h>

#include <chrono>
#include <vector>

namespace Orbalog {

namespace {
// Input is read 256 << 10 = 262144 bytes (256 KiB) at a time.
constexpr std::size_t InputBlock = std::size_t(256) << 10;
// The two bytes that start a gzip member; IsGzip checks for them.
constexpr unsigned char Magic[2] = {0x1f, 0x8b};
// 15 bits of window, plus 16: a gzip header and trailer only.
constexpr int GzipWindowBits = 15 + 16;
} // namespace

TGzipUnpacker::TGzipUnpacker(QObject *Parent)
    : QObject(Parent)
{}

TGzipUnpacker::~TGzipUnpacker()
{
    // The worker thread uses this object, so it must be joined before the members are destroyed.
    Stop();
}

bool TGzipUnpacker::IsGzip(const QString &Path)
{
    // The name alone is enough: a ".gz" path is taken as gzip without being opened, so damage in
    // such a file shows only when Run reads it.
    if (Path.endsWith(QLatin1String(".gz"), Qt::CaseInsensitive))
        return true;
    TFileReader reader;
    // A file that cannot be opened counts as not gzip rather than throwing.
    if (reader.TryOpen(Path) != 0)
        return false;
    unsigned char head[2] = {};
    // A file shorter than two bytes reads fewer than 2 and counts as not gzip.
    return reader.ReadAt(0, head, 2) == 2 && head[0] == Magic[0] && head[1] == Magic[1];
}

void TGzipUnpacker::Start(const QString &Path)
{
    // The previous worker must be joined before FInput and FOutput are replaced under it.
    Stop();
    FInput.Open(Path);
    // QTemporaryFile fills in the XXXXXX with a unique part, and the name ends with the input's
    // complete base name, e.g. "app.log" for "app.log.gz".
    FOutput = std::make_unique<QTemporaryFile>(QDir::tempPath() + QLatin1String("/orbalog-XXXXXX-")
                                               + QFileInfo(Path).completeBaseName());
    if (!FOutput->open()) {
        const QString why = FOutput->errorString();
        FOutput.reset();
        FInput.Close();
        // Both handles are released before the throw, so the object is left idle.
        throw EInOutError(EIO, "Cannot make a file to unpack " + Path.toStdString() + " into: " + why.toStdString());
    }
    FTotal = FInput.Size();
    FRead = 0;
    FWritten = 0;
    FCancel = false;
    FError.clear();
    FRunning = true;
    // The worker carries its own copy of the generation, so Report can tell its messages from
    // those of a later run.
    const std::uint64_t generation = ++FGeneration;
    FWorker = std::thread([this, generation] { Run(generation); });
}

void TGzipUnpacker::Stop()
{
    // Cancel is set first so that Run leaves its loop at its next check and the join can finish.
    FCancel = true;
    if (FWorker.joinable())
        FWorker.join();
    // Reports that the joined worker queued earlier are dropped when they arrive.
    ++FGeneration;
    FRunning = false;
    FOutput.reset();
    FInput.Close();
}

void TGzipUnpacker::Report(std::uint64_t Generation, bool Done, const QString &Error)
{
    QMetaObject::invokeMethod(
        this,
        [this, Generation, Done, Error] {
            if (Generation != FGeneration)
                return;
            if (!Done) {
                Q_EMIT Progress(Read(), FTotal, Written());
                return;
            }
            // Run posts its final report as its last step, so this join waits only for the thread
            // to return.
            if (FWorker.joinable())
                FWorker.join();
            FRunning = false;
            FError = Error;
            Q_EMIT Progress(Read(), FTotal, Written());
            Q_EMIT Finished(Error.isEmpty(), Error);
        },
        Qt::QueuedConnection);
}

void TGzipUnpacker::Run(std::uint64_t Generation)
{
    std::vector<unsigned char> input(InputBlock);
    std::vector<unsigned char> output(OutputBlock);
    // Zero-initialised, so zlib uses its default allocator and avail_in starts at 0, which makes
    // the first pass read.
    z_stream stream{};
    if (inflateInit2(&stream, GzipWindowBits) != Z_OK) {
        Report(Generation, true, tr("Cannot unpack: out of memory"));
        return;
    }
    QString error;
    std::int64_t offset = 0;
    bool inMember = false; // a member has begun and not reached its end
    std::chrono::steady_clock::time_point lastReport{}; // the first block is told at once
    while (!FCancel.load(std::memory_order_relaxed)) {
        if (stream.avail_in == 0) {
            const std::size_t got = FInput.ReadAt(offset, input.data(), input.size());
            if (got == 0) {
                // Running out of input is an error only when nothing was read at all or a member
                // is unfinished; ending right after Z_STREAM_END is success.
                if (inMember || offset == 0)
                    error = offset == 0
                                ? tr("The file is empty: no gzip data")
                                : tr("The compressed file ends too early (cut short?) after %1 bytes").arg(offset);
                break;
            }
            offset += std::int64_t(got);
            FRead.store(offset, std::memory_order_relaxed);
            stream.next_in = input.data();
            stream.avail_in = uInt(got);
        }
        stream.next_out = output.data();
        stream.avail_out = uInt(output.size());
        // Set before every inflate, so any bytes handed to inflate after a member's end count as
        // the start of a further member.
        inMember = true;
        const int result = inflate(&stream, Z_NO_FLUSH);
        const std::size_t produced = output.size() - stream.avail_out;
        if (produced > 0) {
            // Each piece is flushed, so the bytes counted in FWritten are already in the file when
            // they are reported.
            if (FOutput->write(reinterpret_cast<const char *>(output.data()), qint64(produced)) != qint64(produced)
                || !FOutput->flush()) {
                error = tr("Cannot write the unpacked text: %1").arg(FOutput->errorString());
                break;
            }
            FWritten.fetch_add(std::int64_t(produced), std::memory_order_relaxed);
        }
        if (result == Z_STREAM_END) {
            // Another member may follow; anything else there is damage.
            inMember = false;
            // inflateReset leaves next_in and avail_in alone, so the next member is decoded from
            // the first byte after the one that ended.
            inflateReset(&stream);
        } else if (result == Z_BUF_ERROR && stream.avail_in == 0) {
            // Needs more input: read on.
        } else if (result != Z_OK) {
            // The position is the count of bytes consumed: with offset 524288 and 1000 bytes still
            // unread, the message gives byte 523288.
            error = tr("The compressed data is damaged near byte %1 (%2); the text before it is unchecked")
                        .arg(offset - std::int64_t(stream.avail_in))
                        .arg(QString::fromLatin1(stream.msg ? stream.msg : "unknown error"));
            break;
        }
        const auto now = std::chrono::steady_clock::now();
        // Progress is reported at most once per 50 ms, and only when output grew; lastReport
        // starts at the clock's epoch, so the first block that produces output is reported.
        if (produced > 0 && now - lastReport > std::chrono::milliseconds(50)) {
            lastReport = now;
            Report(Generation, false, {});
        }
    }
    // The zlib state is released on every path that gets this far, including cancel and error.
    inflateEnd(&stream);
    // A cancelled run posts no final report, because Stop has already taken over the state.
    if (!FCancel.load(std::memory_order_relaxed))
        Report(Generation, true, error);
}

} // namespace Orbalog
