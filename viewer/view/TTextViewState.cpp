/*
 * Keeps a TTextView's caret, anchor, desired column and scroll position over a line source, and
 * turns viewer commands and mouse points into caret positions. A move goes through Moved, which
 * builds a target with Snap, Right or WordMove. MoveCaret then stores that target, scrolls it into
 * view through EnsureCaretVisible and UpdateScrollBars, and repaints. Stored positions may name
 * lines outside the source; Bounded clamps them for selection queries without changing what is
 * stored. Paint draws each visible row through PaintLine, which splits a line into the text
 * before, inside and after the selection.
 */
#include <Orbalog/private/TTextViewState.h>

#include <Orbalog/TTextView.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <limits>

namespace Orbalog {

namespace {

// Words are looked for in a window around the caret, so long lines cost no
// more than short ones.
constexpr std::int64_t WordReach = 4096;

// Word moves and double-click selection treat letters, digits and the underscore as word
// characters; every other character separates words.
bool IsWordChar(QChar Char)
{
    return Char.isLetterOrNumber() || Char == u'_';
}

bool IsExtend(TViewerCommand Command)
{
    return Command >= TViewerCommand::ExtendLeft && Command <= TViewerCommand::ExtendBottom;
}

TViewerCommand BaseMove(TViewerCommand Command)
{
    if (!IsExtend(Command))
        return Command;
    // This relies on the Extend commands being declared in the same order as the plain moves: for
    // example, ExtendUp (15) - ExtendLeft (13) + Left (1) gives Up (3).
    return TViewerCommand(int(Command) - int(TViewerCommand::ExtendLeft) + int(TViewerCommand::Left));
}

} // namespace

TTextViewState::TTextViewState(TTextView &View)
    : FView(View)
{}

int TTextViewState::Clamp32(std::int64_t Value) noexcept
{
    // Narrows a 64-bit value to the int range that QScrollBar takes, with max - 1 as the upper
    // end.
    return int(std::clamp<std::int64_t>(Value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max() - 1));
}

std::int64_t TTextViewState::LastLine() const noexcept
{
    // With an empty source this is First itself, not First - 1.
    return Source->First() + std::max<std::int64_t>(Source->Count() - 1, 0);
}

std::int64_t TTextViewState::TopLine() const noexcept
{
    // Lines before First are not drawn from, so the top is never reported above the source's first
    // line.
    return Source ? std::max(FTopLine, Source->First()) : FTopLine;
}

TTextPos TTextViewState::Snap(TTextPos Pos)
{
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
    // Unlike Snap, this reads only counts and leaves columns alone; a line past the end maps to
    // its last line at the largest column, so it sorts after every real position there.
    if (Source->Count() == 0 || Pos.Line < Source->First())
        return {Source->First(), 0};
    if (Pos.Line > LastLine())
        return {LastLine(), std::numeric_limits<std::int64_t>::max()};
    return Pos;
}

bool TTextViewState::HasSelection() const
{
    // Both ends are bounded first, so an anchor and a caret that both lie before First count as no
    // selection.
    return Bounded(FAnchor) != Bounded(FCaret);
}

TTextPos TTextViewState::SelectionStart() const
{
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
    // Without a selection the clipboard is left as it was rather than cleared.
    if (HasSelection())
        QGuiApplication::clipboard()->setText(SelectedText());
}

void TTextViewState::CaretMoved()
{
    if (OnCaretMoved)
        OnCaretMoved();
}

void TTextViewState::MoveCaret(TTextPos Pos, bool Extend)
{
    FCaret = Pos;
    // A plain move collapses the selection onto the caret; an extending move keeps the old anchor.
    if (!Extend)
        FAnchor = Pos;
    // Every move resets the remembered column; Execute restores it after vertical moves.
    FDesiredColumn = Pos.Column;
    EnsureCaretVisible();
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
    // The source is brought to its end before Count is read, so the end position is on the real
    // last line.
    Source->ReachEnd();
    const TTextPos start{Source->First(), 0};
    const TTextPos end = Source->Count() == 0 ? start : TTextPos{LastLine(), Source->Columns(LastLine())};
    // With CaretAtEnd the anchor sits at the start and the caret at the end; otherwise the other
    // way round.
    Select(CaretAtEnd ? start : end, CaretAtEnd ? end : start);
}

void TTextViewState::Reset()
{
    // Nothing is repainted here, and UpdateScrollBars does nothing while there is no Source.
    FCaret = FAnchor = {};
    FDesiredColumn = FTopLine = FLeftColumn = 0;
    UpdateScrollBars();
}

int TTextViewState::VisibleRows() const
{
    // This is at least 1, so page moves always advance; for example, a 100 px viewport with 16 px
    // lines gives 6 rows.
    return std::max(1, FView.viewport()->height() / Grid.LineHeight());
}

int TTextViewState::VisibleColumns() const
{
    // The text starts after Margin; for example, width 810, Margin 10 and an 8 px cell give 100
    // columns.
    return std::max(1, (FView.viewport()->width() - Margin) / Grid.CellWidth());
}

void TTextViewState::Changed()
{
    UpdateScrollBars();
    FView.viewport()->update();
}

// The vertical bar counts rows from the first line; the top line itself is
// kept by its number, so the lines in view stay while older ones go.
void TTextViewState::UpdateScrollBars()
{
    if (!Source)
        return;
    const std::int64_t first = Source->First();
    const int rows = VisibleRows();
    // For example, Count 50 with 20 rows gives lastTop 30, so FTopLine stays within [first, first
    // + 30]; the int64 maximum from ScrollToEnd lands on the last top here.
    const std::int64_t lastTop = std::max<std::int64_t>(Source->Count() - rows, 0);
    FTopLine = std::clamp(FTopLine, first, first + lastTop);
    const int columns = VisibleColumns();
    // The horizontal range always includes the caret's column and the current left column, so
    // neither is cut off by setValue below.
    const std::int64_t widest = std::max({Source->LongestLine(), FCaret.Column + 1, FLeftColumn + columns});
    // While this flag is set, ScrolledTo ignores calls, so setting the bars here does not write
    // back into FTopLine and FLeftColumn.
    FSettingBars = true;
    QScrollBar *vertical = FView.verticalScrollBar();
    vertical->setPageStep(rows);
    vertical->setSingleStep(1);
    vertical->setRange(0, Clamp32(lastTop));
    // The bar holds the offset from First, not the line number.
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
    FTopLine = std::numeric_limits<std::int64_t>::max();
    UpdateScrollBars();
    FView.viewport()->update();
}

void TTextViewState::ScrolledTo(int Line, int Column)
{
    if (FSettingBars || !Source)
        return;
    // This undoes the offset the bar holds.
    FTopLine = Source->First() + Line;
    FLeftColumn = Column;
    FView.viewport()->update();
}

void TTextViewState::FontChanged()
{
    // Cell size and line height come from the viewport font, and the scroll ranges depend on them,
    // so the bars are rebuilt after it.
    Grid.SetFont(FView.viewport()->font(), FView.viewport());
    UpdateScrollBars();
    FView.viewport()->update();
}

void TTextViewState::EnsureCaretVisible()
{
    const int rows = VisibleRows();
    const int columns = VisibleColumns();
    std::int64_t top = TopLine();
    if (FCaret.Line < top)
        top = FCaret.Line;
    else if (FCaret.Line >= top + rows)
        top = FCaret.Line - rows + 1;
    // Horizontal jumps keep a quarter of the view as context: with 80 columns and left 100, caret
    // column 200 gives left 141 (20 columns remain to the right), and caret column 90 gives left
    // 70.
    if (FCaret.Column < FLeftColumn)
        FLeftColumn = std::max<std::int64_t>(FCaret.Column - columns / 4, 0);
    else if (FCaret.Column >= FLeftColumn + columns)
        FLeftColumn = FCaret.Column - columns + columns / 4 + 1;
    // FTopLine is written before UpdateScrollBars, which clamps it into range.
    FTopLine = top;
    UpdateScrollBars();
}

TTextPos TTextViewState::Right(TTextPos From)
{
    // Stepping by one offset and mapping back to a column skips a whole tab at once. If the column
    // does not grow, the caret is at the line end and wraps to the next line; on the last line it
    // stays put.
    const std::int64_t next = Source->ColumnOfOffset(From.Line, Source->OffsetOfColumn(From.Line, From.Column) + 1);
    if (next > From.Column)
        return {From.Line, next};
    return From.Line < LastLine() ? TTextPos{From.Line + 1, 0} : From;
}

TTextPos TTextViewState::WordMove(TTextPos From, bool Forward)
{
    // Forward at a line end moves to the start of the next line.
    if (Forward && Source->Text(From.Line, From.Column, From.Column + 1).isEmpty())
        return From.Line < LastLine() ? TTextPos{From.Line + 1, 0} : From;
    // Backward at column 0 moves to the end of the previous line.
    if (!Forward && From.Column == 0)
        return From.Line > Source->First() ? TTextPos{From.Line - 1, Source->Columns(From.Line - 1)} : From;
    // Only WordReach columns on one side of the caret are read; i starts at the caret's index in
    // that window.
    const std::int64_t base = Forward ? From.Column : std::max<std::int64_t>(From.Column - WordReach, 0);
    const QString text = Source->Text(From.Line, base, Forward ? From.Column + WordReach : From.Column);
    qsizetype i = From.Column - base;
    // Forward skips the rest of the word, then the separators, and lands on the next word's start:
    // in "foo  bar", column 1 goes to 3 and then to 5.
    if (Forward) {
        while (i < text.size() && IsWordChar(text[i]))
            ++i;
        while (i < text.size() && !IsWordChar(text[i]))
            ++i;
    } else {
        while (i > 0 && !IsWordChar(text[i - 1]))
            --i;
        while (i > 0 && IsWordChar(text[i - 1]))
            --i;
    }
    return Snap({From.Line, base + i});
}

TTextPos TTextViewState::Moved(TViewerCommand Command)
{
    using C = TViewerCommand;
    TTextPos pos = FCaret;
    // A caret on a line outside the source is first brought back onto it.
    if (pos != Bounded(pos))
        pos = Snap(Bounded(pos));
    const std::int64_t rows = VisibleRows();
    switch (BaseMove(Command)) {
    case C::Left:
        if (pos.Column > 0)
            return Snap({pos.Line, pos.Column - 1});
        return pos.Line > Source->First() ? TTextPos{pos.Line - 1, Source->Columns(pos.Line - 1)} : pos;
    case C::Right:
        return Right(pos);
    case C::Up:
        // Using FDesiredColumn means passing through a short line and back returns the caret to
        // its earlier column.
        return Snap({pos.Line - 1, FDesiredColumn});
    case C::Down:
        return Snap({pos.Line + 1, FDesiredColumn});
    case C::PageUp:
        return Snap({pos.Line - rows, FDesiredColumn});
    case C::PageDown:
        return Snap({pos.Line + rows, FDesiredColumn});
    case C::WordLeft:
        return WordMove(pos, false);
    case C::WordRight:
        return WordMove(pos, true);
    case C::LineStart:
        return {pos.Line, 0};
    case C::LineEnd:
        return {pos.Line, Source->Columns(pos.Line)};
    case C::Top:
        return {Source->First(), 0};
    case C::Bottom:
        Source->ReachEnd();
        return {LastLine(), Source->Columns(LastLine())};
    default:
        return pos;
    }
}

bool TTextViewState::Execute(TViewerCommand Command)
{
    using C = TViewerCommand;
    // These commands do not move the caret; None is the only one reported as not handled.
    switch (Command) {
    case C::None:
        return false;
    case C::SelectAll:
        SelectAll(true);
        return true;
    case C::Copy:
        if (OnCopy)
            OnCopy();
        else
            CopySelection();
        return true;
    case C::ScrollUp:
    case C::ScrollDown: {
        QScrollBar *bar = FView.verticalScrollBar();
        // Only the bar moves by a line; the caret and the selection stay where they are.
        bar->setValue(bar->value() + (Command == C::ScrollUp ? -1 : 1));
        return true;
    }
    default:
        break;
    }
    // With no lines, move commands are consumed without effect.
    if (Source->Count() == 0)
        return true;
    const TTextPos target = Moved(Command);
    const TViewerCommand move = BaseMove(Command);
    const bool vertical = move == C::Up || move == C::Down || move == C::PageUp || move == C::PageDown;
    // A page moves the text by as many lines as the caret.
    if (move == C::PageUp || move == C::PageDown)
        FTopLine = TopLine() + (target.Line - FCaret.Line);
    // MoveCaret overwrites the desired column, so it is saved here and restored for vertical
    // moves.
    const std::int64_t desired = FDesiredColumn;
    MoveCaret(target, IsExtend(Command));
    if (vertical)
        FDesiredColumn = desired;
    return true;
}

TTextPos TTextViewState::PosAt(const QPoint &Point, bool Nearest)
{
    const int width = Grid.CellWidth();
    // Negative y counts as the first row; a row below the last line is clamped by Snap.
    const std::int64_t line = TopLine() + std::max(Point.y(), 0) / Grid.LineHeight();
    // Nearest adds half a cell, so a click on the right half of a character lands after it: with
    // an 8 px cell and x - Margin = 13, the result is column 2 instead of 1.
    const int x = std::max(Point.x() - Margin, 0) + (Nearest ? width / 2 : 0);
    return Snap({line, FLeftColumn + x / width});
}

void TTextViewState::SelectWordAt(TTextPos Pos)
{
    const std::int64_t base = std::max<std::int64_t>(Pos.Column - WordReach, 0);
    const QString text = Source->Text(Pos.Line, base, Pos.Column + WordReach);
    qsizetype from = Pos.Column - base;
    qsizetype to = from;
    // On a word character the selection widens both ways, but only within the window read.
    if (from < text.size() && IsWordChar(text[from])) {
        while (from > 0 && IsWordChar(text[from - 1]))
            --from;
        while (to < text.size() && IsWordChar(text[to]))
            ++to;
        Select(Snap({Pos.Line, base + from}), Snap({Pos.Line, base + to}));
        return;
    }
    // Not on a word: the character there.
    const TTextPos next = Right(Pos);
    // At a line end, Right would cross into the next line, so the selection collapses to Pos
    // instead.
    Select(Pos, next.Line == Pos.Line ? next : Pos);
}

void TTextViewState::PaintLine(QPainter &Painter, std::int64_t Line, int Y, TTextPos Start, TTextPos End)
{
    // One extra column covers a cell cut off at the right edge.
    const int columns = VisibleColumns() + 1;
    const QString text = Source->Text(Line, FLeftColumn, FLeftColumn + columns);
    qsizetype from = 0, to = 0;
    if (Start != End && Line >= Start.Line && Line <= End.Line) {
        // Lines inside the selection show one column more for their line end.
        std::int64_t first = Line == Start.Line ? Start.Column : 0;
        // For example, with left column 10 and a start at column 15, the highlight begins at cell
        // 5.
        std::int64_t last = Line == End.Line ? End.Column : FLeftColumn + text.size() + 1;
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
    const QColor color = TextColor.isValid() ? TextColor : FView.palette().color(QPalette::Text);
    const int baseline = Y + Grid.Ascent();
    Painter.setPen(color);
    // Without a selection, from and to are both 0, so the first two calls draw nothing and the
    // third draws the whole line.
    Grid.Draw(Painter, Margin, baseline, text, 0, from);
    Painter.setPen(FView.palette().color(QPalette::HighlightedText));
    Grid.Draw(Painter, Margin, baseline, text, from, to);
    Painter.setPen(color);
    Grid.Draw(Painter, Margin, baseline, text, std::max(from, to), text.size());
}

void TTextViewState::Paint(QPainter &Painter)
{
    // The background is filled even when there is no source.
    Painter.fillRect(FView.viewport()->rect(), FView.palette().brush(QPalette::Base));
    if (!Source)
        return;
    Painter.setFont(Grid.Font());
    const std::int64_t top = TopLine();
    const std::int64_t end = Source->First() + Source->Count();
    // One extra row covers a line cut off at the bottom.
    const int rows = VisibleRows() + 1;
    const TTextPos start = SelectionStart();
    const TTextPos stop = SelectionEnd();
    for (int row = 0; row < rows && top + row < end; ++row)
        PaintLine(Painter, top + row, row * Grid.LineHeight(), start, stop);
    // The caret is a 2 px bar, drawn only while the view has focus and its cell is in view.
    if (FView.hasFocus() && FCaret.Line >= top && FCaret.Line < top + rows && FCaret.Line < end
        && FCaret.Column >= FLeftColumn && FCaret.Column <= FLeftColumn + VisibleColumns()) {
        const int x = Margin + int(FCaret.Column - FLeftColumn) * Grid.CellWidth();
        const int y = int(FCaret.Line - top) * Grid.LineHeight();
        Painter.fillRect(QRect(x, y, 2, Grid.LineHeight()),
                         TextColor.isValid() ? TextColor : FView.palette().color(QPalette::Text));
    }
}

} // namespace Orbalog
