#pragma once
// The text of one file as the viewer sees it: lines found through the line
// index (built in the background), each line's display text in columns, the
// mapping between columns and file offsets, and search. A line's columns are
// those its decoded text takes (see TLineDecoder). Lines of many megabytes
// keep a table of points every 64 KiB, so any part of them is reached fast.
//
// While the index is being built, Lines() is the number of lines found so
// far, the unfinished last one included; once IsCounted(), it is exact.
//
// The document watches its file (file-change notices, and a poll as a
// fallback for file systems without them). When the file grows, only the
// new part is indexed and Grown says which lines changed or arrived. When
// the file is emptied, truncated, rewritten in place or replaced by another
// under its name (what a tracer's start and auto reset do to a log), the
// document opens it afresh and says Reloaded; the old index is never
// applied to new bytes. A rewrite in place that ends up longer is told by
// a fingerprint of the bytes indexed: the file's first bytes and the last
// ones before the end of the index.

#include <Orbalog/OrbalogCoreExport.h>
#include <Orbalog/TSearchOptions.h>
#include <Orbalog/private/TFileReader.h>
#include <Orbalog/private/TLineDecoder.h>
#include <Orbalog/private/TLineIndex.h>
#include <Orbalog/private/TLineIndexer.h>
#include <Orbalog/private/TSearchTask.h>

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <vector>

namespace Orbalog {

class ORBALOG_CORE_EXPORT TTextDocument : public QObject
{
    Q_OBJECT

public:
    static constexpr std::int64_t LongLine = 64 * 1024;
    static constexpr int DefaultPollInterval = 100;

    // Why the document opened its file afresh.
    enum class TChange {
        Truncated, // shorter than what was indexed, or emptied
        Replaced, // another file under the name (renamed over, deleted and made again)
        Rewritten, // bytes already indexed changed
    };
    Q_ENUM(TChange)

    explicit TTextDocument(QObject *Parent = nullptr);
    ~TTextDocument() override;

    // Opens Path (EInOutError when it cannot be read) and starts indexing.
    void Open(const QString &Path);
    void Close();
    bool IsOpen() const noexcept { return FReader.IsOpen(); }
    QString FileName() const { return FPath; }

    // The file's size: as seen once counted, until then as now on disk.
    std::int64_t Size() const noexcept;
    bool IsCounted() const noexcept { return IsOpen() && FIndexer.IsSettled(); }
    std::int64_t Lines() const noexcept;
    void CountLines() { FIndexer.WaitUntilSettled(); }
    // Waits until Line is known, or the count has settled without it.
    void WaitForLine(std::int64_t Line) { FIndexer.WaitForLine(Line); }
    std::size_t IndexMemory() const { return FIndex.MemoryBytes(); }
    // The end of the last complete line indexed.
    std::int64_t IndexedEnd() const noexcept { return FIndex.End(); }
    std::int64_t LongestLine() const noexcept { return FIndex.LongestLine(); }

    // The bytes of a line without its terminator; false for no such line.
    bool ContentRange(std::int64_t Line, std::int64_t &Start, std::int64_t &End);
    // The line that holds Offset (waits for the index to reach it).
    std::int64_t LineAt(std::int64_t Offset);

    // The characters a line shows in the columns [FromColumn, ToColumn).
    QString Text(std::int64_t Line, std::int64_t FromColumn, std::int64_t ToColumn);
    std::int64_t Columns(std::int64_t Line);
    // The offset of the unit that shows column Column (the end of the line's
    // text for a column past it), and the column where Offset's unit begins.
    std::int64_t OffsetOfColumn(std::int64_t Line, std::int64_t Column);
    std::int64_t ColumnOfOffset(std::int64_t Line, std::int64_t Offset);
    // The text of the bytes [From, To) as copied: line ends and tabs kept,
    // NUL shown as its control picture.
    QString CopyText(std::int64_t From, std::int64_t To);

