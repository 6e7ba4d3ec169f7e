#pragma once
// The matching-lines list: a painted list over a TMatchingLinesModel, each
// row its line number in a gutter and the line's text on the text views'
// cell grid. Only the rows in view are asked for, so a list of millions of
// lines costs what a screenful does. A click, or a move by the arrow and
// page keys, makes a row current and says which line it shows (LineChosen).

#include <Orbalog/private/TCellGrid.h>

#include <QAbstractScrollArea>

#include <cstdint>

namespace Orbalog {

class TMatchingLinesModel;

class TMatchingLinesList : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit TMatchingLinesList(TMatchingLinesModel &Model, QWidget *Parent = nullptr);

    int CurrentRow() const noexcept { return FCurrent; }
    void SetCurrentRow(int Row);
    int TopRow() const noexcept { return FTop; }
    // The row under a point of the viewport, or -1.
    int RowAt(const QPoint &Point) const;
    void SetTextFont(const QFont &Font);
    int RowHeight() const noexcept { return FGrid.LineHeight(); }

Q_SIGNALS:
    void LineChosen(qint64 Line);

protected:
    void paintEvent(QPaintEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void scrollContentsBy(int Dx, int Dy) override;

private:
    int VisibleRows() const;
    int GutterCells() const;
    void UpdateBars();
    void Choose(int Row);

    TMatchingLinesModel &FModel;
    TCellGrid FGrid;
    int FTop = 0;
    int FCurrent = -1;
};

} // namespace Orbalog
