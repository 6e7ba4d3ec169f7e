#include <Orbalog/TTraceLinesModel.h>

#include <Orbalog/TTraceLines.h>
#include <Orbalog/TTraceMemo.h>

#include <algorithm>

namespace Orbalog {

TTraceLinesModel::TTraceLinesModel(TTraceMemo &Memo, QObject *Parent)
    : QAbstractListModel(Parent)
    , FLines(&Memo.Lines())
    , FFirst(FLines->FirstSerial())
    , FCount(FLines->Count())
{
    connect(&Memo, &TTraceMemo::LinesChanged, this, &TTraceLinesModel::Follow);
    connect(&Memo, &QObject::destroyed, this, &TTraceLinesModel::MemoGone);
}

TTraceLinesModel::~TTraceLinesModel() = default;

int TTraceLinesModel::rowCount(const QModelIndex &Parent) const
{
    return Parent.isValid() ? 0 : FCount;
}

// A row names a line by its serial number, so that while rows are being
// removed a view asking for one that is gone gets nothing, not its neighbour.
QVariant TTraceLinesModel::data(const QModelIndex &Index, int Role) const
{
    if (Role != Qt::DisplayRole || FLines == nullptr || !checkIndex(Index, CheckIndexOption::ParentIsInvalid))
        return {};
    const std::int64_t line = FFirst + Index.row() - FLines->FirstSerial();
    if (line < 0 || line >= FLines->Count())
        return {};
    return FLines->Line(static_cast<int>(line));
}

Qt::ItemFlags TTraceLinesModel::flags(const QModelIndex &Index) const
{
    return Index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

// The list only grows at the end and loses lines at the front: the serial
// numbers tell how many went and how many came since the rows were last told.
void TTraceLinesModel::Follow()
{
    const std::int64_t first = FLines->FirstSerial();
    const std::int64_t end = first + FLines->Count();
    const std::int64_t oldEnd = FFirst + FCount;
    if (first < FFirst || end < oldEnd) {
        // Not a change of that kind (a line taken out of the middle).
        beginResetModel();
        FFirst = first;
        FCount = FLines->Count();
        endResetModel();
        return;
    }
    const auto gone = static_cast<int>(std::min<std::int64_t>(first - FFirst, FCount));
    if (gone > 0) {
        beginRemoveRows(QModelIndex(), 0, gone - 1);
        FFirst += gone;
        FCount -= gone;
        endRemoveRows();
    }
    if (FCount == 0)
        FFirst = first;
    const auto came = static_cast<int>(end - (FFirst + FCount));
    if (came > 0) {
        beginInsertRows(QModelIndex(), FCount, FCount + came - 1);
        FCount += came;
        endInsertRows();
    }
}

void TTraceLinesModel::MemoGone()
{
    beginResetModel();
    FLines = nullptr;
    FCount = 0;
    endResetModel();
}

} // namespace Orbalog
