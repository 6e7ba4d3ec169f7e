// Caret, selection, scrolling and painting of a text view.

#include <Orbalog/private/TTextViewState.h>

#include <Orbalog/TTextView.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Orbalog {

TTextViewState::TTextViewState(TTextView &View)
    : FView(View)
{}

int TTextViewState::Clamp32(std::int64_t Value) noexcept
{
    // Held between INT_MIN and INT_MAX - 1, so 64-bit line counts fit the int range of the scroll
    // bars.
    return int(std::clamp<std::int64_t>(Value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max() - 1));
}

std::int64_t TTextViewState::LastLine() const noexcept
{
    // An empty source gives First itself.
    return Source->First() + std::max<std::int64_t>(Source->Count() - 1, 0);
}

std::int64_t TTextViewState::TopLine() const noexcept
{
    // Lines dropping off the top can leave FTopLine above the first line until UpdateScrollBars
    // clamps it; this reads it as if already clamped.
    return Source ? std::max(FTopLine, Source->First()) : FTopLine;
}

TTextPos TTextViewState::Snap(TTextPos Pos)
{
    // The source is asked to reach the line before Count is read, so the clamp below can land on
    // that line.
    Source->Reach(Pos.Line);
    if (Source->Count() == 0)
        return {Source->First(), 0};
    Pos.Line = std::clamp(Pos.Line, Source->First(), LastLine());
    // Columns past the end snap to it, columns inside a tab to its start.
    if (Pos.Column <= 0)
        Pos.Column = 0;
    else
        Pos.Column = Source->ColumnOfOffset(Pos.Line, Source->OffsetOfColumn(Pos.Line, Pos.Column));
    return Pos;
}

TTextPos TTextViewState::Bounded(TTextPos Pos) const
{
    // Bounded is const and reaches no lines; it only reads what the source already has.
    if (Source->Count() == 0 || Pos.Line < Source->First())
        return {Source->First(), 0};
    if (Pos.Line > LastLine())
        return {LastLine(), std::numeric_limits<std::int64_t>::max()};
    return Pos;
}

bool TTextViewState::HasSelection() const
{
    // Both ends are bounded, so an anchor and a caret that both fell off the top count as no
    // selection.
    return Bounded(FAnchor) != Bounded(FCaret);
}

TTextPos TTextViewState::SelectionStart() const
{
    // Ordering the two ends gives the start whichever way the selection was made.
    return std::min(Bounded(FAnchor), Bounded(FCaret));
}

TTextPos TTextViewState::SelectionEnd() const
{
    return std::max(Bounded(FAnchor), Bounded(FCaret));
}

QString TTextViewState::SelectedText()
{
    return HasSelection() ? Source->CopyText(SelectionStart(), SelectionEnd()) : QString();
}

void TTextViewState::CopySelection()
{
    // With nothing selected the clipboard is left as it was.
    if (HasSelection())
        QGuiApplication::clipboard()->setText(SelectedText());
}

void TTextViewState::CaretMoved()
{
    Accessible.Changed();
    if (OnCaretMoved)
        OnCaretMoved();
}

void TTextViewState::MoveCaret(TTextPos Pos, bool Extend)
{
    FCaret = Pos;
    if (!Extend)
        FAnchor = Pos;
    // Every caret move resets the desired column; Execute puts it back for vertical moves.
    FDesiredColumn = Pos.Column;
    // Scrolling comes before CaretMoved, so the accessible window is taken at the new scroll
    // position.
    EnsureVisible(FCaret);
    CaretMoved();
    FView.viewport()->update();
}

void TTextViewState::Select(TTextPos Anchor, TTextPos Caret)
{
    FAnchor = Anchor;
    MoveCaret(Caret, true);
}

void TTextViewState::SelectAll(bool CaretAtEnd)
{
    Source->ReachEnd();
    const TTextPos start{Source->First(), 0};
    const TTextPos end = Source->Count() == 0 ? start : TTextPos{LastLine(), Source->Columns(LastLine())};
    // With CaretAtEnd the anchor sits at the start and the caret at the end; otherwise the other
    // way round.
    Select(CaretAtEnd ? start : end, CaretAtEnd ? end : start);
}

void TTextViewState::Reset()
{
    // Zero need not be the source's first line; TopLine and UpdateScrollBars clamp it.
    FCaret = FAnchor = {};
    FDesiredColumn = FTopLine = FLeftColumn = 0;
    UpdateScrollBars();
    Accessible.Changed();
}

