#pragma once
// A read-only list model over the lines a trace display shows (a watch
// tracer's, or any TTraceMemo's), for applications with views of their own:
//
//     auto *view = new QListView(form);
//     view->setModel(watch->LinesModel());
//
// One row per line, oldest first, its text as the display shows it under
// Qt::DisplayRole. Rows are inserted as lines arrive and removed from the top
// as the oldest go, as they happen, so that selections and persistent
// indexes follow their lines. The model is empty once the control is gone.

#include <Orbalog/OrbalogWidgetsExport.h>

#include <QAbstractListModel>

#include <cstdint>

namespace Orbalog {

class TTraceLines;
class TTraceMemo;

class ORBALOG_WIDGETS_EXPORT TTraceLinesModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit TTraceLinesModel(TTraceMemo &Memo, QObject *Parent = nullptr);
    ~TTraceLinesModel() override;

    int rowCount(const QModelIndex &Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &Index, int Role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &Index) const override;

private:
    void Follow();
    void MemoGone();

    const TTraceLines *FLines; // null once the control is gone
    // The rows: the serial number of the line in row 0, and their count.
    std::int64_t FFirst = 0;
    int FCount = 0;
};

} // namespace Orbalog
