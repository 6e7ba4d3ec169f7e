/*
 * Reads a regular file through a held handle by absolute offsets. Open and TryOpen refuse anything
 * that is not a regular file and report an errno code. Size and Stat query the handle on each
 * call, so they follow growth and shrinking. Visit walks a byte range in windows with Behind and
 * Ahead context, either memory-mapped under a guard against vanishing pages or read into a caller
 * buffer. It reports whether it finished, was stopped by the visitor, or found the file shorter.
 * IsReplaced compares the held file's identity with what the path names now.
 */
#include <Orbalog/private/TFileReader.h>

#include <Orbalog/Exception.h>

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace Orbalog {

TFileReader::~TFileReader()
{
    Close();
}

namespace {

// Opens Native if it is a regular file. Opened: the system opened it (a
// failure after that is one of reading it).
int OpenRegular(const QByteArray &Native, TFileHandle &Handle, bool &Opened) noexcept
{
    Opened = false;
    if (const int code = OpenForReading(Native, Handle); code != 0)
        return code;
    Opened = true;
    TFileFacts facts;
    const int code = FileFacts(Handle, facts);
    if (code == 0 && facts.Kind == TFileKind::Regular)
        return 0;
    CloseFile(Handle);
    Handle = NoFileHandle;
    // On failure the handle is closed and reset so the reader stays closed. The result is the
    // facts error if any, otherwise EISDIR for a directory and EINVAL for other kinds.
    return code != 0 ? code : facts.Kind == TFileKind::Directory ? EISDIR : EINVAL;
}

} // namespace

int TFileReader::TryOpen(const QString &Path) noexcept
{
    // Closing first means a failed open never leaves an earlier file held.
    Close();
    const QByteArray native = QFile::encodeName(Path);
    if (native.isEmpty())
        return ENOENT;
    bool opened = false;
    return OpenRegular(native, FHandle, opened);
}

void TFileReader::Open(const QString &Path)
{
    Close();
    const QByteArray native = QFile::encodeName(Path);
    if (native.isEmpty())
        throw EInOutError(EInOutError::FileNotAssigned, "No file name given");
    bool opened = false;
    const int code = OpenRegular(native, FHandle, opened);
    if (code == 0)
        return;
    // Opened separates a failed system open ("Cannot open") from a file that opened but is
    // unreadable or not regular ("Cannot read"). EINVAL here means the file is not regular.
    if (!opened)
        throw EInOutError(code, "Cannot open " + native.toStdString() + ": " + std::strerror(code));
    throw EInOutError(code,
                      "Cannot read " + native.toStdString() + ": "
                          + (code == EINVAL ? std::string("Not a regular file") : std::string(std::strerror(code))));
}

void TFileReader::Close() noexcept
{
    CloseFile(FHandle);
    FHandle = NoFileHandle;
}

// Returns 0 when nothing is open or the facts fail, which looks the same as an empty file.
std::int64_t TFileReader::Size() const noexcept
{
    TFileFacts facts;
    if (!Facts(facts))
        return 0;
    return facts.Size;
}

bool TFileReader::Stat(std::int64_t &Size, std::int64_t &Modified) const noexcept
{
    TFileFacts facts;
    if (!Facts(facts))
        return false;
    Size = facts.Size;
    Modified = facts.Modified;
    return true;
}

bool TFileReader::Facts(TFileFacts &Facts) const noexcept
{
    return FHandle != NoFileHandle && FileFacts(FHandle, Facts) == 0;
}

// May return fewer bytes than Length; callers treat a short count as end of file or shrinkage.
std::size_t TFileReader::ReadAt(std::int64_t Offset, void *Buffer, std::size_t Length) const noexcept
{
    return ReadFileAt(FHandle, Offset, Buffer, Length);
}

namespace {

// One mapped window handed to the visitor under the guard for vanished pages.
struct TGuardedWindow
{
    TFileReader::TVisitor Visitor;
    void *Context;
    const TFileReader::TWindow *Window;
    bool Going;
};

// Going carries the visitor's answer out of the guarded call.
void VisitGuarded(void *Context)
{
    auto *call = static_cast<TGuardedWindow *>(Context);
    call->Going = call->Visitor(call->Context, *call->Window);
}

} // namespace

TFileReader::TPass TFileReader::Visit(std::int64_t From, std::int64_t To, std::size_t Behind, std::size_t Ahead,
                                      TVisitor Visitor, void *Context, std::vector<unsigned char> &Scratch,
                                      bool Mapped) const
{
    const std::int64_t size = Size();
    From = std::max<std::int64_t>(From, 0);
    if (To > size)
        To = size;
    if (FHandle == NoFileHandle || From >= To)
        return TPass::Finished;
    std::int64_t position = From;
    while (position < To) {
        const std::size_t window = Mapped ? MapWindow : ReadWindow;
        const std::int64_t end = std::min(To, position + std::int64_t(window));
        // The window spans [wantedBase, limit) while the visited part is [position, end). For
        // example, position 100, Behind 10, end 150, Ahead 5 and size 1000 give base 90, limit
        // 155, Begin 10 and End 60.
        const std::int64_t wantedBase = std::max<std::int64_t>(position - std::int64_t(Behind), 0);
        const std::int64_t limit = std::min(size, end + std::int64_t(Ahead));
        if (Mapped) {
            TMappedWindow map = MapFileWindow(FHandle, wantedBase, std::size_t(limit - wantedBase));
            if (map.Data == nullptr) {
                // The continue retries the same position using reads.
                Mapped = false; // this file or system will not map: read instead
                continue;
            }
            const TWindow view{map.Data, std::size_t(limit - wantedBase), std::size_t(position - wantedBase),
                               std::size_t(end - wantedBase), wantedBase};
            TGuardedWindow call{Visitor, Context, &view, true};
            // False means mapped pages vanished during the visit, so the file shrank. The window
            // is still unmapped before Shrunk is returned.
            const bool intact = CallGuardingMappedPages(VisitGuarded, &call);
            UnmapFileWindow(map);
            if (!intact)
                return TPass::Shrunk;
            if (!call.Going)
                return TPass::Stopped;
        } else {
            const std::size_t wanted = std::size_t(limit - wantedBase);
            if (Scratch.size() < wanted)
                Scratch.resize(wanted);
            const std::size_t got = ReadAt(wantedBase, Scratch.data(), wanted);
            // The view's Length is the bytes actually read, and stop clamps the visited end to
            // them.
            const std::size_t stop = std::min<std::size_t>(got, std::size_t(end - wantedBase));
            const std::size_t begin = std::size_t(position - wantedBase);
            if (stop > begin) {
                const TWindow view{Scratch.data(), got, begin, stop, wantedBase};
                if (!Visitor(Context, view))
                    return TPass::Stopped;
            }
            // A short read before end means the file shrank after Size was taken.
            if (got < std::size_t(end - wantedBase))
                return TPass::Shrunk;
        }
        position = end;
    }
    return TPass::Finished;
}

// Returns false when nothing is open and true when the path cannot be examined. Otherwise the file
// counts as replaced when its inode or device differs from the held file's.
bool TFileReader::IsReplaced(const QString &Path) const noexcept
{
    TFileFacts held, named;
    if (!Facts(held))
        return false;
    if (PathFacts(QFile::encodeName(Path), named) != 0)
        return true;
    return held.Inode != named.Inode || held.Device != named.Device;
}

} // namespace Orbalog
