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

/// A read-only list model over the lines a trace display shows: one row per
/// line, oldest first, the text under Qt::DisplayRole. Rows are inserted and
/// removed as lines come and go, so selections and persistent indexes follow
/// their lines; empty once the control is gone. GUI thread only.
class ORBALOG_WIDGETS_EXPORT TTraceLinesModel : public QAbstractListModel
{
    Q_OBJECT

public:
    /// A model over Memo's lines; TDefaultWatchTracing::LinesModel makes one for a watch tracer.
    explicit TTraceLinesModel(TTraceMemo &Memo, QObject *Parent = nullptr);
    ~TTraceLinesModel() override;

    /// The number of lines (0 under a valid Parent).
    int rowCount(const QModelIndex &Parent = QModelIndex()) const override;
    /// The line's text for Qt::DisplayRole; nothing for other roles.
    QVariant data(const QModelIndex &Index, int Role = Qt::DisplayRole) const override;
    /// Enabled and selectable; never editable.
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