int TTextViewState::VisibleRows() const
{
    // At least one row even when the viewport is shorter than a line, so a page move never steps
    // by zero.
    return std::max(1, FView.viewport()->height() / Grid.LineHeight());
}

int TTextViewState::VisibleColumns() const
{
    return std::max(1, (FView.viewport()->width() - Margin) / Grid.CellWidth());
}

void TTextViewState::Changed()
{
    UpdateScrollBars();
    FView.viewport()->update();
    Accessible.Changed();
}

// The vertical bar counts rows from the first line; the top line itself is
// kept by its number, so the lines in view stay while older ones go.
void TTextViewState::UpdateScrollBars()
{
    if (!Source)
        return;
    const std::int64_t first = Source->First();
    const int rows = VisibleRows();
    // For example, 1000 lines with 40 rows allow a top at most 960 lines after the first.
    const std::int64_t lastTop = std::max<std::int64_t>(Source->Count() - rows, 0);
    FTopLine = std::clamp(FTopLine, first, first + lastTop);
    const int columns = VisibleColumns();
    // The caret's column and the current right edge count as widest too, so the bar does not snap
    // back when scrolled past the longest line.
    const std::int64_t widest = std::max({Source->LongestLine(), FCaret.Column + 1, FLeftColumn + columns});
    // While this is set, ScrolledTo ignores the scrollContentsBy calls that setRange and setValue
    // trigger.
    FSettingBars = true;
    QScrollBar *vertical = FView.verticalScrollBar();
    vertical->setPageStep(rows);
    vertical->setSingleStep(1);
    vertical->setRange(0, Clamp32(lastTop));
    // The bar counts from the first line, so its value stays small as long as the source's
    // numbering grows.
    vertical->setValue(Clamp32(FTopLine - first));
    QScrollBar *horizontal = FView.horizontalScrollBar();
    horizontal->setPageStep(columns);
    horizontal->setSingleStep(1);
    horizontal->setRange(0, Clamp32(std::max<std::int64_t>(widest - columns, 0)));
    horizontal->setValue(Clamp32(FLeftColumn));
    FSettingBars = false;
}

void TTextViewState::ScrollToEnd()
{
    // UpdateScrollBars clamps this to the last full page.
    FTopLine = std::numeric_limits<std::int64_t>::max();
    UpdateScrollBars();
    FView.viewport()->update();
    Accessible.Changed();
}

void TTextViewState::ScrolledTo(int Line, int Column)
{
    if (FSettingBars || !Source)
        return;
    // Bar values count rows from the first line; adding First turns them back into a line number.
    FTopLine = Source->First() + Line;
    FLeftColumn = Column;
    FView.viewport()->update();
    Accessible.Changed();
    // The handler is told after the new position is stored and repainted.
    if (OnScrolled)
        OnScrolled();
}

void TTextViewState::FontChanged()
{
    Grid.SetFont(FView.viewport()->font(), FView.viewport());
    UpdateScrollBars();
    FView.viewport()->update();
}

void TTextViewState::EnsureVisible(TTextPos Pos)
{
    const int rows = VisibleRows();
    const int columns = VisibleColumns();
    std::int64_t top = TopLine();
    if (Pos.Line < top)
        top = Pos.Line;
    else if (Pos.Line >= top + rows)
        top = Pos.Line - rows + 1;
    if (Pos.Column < FLeftColumn)
        FLeftColumn = std::max<std::int64_t>(Pos.Column - columns / 4, 0);
    else if (Pos.Column >= FLeftColumn + columns)
        FLeftColumn = Pos.Column - columns + columns / 4 + 1;
    FTopLine = top;
    UpdateScrollBars();
}

