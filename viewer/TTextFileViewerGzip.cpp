// The file viewer with a file compressed with gzip, or a log joined with its
// kept copies: the text is written into a temporary file (unpacked in the
// background, or joined and then followed), and the document follows that
// file as it grows, as it follows a live log.

#include <Orbalog/TTextFileViewer.h>

#include <Orbalog/private/TGzipUnpacker.h>
#include <Orbalog/private/TJoinedLog.h>
#include <Orbalog/private/TTextDocument.h>

namespace Orbalog {

bool TTextFileViewer::IsUnpacking() const noexcept
{
    // What the worker wrote last is unpacked only once the document has it.
    // A log being joined with its copies counts the same way until its first
    // pass is out.
    if (FJoined && (FJoined->IsJoining() || (IsOpen() && FDocument->Size() < FJoined->Size())))
        return true;
    return FUnpacker && (FUnpacker->IsRunning() || (IsCompressed() && FDocument->Size() < FUnpacker->Written()));
}

bool TTextFileViewer::IsCompressed() const noexcept
{
    return IsOpen() && FUnpacker && !FUnpacker->UnpackedPath().isEmpty();
}

QString TTextFileViewer::UnpackError() const
{
    return IsCompressed() ? FUnpacker->Error() : QString();
}

QString TTextFileViewer::StartUnpacking()
{
    if (!TGzipUnpacker::IsGzip(FFileName)) {
        if (!FWithKeptCopies)
            return FFileName;
        if (!FJoined) {
            FJoined = std::make_unique<TJoinedLog>();
            connect(FJoined.get(), &TJoinedLog::Appended, this, [this] {
                FDocument->CheckFile();
                // The first pass is out: the count is told once indexed.
                if (FDocument->IsCounted())
                    OnSettled();
            });
        }
        FJoined->Start(FFileName);
        return FJoined->JoinedPath();
    }
    if (!FUnpacker) {
        FUnpacker = std::make_unique<TGzipUnpacker>();
        // The document looks at the file whenever a block is out, rather
        // than at its next poll.
        connect(FUnpacker.get(), &TGzipUnpacker::Progress, this, [this](qint64 Read, qint64 Total, qint64) {
            FDocument->CheckFile();
            Q_EMIT UnpackProgress(Read, Total);
        });
        connect(FUnpacker.get(), &TGzipUnpacker::Finished, this, [this](bool Ok) { OnUnpacked(Ok); });
    }
    FUnpacker->Start(FFileName);
    return FUnpacker->UnpackedPath();
}

void TTextFileViewer::OnUnpacked(bool Ok)
{
    FDocument->CheckFile();
    // The count is told once the last block is indexed too: at once when it
    // already is, else when the document settles on it.
    if (FDocument->IsCounted())
        OnSettled();
    ShowStatus();
    Q_EMIT UnpackFinished(Ok, FUnpacker->Error());
}

} // namespace Orbalog
