/*
 * Presents a text file, possibly still being written, as lines and columns of decoded text: a
 * background indexer counts line ends while text is read straight from the file through the
 * reader. A file watcher and a poll timer both call CheckFile, which sorts each change into
 * replacement, truncation, rewrite or growth; the first three rebuild everything through Reload,
 * while growth resumes the indexer. OnSettled, queued after each count, checks that the counted
 * bytes still match the file before it announces the line count. Column work decodes bytes block
 * by block, and lines longer than LongLine keep checkpoint tables so a column deep in the line
 * needs no walk from its start. Searches run either in the caller (Find) or as a cancellable task
 * whose result arrives through FindFinished.
 */
#include <Orbalog/private/TTextDocument.h>

#include <Orbalog/private/TTextSearch.h>

#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

namespace Orbalog {

namespace {
// Walk reads at most this many bytes per step; the walk buffer is MaxUnitBytes larger, so a unit
// cut by the step's end still fits.
constexpr std::size_t WalkBlock = 64 * 1024;
// At most this many long-line checkpoint tables are kept; when one more is needed, the oldest made
// is dropped, whether or not it was used lately.
constexpr std::size_t LongLinesKept = 4;
} // namespace

TTextDocument::TTextDocument(QObject *Parent)
    : QObject(Parent)
    , FIndexer(this)
    , FWalkBuffer(WalkBlock + TLineDecoder::MaxUnitBytes)
{
    connect(&FIndexer, &TLineIndexer::Progress, this, &TTextDocument::Progress);
    // Queued, so OnSettled runs later from the event loop rather than inside the indexer's emit.
    connect(&FIndexer, &TLineIndexer::Settled, this, &TTextDocument::OnSettled, Qt::QueuedConnection);
    // The watcher and the poll timer feed the same check, so a change is looked at even when no
    // watcher event arrives.
    connect(&FWatcher, &QFileSystemWatcher::fileChanged, this, &TTextDocument::CheckFile);
    connect(&FPoll, &QTimer::timeout, this, &TTextDocument::CheckFile);
    connect(&FFindTask, &TSearchTask::Progress, this, &TTextDocument::FindProgress);
    FPoll.setInterval(DefaultPollInterval);
}

TTextDocument::~TTextDocument()
{
    FFindTask.Cancel();
    FIndexer.Stop();
}

void TTextDocument::Open(const QString &Path)
{
    // Closing first stops the previous file's search, count and watch before the reader and index
    // are reused.
    Close();
    FReader.Open(Path);
    FPath = Path;
    // Seen before the count starts: what a writer adds meanwhile is then
    // still news to the next look.
    FReader.Stat(FSeenSize, FSeenModified);
    FIndexer.Start(FReader, FIndex);
    TakeFingerprint();
    FWatcher.addPath(Path);
    FPoll.start();
}

void TTextDocument::Close()
{
    // Views hear AboutToReload only when a file was open, before any state they read is cleared.
    if (IsOpen())
        Q_EMIT AboutToReload();
    FFindTask.Cancel();
    FIndexer.Stop();
    FPoll.stop();
    if (!FWatcher.files().isEmpty())
        FWatcher.removePaths(FWatcher.files());
    FReader.Close();
    FIndex.Clear();
    FLongLines.clear();
    FPath.clear();
    FHead.clear();
    FTail.clear();
    FGrowing = false;
}

void TTextDocument::SetPollInterval(int Milliseconds)
{
    FPoll.setInterval(Milliseconds);
}

void TTextDocument::TakeFingerprint()
{
    FIndexer.Fingerprint(FHead, FTail, FTailOffset);
}

// Compares the head bytes (from offset 0) and the tail bytes (at FTailOffset) taken from the
// indexer against the file as it reads now; a short read counts as a mismatch, so a file cut below
// either print fails.
bool TTextDocument::FingerprintHolds() const
{
    char bytes[TLineIndexer::PrintBytes];
    // The head may have been shorter than a full print and grown since.
    if (FReader.ReadAt(0, bytes, std::size_t(FHead.size())) != std::size_t(FHead.size())
        || std::memcmp(bytes, FHead.constData(), std::size_t(FHead.size())) != 0)
        return false;
    return FReader.ReadAt(FTailOffset, bytes, std::size_t(FTail.size())) == std::size_t(FTail.size())
           && std::memcmp(bytes, FTail.constData(), std::size_t(FTail.size())) == 0;
}

// Checks run in this order: file replaced under the name, shrink (below the counted bytes, a
// shrink the indexer saw, or below the settled size), stale index, unchanged size and time,
// changed head or tail bytes, and last growth. Only growth past Size() while settled and not
// already growing resumes the indexer; every other change found reloads.
void TTextDocument::CheckFile()
{
    if (!IsOpen())
        return;
    if (FReader.IsReplaced(FPath)) {
        // Renamed away or deleted: wait until a file stands under the name again.
        if (QFileInfo::exists(FPath))
            Reload(TChange::Replaced);
        return;
    }
    // A watcher may drop a path whose file went away; adding it again keeps events coming for the
    // file now under the name.
    if (FWatcher.files().isEmpty())
        FWatcher.addPath(FPath);
    std::int64_t size = 0, modified = 0;
    // A failed stat leaves everything as it was; the next poll tries again.
    if (!FReader.Stat(size, modified))
        return;
    if (size < FIndexer.ScannedBytes() || FIndexer.IsShrunk() || (FIndexer.IsSettled() && size < Size())) {
        Reload(TChange::Truncated);
        return;
    }
    if (FIndex.IsStale()) {
        Reload(TChange::Rewritten);
        return;
    }
    if (size == FSeenSize && modified == FSeenModified)
        return;
    if (!FingerprintHolds()) {
        Reload(TChange::Rewritten);
        return;
    }
    // Growth seen while a count runs is taken once it settles: the size is
    // not recorded as seen until then, so the next look still finds it (a
    // writer that stops meanwhile would otherwise leave it unshown).
    if (!FIndexer.IsSettled() || FGrowing)
        return;
    FSeenSize = size;
    FSeenModified = modified;
    if (size <= Size())
        return;
    FGrowing = true;
    // Kept so OnSettled can tell whether the growth changed anything shown and from which line to
    // report it.
    FLinesBefore = Lines();
    FCompleteBefore = FIndex.Lines();
    // A count that cannot resume is handled as a truncation, with a full reload.
    if (!FIndexer.Resume())
        Reload(TChange::Truncated);
}

void TTextDocument::OnSettled()
{
    // Runs after each count settles, first or resumed. A settle that no longer matches the file
    // (shrunk, shorter than the counted bytes, or different head or tail) turns into a reload
    // instead of Settled.
    if (!IsOpen() || !FIndexer.IsSettled())
        return;
    if (FIndexer.IsShrunk()) {
        Reload(TChange::Truncated);
        return;
    }
    // The bytes indexed must still be there: the file may have changed
    // while the count ran.
    TakeFingerprint();
    if (FReader.Size() < TailEnd()) {
        Reload(TChange::Truncated);
        return;
    }
    if (!FingerprintHolds()) {
        Reload(TChange::Rewritten);
        return;
    }
    if (FGrowing) {
        FGrowing = false;
        // Grown starts at FCompleteBefore: the old unterminated last line sat at that index and
        // may have gained bytes or a line end, so it is reported as changed too.
        if (Lines() != FLinesBefore || TailEnd() > FIndex.End() || FIndex.Lines() != FCompleteBefore)
            Q_EMIT Grown(FCompleteBefore, Lines());
    }
    Q_EMIT Settled(Lines());
}

void TTextDocument::Reload(TChange Change)
{
    // Reloaded carries the line count from before, so views can tell how much they showed.
    const std::int64_t previous = Lines();
    Q_EMIT AboutToReload();
    FFindTask.Cancel();
    FIndexer.Stop();
    // Long-line tables hold byte offsets of the old file and would point into changed text.
    FLongLines.clear();
    FTail.clear();
    FGrowing = false;
    try {
        FReader.Open(FPath);
    } catch (const std::exception &) {
        FReader.Close();
        FIndex.Clear();
        FPoll.start();
        Q_EMIT Reloaded(Change, previous);
        return;
    }
    FReader.Stat(FSeenSize, FSeenModified);
    FIndexer.Start(FReader, FIndex);
    TakeFingerprint();
    if (!FWatcher.files().contains(FPath))
        FWatcher.addPath(FPath);
    Q_EMIT Reloaded(Change, previous);
}

std::int64_t TTextDocument::Size() const noexcept
{
    if (!IsOpen())
        return 0;
    // Once settled, the size the count ended at, so bytes appended since stay hidden until
    // CheckFile resumes the indexer; while counting, the file's current size.
    return FIndexer.IsSettled() ? FIndexer.SettledSize() : FReader.Size();
}

std::int64_t TTextDocument::TailEnd() const noexcept
{
    return FIndexer.IsSettled() ? FIndexer.SettledSize() : FIndexer.ScannedBytes();
}

std::int64_t TTextDocument::Lines() const noexcept
{
    if (!IsOpen())
        return 0;
    const std::int64_t lines = FIndex.Lines();
    // Bytes after the last counted line end form one more, unterminated line: with the index
    // ending at byte 100 after 5 lines and the tail ending at 120, there are 6 lines.
    return TailEnd() > FIndex.End() ? lines + 1 : lines;
}

bool TTextDocument::ContentRange(std::int64_t Line, std::int64_t &Start, std::int64_t &End)
{
    std::int64_t next = 0;
    // An indexed line's range runs up to the next line's start; up to two bytes before it are read
    // so that a trailing "\n" and then a "\r" can be cut. For "ab\r\n" at 10, next is 14, the
    // bytes 12 and 13 are read, and End falls to 13, then 12.
    if (FIndex.Range(Line, Start, next)) {
        unsigned char last[2] = {};
        const std::int64_t from = std::max(Start, next - 2);
        const std::size_t got = FReader.ReadAt(from, last, std::size_t(next - from));
        End = next;
        if (got > 0 && last[got - 1] == '\n')
            --End;
        // The "\r" test needs both bytes read and a non-empty rest; for a line of only "\n", End
        // equals Start after the first cut and the test is skipped.
        if (End > Start && got == std::size_t(next - from) && last[End - 1 - from] == '\r')
            --End;
        return true;
    }
    // Beyond the index only the unterminated last line is served, ending at TailEnd with a
    // trailing "\r" cut.
    if (Line < 0 || Line != FIndex.Lines() || Line >= Lines())
        return false;
    Start = FIndex.End();
    End = TailEnd();
    unsigned char last = 0;
    if (End > Start && FReader.ReadAt(End - 1, &last, 1) == 1 && last == '\r')
        --End;
    return true;
}

std::int64_t TTextDocument::LineAt(std::int64_t Offset)
{
    // Blocks until the indexer has passed Offset so the index can answer; the result is clamped to
    // the last line, and is 0 for an empty document.
    FIndexer.WaitForOffset(Offset);
    return std::min(FIndex.LineAt(Offset), std::max<std::int64_t>(Lines() - 1, 0));
}

// Feeds the bytes of [From, End) to the visitor block by block, carrying the column across blocks,
// and returns the column as the decoder left it. A short read ends the walk.
template<typename Visitor>
std::int64_t TTextDocument::Walk(std::int64_t From, std::int64_t End, std::int64_t Column, Visitor &&Visit)
{
    std::int64_t position = From;
    while (position < End) {
        const std::size_t wanted = std::size_t(std::min<std::int64_t>(std::int64_t(WalkBlock), End - position));
        const std::size_t got = FReader.ReadAt(position, FWalkBuffer.data(), wanted);
        if (got == 0)
            break;
        // Units must not be cut by the block's end unless the text ends there.
        const bool last = got < wanted || position + std::int64_t(got) >= End;
        // A block that is not the last was read in full, so got is WalkBlock and stop lies
        // MaxUnitBytes before the end; decoding resumes at walked.Index, where the decoder left
        // off, so a unit that crosses the stop is read whole next time.
        const std::size_t stop = last ? got : got - TLineDecoder::MaxUnitBytes;
        const TLineDecoder::TWalked walked = TLineDecoder::Walk(FWalkBuffer.data(), stop, got, position, Column, Visit);
        if (walked.Stopped)
            return Column;
        position += std::int64_t(walked.Index);
        if (got < wanted)
            break;
    }
    return Column;
}

TTextDocument::TLongLine &TTextDocument::LongLineTable(std::int64_t Line, std::int64_t Start, std::int64_t End)
{
    // A table is reused only when line, start and end all match, so a line whose bytes moved gets
    // a new one.
    for (TLongLine &table : FLongLines)
        if (table.Line == Line && table.End == End && table.Points.front().Offset == Start)
            return table;
    if (FLongLines.size() >= LongLinesKept)
        FLongLines.pop_front();
    TLongLine &table = FLongLines.emplace_back();
    table.Line = Line;
    table.End = End;
    table.Points.push_back({Start, 0});
    return table;
}

void TTextDocument::Extend(TLongLine &Table, std::int64_t Column, std::int64_t Offset)
{
    // Adds a checkpoint, offset with its column, about every LongLine bytes, until the last one
    // lies past both the asked column and offset or the line's end is reached; then Complete is
    // set and Columns holds the line's width. Reading MaxUnitBytes beyond the step lets Advance
    // decode a unit that crosses it.
    while (!Table.Complete && Table.Points.back().Column <= Column && Table.Points.back().Offset <= Offset) {
        TPoint point = Table.Points.back();
        const std::size_t wanted = std::size_t(
            std::min<std::int64_t>(LongLine + std::int64_t(TLineDecoder::MaxUnitBytes), Table.End - point.Offset));
        const std::size_t got = FReader.ReadAt(point.Offset, FWalkBuffer.data(), wanted);
        const std::size_t step = std::min<std::size_t>(got, std::size_t(LongLine));
        point.Offset += std::int64_t(TLineDecoder::Advance(FWalkBuffer.data(), step, got, point.Column));
        if (got < wanted || point.Offset >= Table.End) {
            Table.Complete = true;
            Table.Columns = point.Column;
        } else {
            Table.Points.push_back(point);
        }
    }
}

TTextDocument::TPoint TTextDocument::PointBeforeColumn(std::int64_t Line, std::int64_t Column, std::int64_t Start,
                                                       std::int64_t End)
{
    // Lines no longer than LongLine are walked from their start; longer ones start from the last
    // checkpoint whose column is not past Column. The first checkpoint has column 0, so any column
    // from zero finds one.
    if (End - Start <= LongLine)
        return {Start, 0};
    TLongLine &table = LongLineTable(Line, Start, End);
    Extend(table, Column, End);
    const auto &points = table.Points;
    auto after = std::upper_bound(points.begin(), points.end(), Column,
                                  [](std::int64_t value, const TPoint &point) { return value < point.Column; });
    return *(after - 1);
}

TTextDocument::TPoint TTextDocument::PointBeforeOffset(std::int64_t Line, std::int64_t Offset, std::int64_t Start,
                                                       std::int64_t End)
{
    if (End - Start <= LongLine)
        return {Start, 0};
    TLongLine &table = LongLineTable(Line, Start, End);
    // The column limit is the largest value, so only the offset stops the extension.
    Extend(table, std::numeric_limits<std::int64_t>::max(), Offset);
    const auto &points = table.Points;
    auto after = std::upper_bound(points.begin(), points.end(), Offset,
                                  [](std::int64_t value, const TPoint &point) { return value < point.Offset; });
    return *(after - 1);
}

QString TTextDocument::Text(std::int64_t Line, std::int64_t FromColumn, std::int64_t ToColumn)
{
    std::int64_t start = 0, end = 0;
    QString text;
    // Returns the text shown in columns [FromColumn, ToColumn) of the line, empty when the range
    // is empty or the line does not exist.
    if (FromColumn < 0)
        FromColumn = 0;
    if (ToColumn <= FromColumn || !ContentRange(Line, start, end))
        return text;
    const TPoint point = PointBeforeColumn(Line, FromColumn, start, end);
    Walk(point.Offset, end, point.Column, TLineDecoder::TShown{text, FromColumn, ToColumn});
    return text;
}

std::int64_t TTextDocument::Columns(std::int64_t Line)
{
    std::int64_t start = 0, end = 0;
    if (!ContentRange(Line, start, end))
        return 0;
    // A long line's width comes from its completed table, decoded once and then kept.
    if (end - start > LongLine) {
        TLongLine &table = LongLineTable(Line, start, end);
        Extend(table, std::numeric_limits<std::int64_t>::max(), end);
        return table.Columns;
    }
    return Walk(start, end, 0, TLineDecoder::TUnitsBefore{end});
}

std::int64_t TTextDocument::OffsetOfColumn(std::int64_t Line, std::int64_t Column)
{
    std::int64_t start = 0, end = 0;
    // A line that does not exist maps to the end of the document.
    if (!ContentRange(Line, start, end))
        return Size();
    const TPoint point = PointBeforeColumn(Line, Column, start, end);
    TLineDecoder::TUnitAtColumn find{Column, end};
    Walk(point.Offset, end, point.Column, find);
    return find.Offset;
}

std::int64_t TTextDocument::ColumnOfOffset(std::int64_t Line, std::int64_t Offset)
{
    std::int64_t start = 0, end = 0;
    if (!ContentRange(Line, start, end))
        return 0;
    // Offsets outside the line's content are clamped to it, so one on the line end gives the
    // line's width.
    Offset = std::clamp(Offset, start, end);
    const TPoint point = PointBeforeOffset(Line, Offset, start, end);
    return Walk(point.Offset, end, point.Column, TLineDecoder::TUnitsBefore{Offset});
}

QString TTextDocument::CopyText(std::int64_t From, std::int64_t To)
{
    QString text;
    // One character per byte is reserved as an estimate of the copied length.
    text.reserve(qsizetype(std::max<std::int64_t>(To - From, 0)));
    Walk(From, To, 0, TLineDecoder::TCopied{text});
    return text;
}

// Searches in the caller and returns the hit's byte offset, or -1. A negative Limit means no
// bound; otherwise a backward search covers [min(Limit, Anchor), Anchor) and a forward one
// [Anchor, min(max(Limit, Anchor), size)).
std::int64_t TTextDocument::Find(const QString &Pattern, const TSearchOptions &Options, std::int64_t Anchor,
                                 std::int64_t &HitLength, std::int64_t Limit)
{
    const QByteArray bytes = Pattern.toUtf8();
    HitLength = bytes.size();
    // An empty pattern, or one holding a line break, finds nothing.
    if (!IsOpen() || bytes.isEmpty() || bytes.contains('\n') || bytes.contains('\r'))
        return -1;
    TTextSearch search(bytes.toStdString(), Options.MatchCase, Options.WholeWord);
    const std::int64_t size = FReader.Size();
    const std::int64_t hit
        = Options.Backward
              ? search.FindBackward(FReader, Limit < 0 ? 0 : std::min(Limit, Anchor), Anchor)
              : search.FindForward(FReader, Anchor, Limit < 0 ? size : std::min(std::max(Limit, Anchor), size));
    if (hit >= 0)
        HitLength = search.HitEnd() - hit;
    return hit;
}

void TTextDocument::StartFind(const QString &Pattern, const TSearchOptions &Options, std::int64_t Anchor)
{
    // Any running search is cancelled first, so only one result reaches FindFinished at a time.
    FFindTask.Cancel();
    const QByteArray bytes = Pattern.toUtf8();
    FFoundHit = -1;
    FFoundLength = 0;
    if (!IsOpen() || bytes.isEmpty() || bytes.contains('\n') || bytes.contains('\r')) {
        // Nothing to look for: the answer comes as from a search, on the next turn.
        FFindTask.Run(0, [] {}, [this] { Q_EMIT FindFinished(-1, 0); });
        return;
    }
    const std::int64_t size = FReader.Size();
    // The progress total is the number of bytes to search: those before the anchor going backward,
    // those after it going forward, never below zero.
    const std::int64_t total = Options.Backward ? std::clamp<std::int64_t>(Anchor, 0, size) : size - Anchor;
    // Shared so the search lives as long as the task's work lambda that holds it.
    auto search = std::make_shared<TTextSearch>(bytes.toStdString(), Options.MatchCase, Options.WholeWord);
    search->SetControl(&FFindTask.CancelFlag(), &FFindTask.DoneCounter());
    FFindTask.Run(
        std::max<std::int64_t>(total, 0),
        [this, search, Options, Anchor, size] {
            const std::int64_t hit = Options.Backward ? search->FindBackward(FReader, 0, Anchor)
                                                      : search->FindForward(FReader, Anchor, size);
            // The work stores its result in members, and the finish lambda reports them through
            // FindFinished.
            FFoundHit = hit;
            FFoundLength = hit >= 0 ? search->HitEnd() - hit : 0;
        },
        [this] { Q_EMIT FindFinished(FFoundHit, FFoundLength); });
}

void TTextDocument::CancelFind()
{
    FFindTask.Cancel();
}

} // namespace Orbalog