void TTextViewState::PaintLine(QPainter &Painter, std::int64_t Line, int Y, TTextPos Start, TTextPos End)
{
    // One column more for the partly shown cell at the right edge.
    const int columns = VisibleColumns() + 1;
    const QString text = Source->Text(Line, FLeftColumn, FLeftColumn + columns);
    const bool marked = Source->Marked(Line);
    // Marked lines take tooltip colours and ignore the line's own colours.
    const TTextSource::TLineColours own = marked ? TTextSource::TLineColours() : Source->Colours(Line);
    if (marked)
        Painter.fillRect(QRect(0, Y, FView.viewport()->width(), Grid.LineHeight()),
                         FView.palette().brush(QPalette::ToolTipBase));
    else if (own.Background.isValid())
        Painter.fillRect(QRect(0, Y, FView.viewport()->width(), Grid.LineHeight()), own.Background);
    // A user mark draws a solid strip in the margin and a translucent tint across the text, over
    // any background.
    if (Source->UserMarked(Line)) {
        QColor tint = FView.palette().color(QPalette::Highlight);
        Painter.fillRect(QRect(0, Y, Margin, Grid.LineHeight()), tint);
        tint.setAlpha(48);
        Painter.fillRect(QRect(Margin, Y, FView.viewport()->width() - Margin, Grid.LineHeight()), tint);
    }
    qsizetype from = 0, to = 0;
    if (Start != End && Line >= Start.Line && Line <= End.Line) {
        // Lines inside the selection show one column more for their line end.
        std::int64_t first = Line == Start.Line ? Start.Column : 0;
        std::int64_t last = Line == End.Line ? End.Column : FLeftColumn + text.size() + 1;
        // For example, a selected middle line with 10 characters and the left edge at 0 highlights
        // 11 cells.
        first = std::max(first, FLeftColumn) - FLeftColumn;
        last = std::min<std::int64_t>(last, FLeftColumn + columns) - FLeftColumn;
        if (last > first) {
            from = qsizetype(first);
            to = qsizetype(last);
            const int width = Grid.CellWidth();
            Painter.fillRect(QRect(Margin + int(from) * width, Y, int(to - from) * width, Grid.LineHeight()),
                             FView.palette().brush(QPalette::Highlight));
        }
    }
    const QColor color = marked                     ? FView.palette().color(QPalette::ToolTipText)
                         : own.Foreground.isValid() ? own.Foreground
                         : TextColor.isValid()      ? TextColor
                                                    : FView.palette().color(QPalette::Text);
    const int baseline = Y + Grid.Ascent();
    Painter.setPen(color);
    // Three runs are drawn: before the selection in the line colour, the selection in the
    // highlighted-text colour, then the rest.
    Grid.Draw(Painter, Margin, baseline, text, 0, from);
    Painter.setPen(FView.palette().color(QPalette::HighlightedText));
    Grid.Draw(Painter, Margin, baseline, text, from, to);
    Painter.setPen(color);
    Grid.Draw(Painter, Margin, baseline, text, std::max(from, to), text.size());
}

namespace {

// The relative luminance and contrast ratio of the Web Content Accessibility
// Guidelines.
double Luminance(const QColor &Colour)
{
    const auto linear
        = [](float Part) { return Part <= 0.04045f ? Part / 12.92 : std::pow((Part + 0.055) / 1.055, 2.4); };
    const QColor rgb = Colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

double Contrast(const QColor &A, const QColor &B)
{
    const double a = Luminance(A), b = Luminance(B);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

} // namespace

QColor TTextViewState::BackColor() const
{
    const QColor base = FView.palette().color(QPalette::Base);
    // The text colour is kept when it reaches 4.5:1 against the palette base; otherwise white or
    // black, whichever contrasts more with it.
    if (!TextColor.isValid() || Contrast(TextColor, base) >= 4.5)
        return base;
    const QColor white(Qt::white), black(Qt::black);
    return Contrast(TextColor, white) >= Contrast(TextColor, black) ? white : black;
}

void TTextViewState::Paint(QPainter &Painter)
{
    // Painted opaque, so the whole viewport is filled first.
    Painter.fillRect(FView.viewport()->rect(), BackColor());
    if (!Source)
        return;
    Painter.setFont(Grid.Font());
    const std::int64_t top = TopLine();
    const std::int64_t end = Source->First() + Source->Count();
    // One more row for the partly shown line at the bottom.
    const int rows = VisibleRows() + 1;
    const TTextPos start = SelectionStart();
    const TTextPos stop = SelectionEnd();
    for (int row = 0; row < rows && top + row < end; ++row)
        PaintLine(Painter, top + row, row * Grid.LineHeight(), start, stop);
    // The caret is drawn only with focus and inside the visible rows and columns; it may sit in
    // the partial cell at the right edge.
    if (FView.hasFocus() && FCaret.Line >= top && FCaret.Line < top + rows && FCaret.Line < end
        && FCaret.Column >= FLeftColumn && FCaret.Column <= FLeftColumn + VisibleColumns()) {
        const int x = Margin + int(FCaret.Column - FLeftColumn) * Grid.CellWidth();
        const int y = int(FCaret.Line - top) * Grid.LineHeight();
        Painter.fillRect(QRect(x, y, 2, Grid.LineHeight()),
                         TextColor.isValid() ? TextColor : FView.palette().color(QPalette::Text));
    }
}

} // namespace Orbalog
