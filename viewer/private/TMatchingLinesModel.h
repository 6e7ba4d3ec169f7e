#pragma once
// The matching lines of a document as a list model: one row per line that
// holds the search text, in file order, read from the line filter as the
// view asks for them (nothing is copied: a row's number and text are looked
// up when it is shown). Rows are added as the filter's pass finds them, and
// the model starts afresh when the filter does (the file was reloaded).
//
// The lines a file viewer shows after the file (from the log's journal)
// are filtered in memory with the same options once a pass has gone over
// the whole file, and listed after its rows.

#include <Orbalog/private/TLineFilter.h>

#include <QAbstractListModel>

#include <cstdint>
#include <vector>

namespace Orbalog {

class TJournalTail;
class TTextDocument;

class TMatchingLinesModel : public QAbstractListModel
{
    Q_OBJECT

public:
    // The line's number in the file, counted from 0 (a qint64).
    static constexpr int LineRole = Qt::UserRole + 1;
    // A row shows this many columns of its line at most.
    static constexpr int ShownColumns = 1024;

    explicit TMatchingLinesModel(TTextDocument &Document, QObject *Parent = nullptr);
    ~TMatchingLinesModel() override;

    TLineFilter &Filter() noexcept { return FFilter; }
    const TLineFilter &Filter() const noexcept { return FFilter; }

    // The line a row shows (-1 for no such row), and the row of the first
    // matching line at or after Line.
    std::int64_t LineOf(int Row) const;
    int RowOf(std::int64_t Line) const;

    // The lines after the document's (nullptr: none); call TailChanged
    // whenever they change.
    void SetTail(const TJournalTail *Tail);
    void TailChanged();
    // The rows of the lines after the document's.
    int TailRows() const noexcept { return int(FTailHits.size()); }

    int rowCount(const QModelIndex &Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &Index, int Role = Qt::DisplayRole) const override;

private:
    // Brings the rows up to the filter's count.
    void CatchUp();

    TTextDocument &FDocument;
    TLineFilter FFilter;
    int FRows = 0; // the file's rows, before the tail's
    const TJournalTail *FTail = nullptr;
    std::vector<std::int64_t> FTailHits; // the tail's lines that match
    bool FPassDone = false; // the pass has gone over the whole file
};

} // namespace Orbalog
