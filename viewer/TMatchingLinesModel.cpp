/*
 * Presents the lines matched by a TLineFilter over a document as a flat Qt list model, followed by
 * the matches among the journal tail's lines that come after the file. Rows below FRows mirror the
 * filter's count, clamped to int. Rows from FRows on come from FTailHits, which hold indices of
 * tail lines. The filter's Progress, Finished and Restarted signals drive CatchUp and TailChanged.
 * LineOf and RowOf map between rows and line numbers, where a tail line's number is the document's
 * line count plus its index in the tail.
 */
#include <Orbalog/private/TMatchingLinesModel.h>

#include <Orbalog/private/TJournalTail.h>
#include <Orbalog/private/TLineDecoder.h>
#include <Orbalog/private/TTextDocument.h>

#include <algorithm>
#include <limits>

namespace Orbalog {

TMatchingLinesModel::TMatchingLinesModel(TTextDocument &Document, QObject *Parent)
    : QAbstractListModel(Parent)
    , FDocument(Document)
    , FFilter(Document)
{
    // While a pass runs, FPassDone stays false, so TailChanged drops any tail rows: they may only
    // follow a complete set of file rows.
    connect(&FFilter, &TLineFilter::Progress, this, [this] {
        FPassDone = false;
        CatchUp();
        TailChanged();
    });
    connect(&FFilter, &TLineFilter::Finished, this, [this](qint64, bool Cancelled) {
        // A cancelled pass leaves the file's matches partial, so tail matches are not listed after
        // it.
        FPassDone = !Cancelled;
        CatchUp();
        TailChanged();
    });
    // The whole model resets, and the tail rows go with it without separate removal signals;
    // CatchUp then lists whatever the new pass already holds.
    connect(&FFilter, &TLineFilter::Restarted, this, [this] {
        beginResetModel();
        FRows = 0;
        FTailHits.clear();
        FPassDone = false;
        endResetModel();
        CatchUp();
    });
}

TMatchingLinesModel::~TMatchingLinesModel() = default;

void TMatchingLinesModel::CatchUp()
{
    // Qt rows are int, so a larger match count is capped at INT_MAX.
    const int count = int(std::min<std::int64_t>(FFilter.Count(), std::numeric_limits<int>::max()));
    if (count < FRows) {
        // A line that matched while it had no end yet may match no more once it has.
        beginRemoveRows({}, count, FRows - 1);
        FRows = count;
        endRemoveRows();
    } else if (count > FRows) {
        // File rows are inserted at FRows, before any tail rows, which move down with them.
        beginInsertRows({}, FRows, count - 1);
        FRows = count;
        endInsertRows();
    }
    if (FRows > 0) {
        // The last row may be the unfinished last line, which grows.
        const QModelIndex last = index(FRows - 1);
        Q_EMIT dataChanged(last, last);
    }
}

void TMatchingLinesModel::SetTail(const TJournalTail *Tail)
{
    FTail = Tail;
    TailChanged();
}

void TMatchingLinesModel::TailChanged()
{
    std::vector<std::int64_t> hits;
    // Tail hits are computed only once the filter has finished a whole uncancelled pass over a
    // fully counted document.
    if (FTail && FPassDone && FFilter.IsActive() && !FFilter.IsRunning() && FDocument.IsCounted()) {
        std::vector<std::string_view> lines;
        for (std::int64_t line = 0; line < FTail->Lines(); ++line)
            lines.push_back(FTail->Line(line));
        // RowOf's lower_bound needs these tail indices to be in ascending order.
        hits = TLineFilter::Matching(FFilter.Options(), lines);
    }
    if (hits == FTailHits) {
        // The same lines, maybe after a file that grew: their numbers changed.
        if (!hits.empty())
            Q_EMIT dataChanged(index(FRows), index(FRows + TailRows() - 1));
        return;
    }
    // Old tail rows are removed and the new ones inserted, with no diffing. For example, hits
    // {2,7} at FRows 10 remove rows 10–11, then hits {1,4,9} insert rows 10–12.
    if (!FTailHits.empty()) {
        beginRemoveRows({}, FRows, FRows + TailRows() - 1);
        FTailHits.clear();
        endRemoveRows();
    }
    if (!hits.empty()) {
        beginInsertRows({}, FRows, FRows + int(hits.size()) - 1);
        FTailHits = std::move(hits);
        endInsertRows();
    }
}

std::int64_t TMatchingLinesModel::LineOf(int Row) const
{
    // A tail row maps to the document's line count plus the tail index. With 100 lines, FRows 5
    // and hits {2,7}, row 6 gives 107.
    if (Row >= FRows && Row < FRows + TailRows())
        return FDocument.Lines() + FTailHits[std::size_t(Row - FRows)];
    // This returns -1 for negative rows, rows past the file rows, and rows the filter no longer
    // holds after its count shrank.
    if (Row < 0 || Row >= FRows || Row >= FFilter.Count())
        return -1;
    return FFilter.Line(Row);
}

int TMatchingLinesModel::RowOf(std::int64_t Line) const
{
    const std::int64_t tail = Line - FDocument.Lines();
    if (tail >= 0 && !FTailHits.empty())
        return FRows + int(std::lower_bound(FTailHits.begin(), FTailHits.end(), tail) - FTailHits.begin());
    // File lines that sort after every listed file match are capped at FRows, the first tail row.
    return int(std::min<std::int64_t>(FFilter.IndexOf(Line), FRows));
}

int TMatchingLinesModel::rowCount(const QModelIndex &Parent) const
{
    return Parent.isValid() ? 0 : FRows + TailRows();
}

QVariant TMatchingLinesModel::data(const QModelIndex &Index, int Role) const
{
    const std::int64_t line = Index.isValid() ? LineOf(Index.row()) : -1;
    if (line < 0)
        return {};
    const bool tail = Index.row() >= FRows;
    switch (Role) {
    case Qt::DisplayRole:
        if (tail)
            return TLineDecoder::Shown(FTail->Line(FTailHits[std::size_t(Index.row() - FRows)]), 0, ShownColumns);
        return FDocument.Text(line, 0, ShownColumns);
    case LineRole:
        return qint64(line);
    case Qt::ToolTipRole:
        // Line numbers are stored from 0 and shown from 1.
        return tr("Line %1").arg(line + 1);
    default:
        return {};
    }
}

} // namespace Orbalog