    // Searches for Pattern from Anchor on (or, backward, before it); returns
    // the hit's offset and its length in bytes, or -1. With a Limit, only
    // hits that start between Anchor and Limit count.
    std::int64_t Find(const QString &Pattern, const TSearchOptions &Options, std::int64_t Anchor,
                      std::int64_t &HitLength, std::int64_t Limit = -1);
    // The same search on a worker thread: FindProgress while it runs, then
    // FindFinished with the same hit Find gives (-1 and 0 for none). A new
    // search, CancelFind, a reload or Close ends the one running, without
    // FindFinished.
    void StartFind(const QString &Pattern, const TSearchOptions &Options, std::int64_t Anchor);
    void CancelFind();
    bool IsFinding() const noexcept { return FFindTask.IsRunning(); }

    // Looks at the file now: grown, shrunk, rewritten or replaced. The watch
    // and the poll call it; a caller that knows the file changed may too.
    void CheckFile();
    void SetPollInterval(int Milliseconds);

    const TFileReader &Reader() const noexcept { return FReader; }

Q_SIGNALS:
    void Progress(qint64 Lines, qint64 Bytes);
    void Settled(qint64 Lines);
    // The file grew and its new part is indexed: lines from FirstChanged on
    // are new, or (the last line of before, when it had no end yet) longer.
    void Grown(qint64 FirstChanged, qint64 Lines);
    // The file is about to be opened afresh (or closed): stop reading it.
    void AboutToReload();
    // The file was opened afresh; PreviousLines is the count before, so a
    // view can keep its caret line where the new text still has it (the
    // first block of the new text is indexed already; the rest follows with
    // Progress and Settled as after Open).
    void Reloaded(Orbalog::TTextDocument::TChange Change, qint64 PreviousLines);
    void FindProgress(qint64 Done, qint64 Total);
    void FindFinished(qint64 Hit, qint64 Length);

private:
    struct TPoint
    {
        std::int64_t Offset;
        std::int64_t Column;
    };
    // The points of a long line, found as far as they were needed so far.
    struct TLongLine
    {
        std::int64_t Line = -1;
        std::int64_t End = 0;
        std::vector<TPoint> Points;
        bool Complete = false;
        std::int64_t Columns = 0;
    };

    template<typename Visitor>
    std::int64_t Walk(std::int64_t From, std::int64_t End, std::int64_t Column, Visitor &&Visit);
    TLongLine &LongLineTable(std::int64_t Line, std::int64_t Start, std::int64_t End);
    // Finds points until one lies past Column or past Offset, or the line ends.
    void Extend(TLongLine &Table, std::int64_t Column, std::int64_t Offset);
    TPoint PointBeforeColumn(std::int64_t Line, std::int64_t Column, std::int64_t Start, std::int64_t End);
    TPoint PointBeforeOffset(std::int64_t Line, std::int64_t Offset, std::int64_t Start, std::int64_t End);
    std::int64_t TailEnd() const noexcept;
    void Reload(TChange Change);
    void OnSettled();
    // The first bytes of the file and the last ones indexed, as last seen.
    void TakeFingerprint();
    bool FingerprintHolds() const;

    QString FPath;
    TFileReader FReader;
    TLineIndex FIndex;
    TLineIndexer FIndexer;
    std::vector<unsigned char> FWalkBuffer;
    std::deque<TLongLine> FLongLines;
    QFileSystemWatcher FWatcher;
    QTimer FPoll;
    std::int64_t FSeenSize = -1;
    std::int64_t FSeenModified = -1;
    QByteArray FHead;
    QByteArray FTail;
    std::int64_t FTailOffset = 0;
    bool FGrowing = false;
    std::int64_t FLinesBefore = 0;
    std::int64_t FCompleteBefore = 0;
    TSearchTask FFindTask;
    std::int64_t FFoundHit = -1;
    std::int64_t FFoundLength = 0;
};

} // namespace Orbalog
