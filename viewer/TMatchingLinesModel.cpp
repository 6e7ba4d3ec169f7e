#include <Orbalog/private/TMatchingLinesModel.h>

#include <Orbalog/private/TTextDocument.h>

#include <algorithm>
#include <limits>

namespace Orbalog {

TMatchingLinesModel::TMatchingLinesModel(TTextDocument &Document, QObject *Parent)
    : QAbstractListModel(Parent)
    , FDocument(Document)
    , FFilter(Document)
{
    connect(&FFilter, &TLineFilter::Progress, this, &TMatchingLinesModel::CatchUp);
    connect(&FFilter, &TLineFilter::Finished, this, &TMatchingLinesModel::CatchUp);
    connect(&FFilter, &TLineFilter::Restarted, this, [this] {
        beginResetModel();
        FRows = 0;
        endResetModel();
        CatchUp();
    });
}

TMatchingLinesModel::~TMatchingLinesModel() = default;

void TMatchingLinesModel::CatchUp()
{
    const int count = int(std::min<std::int64_t>(FFilter.Count(), std::numeric_limits<int>::max()));
    if (count < FRows) {
        // A line that matched while it had no end yet may match no more once it has.
        beginRemoveRows({}, count, FRows - 1);
        FRows = count;
        endRemoveRows();
    } else if (count > FRows) {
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

std::int64_t TMatchingLinesModel::LineOf(int Row) const
{
    if (Row < 0 || Row >= FRows || Row >= FFilter.Count())
        return -1;
    return FFilter.Line(Row);
}

int TMatchingLinesModel::RowOf(std::int64_t Line) const
{
    return int(std::min<std::int64_t>(FFilter.IndexOf(Line), FRows));
}

int TMatchingLinesModel::rowCount(const QModelIndex &Parent) const
{
    return Parent.isValid() ? 0 : FRows;
}

QVariant TMatchingLinesModel::data(const QModelIndex &Index, int Role) const
{
    const std::int64_t line = Index.isValid() ? LineOf(Index.row()) : -1;
    if (line < 0)
        return {};
    switch (Role) {
    case Qt::DisplayRole:
        return FDocument.Text(line, 0, ShownColumns);
    case LineRole:
        return qint64(line);
    case Qt::ToolTipRole:
        return tr("Line %1").arg(line + 1);
    default:
        return {};
    }
}

} // namespace Orbalog
