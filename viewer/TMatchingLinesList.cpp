/*
 * A scroll area that paints the matching-lines model's rows itself. Each row shows a gutter with
 * its 1-based line number, then as much of the text as fits. FTop is the first row shown and
 * FCurrent the chosen row, or -1 for none. UpdateBars keeps both in range and sets the scroll bar.
 * Model signals clip FCurrent and repaint. Clicks and keys go through Choose, which moves the
 * current row into view and emits LineChosen with the row's 0-based line.
 */
#include <Orbalog/private/TMatchingLinesList.h>

#include <Orbalog/private/TMatchingLinesModel.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace Orbalog {

namespace {
// Left padding before the line numbers, in pixels.
constexpr int Margin = 2;
} // namespace

TMatchingLinesList::TMatchingLinesList(TMatchingLinesModel &Model, QWidget *Parent)
    : QAbstractScrollArea(Parent)
    , FModel(Model)
{
    // StrongFocus lets the list take focus, so keyPressEvent gets the arrow keys.
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(false);
    // Opaque, because paintEvent fills the whole viewport itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    FGrid.SetFont(viewport()->font(), viewport());
    const auto changed = [this] {
        // A current row past the end after a change means none.
        if (FCurrent >= FModel.rowCount())
            FCurrent = -1;
        UpdateBars();
        viewport()->update();
    };
    connect(&FModel, &QAbstractItemModel::rowsInserted, this, changed);
    connect(&FModel, &QAbstractItemModel::rowsRemoved, this, changed);
    // A reset goes back to the top with nothing chosen.
    connect(&FModel, &QAbstractItemModel::modelReset, this, [this, changed] {
        FTop = 0;
        FCurrent = -1;
        changed();
    });
    connect(&FModel, &QAbstractItemModel::dataChanged, this, [this] { viewport()->update(); });
    UpdateBars();
}

void TMatchingLinesList::SetTextFont(const QFont &Font)
{
    viewport()->setFont(Font);
    FGrid.SetFont(Font, viewport());
    UpdateBars();
    viewport()->update();
}

int TMatchingLinesList::VisibleRows() const
{
    // Only whole rows count, and never fewer than one. 100 pixels of 16-pixel lines gives 6.
    return std::max(1, viewport()->height() / FGrid.LineHeight());
}

int TMatchingLinesList::GutterCells() const
{
    // Wide enough for the number of the last line shown.
    const int rows = FModel.rowCount();
    const qint64 last = rows > 0 ? FModel.LineOf(rows - 1) + 1 : 1;
    // The digits of the last row's 1-based number, plus one cell. A last line index of 1234 shows
    // as 1235, which is 4 digits and so 5 cells.
    return int(QString::number(std::max<qint64>(last, 1)).size()) + 1;
}

void TMatchingLinesList::UpdateBars()
{
    const int rows = FModel.rowCount();
    const int page = VisibleRows();
    // FTop is kept so the last page is full. 50 rows with a page of 10 allows 0 to 40.
    FTop = std::clamp(FTop, 0, std::max(rows - page, 0));
    QScrollBar *bar = verticalScrollBar();
    // Blocked so setValue does not call scrollContentsBy again for an FTop set just before.
    const QSignalBlocker block(bar);
    bar->setRange(0, std::max(rows - page, 0));
    bar->setPageStep(page);
    bar->setSingleStep(1);
    bar->setValue(FTop);
}

void TMatchingLinesList::resizeEvent(QResizeEvent *Event)
{
    QAbstractScrollArea::resizeEvent(Event);
    UpdateBars();
}

void TMatchingLinesList::scrollContentsBy(int, int)
{
    // The deltas are ignored; the top row is read from the bar's value.
    FTop = verticalScrollBar()->value();
    viewport()->update();
}

int TMatchingLinesList::RowAt(const QPoint &Point) const
{
    if (Point.y() < 0)
        return -1;
    // A point below the last row gives -1, as one above the top does.
    const int row = FTop + Point.y() / FGrid.LineHeight();
    return row < FModel.rowCount() ? row : -1;
}

void TMatchingLinesList::SetCurrentRow(int Row)
{
    const int rows = FModel.rowCount();
    if (rows == 0)
        return;
    // Out-of-range rows are clamped, and the list scrolls only as far as needed. From FTop 0 with
    // a page of 10, row 12 makes FTop 3.
    FCurrent = std::clamp(Row, 0, rows - 1);
    const int page = VisibleRows();
    if (FCurrent < FTop)
        FTop = FCurrent;
    else if (FCurrent >= FTop + page)
        FTop = FCurrent - page + 1;
    UpdateBars();
    viewport()->update();
}

void TMatchingLinesList::Choose(int Row)
{
    // A negative row, as RowAt gives for empty space, or an empty model chooses nothing.
    if (Row < 0 || FModel.rowCount() == 0)
        return;
    SetCurrentRow(Row);
    const qint64 line = FModel.LineOf(FCurrent);
    // A row whose line is negative is selected but not reported.
    if (line >= 0)
        Q_EMIT LineChosen(line);
}

void TMatchingLinesList::mousePressEvent(QMouseEvent *Event)
{
    if (Event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(Event);
    Choose(RowAt(Event->position().toPoint()));
}

void TMatchingLinesList::keyPressEvent(QKeyEvent *Event)
{
    const int page = VisibleRows();
    // With no current row, Up and Down pick the first row, and Return chooses it.
    const int current = std::max(FCurrent, 0);
    switch (Event->key()) {
    case Qt::Key_Up:
        return Choose(FCurrent < 0 ? 0 : current - 1);
    case Qt::Key_Down:
        return Choose(FCurrent < 0 ? 0 : current + 1);
    case Qt::Key_PageUp:
        return Choose(current - page);
    case Qt::Key_PageDown:
        return Choose(current + page);
    case Qt::Key_Home:
        return Choose(0);
    case Qt::Key_End:
        // On an empty model this is -1, which Choose ignores.
        return Choose(FModel.rowCount() - 1);
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return Choose(current);
    default:
        QAbstractScrollArea::keyPressEvent(Event);
    }
}

namespace {

// From towards To by Part (0 to 1).
QColor Mixed(const QColor &From, const QColor &To, double Part)
{
    // Mixes linearly in floating-point RGB, so no channel is rounded.
    return QColor::fromRgbF(float(From.redF() + (To.redF() - From.redF()) * Part),
                            float(From.greenF() + (To.greenF() - From.greenF()) * Part),
                            float(From.blueF() + (To.blueF() - From.blueF()) * Part));
}

} // namespace

void TMatchingLinesList::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    const QPalette &colours = palette();
    painter.fillRect(viewport()->rect(), colours.brush(QPalette::Base));
    painter.setFont(FGrid.Font());
    const int height = FGrid.LineHeight();
    const int gutter = GutterCells();
    const int gutterWidth = Margin + gutter * FGrid.CellWidth();
    // The gutter a shade apart from the text's background and its numbers
    // between the text's colour and that background: readable in a light
    // and a dark palette alike, whatever AlternateBase and PlaceholderText
    // a palette sets (or leaves at the light defaults).
    const QColor base = colours.color(QPalette::Base);
    const QColor ink = colours.color(QPalette::Text);
    // The gutter is 8% of the way from the background to the text colour, and its numbers are 30%
    // of the way back from the text.
    painter.fillRect(QRect(0, 0, gutterWidth, viewport()->height()), Mixed(base, ink, 0.08));
    const QColor numbers = Mixed(ink, base, 0.3);
    // The text is cut to the cells that fit plus one, so the last, partly shown character is still
    // drawn.
    const int columns = std::max(1, (viewport()->width() - gutterWidth) / FGrid.CellWidth() + 1);
    const int rows = FModel.rowCount();
    // Painting starts at FTop and stops at the last row or at the viewport's bottom edge,
    // whichever comes first.
    for (int row = FTop, y = 0; row < rows && y < viewport()->height(); ++row, y += height) {
        const QModelIndex index = FModel.index(row);
        const bool current = row == FCurrent;
        if (current)
            painter.fillRect(QRect(0, y, viewport()->width(), height), colours.brush(QPalette::Highlight));
        // The model's line is 0-based, so 1 is added. It is right-aligned in all but the gutter's
        // spare last cell.
        const QString number = QString::number(FModel.data(index, TMatchingLinesModel::LineRole).toLongLong() + 1)
                                   .rightJustified(gutter - 1);
        const QString text = FModel.data(index, Qt::DisplayRole).toString().left(columns);
        const int baseline = y + FGrid.Ascent();
        painter.setPen(current ? colours.color(QPalette::HighlightedText) : numbers);
        FGrid.Draw(painter, Margin, baseline, number, 0, number.size());
        painter.setPen(current ? colours.color(QPalette::HighlightedText) : colours.color(QPalette::Text));
        FGrid.Draw(painter, gutterWidth, baseline, text, 0, text.size());
    }
}

} // namespace Orbalog
