// The text view's key commands and mouse positions: caret moves by
// character, word, line and page, selection by keys and by words.

#include <Orbalog/private/TTextViewState.h>

#include <Orbalog/private/TTextSearch.h>

#include <Orbalog/TTextView.h>

#include <QPoint>
#include <QScrollBar>

#include <algorithm>

namespace Orbalog {

namespace {

// Words are looked for in a window around the caret, so long lines cost no
// more than short ones.
constexpr std::int64_t WordReach = 4096;

// A word is what a whole-word search takes for one (TTextSearch's rule), so
// a double-clicked word is the word a search finds; a character beyond the
// 16-bit range is judged whole from either of its two halves.
bool IsWordChar(const QString &Text, qsizetype At)
{
    // Text[At] is a single UTF-16 unit, which may be only half of a character.
    const QChar unit = Text[At];
    char32_t code = unit.unicode();
    if (unit.isHighSurrogate() && At + 1 < Text.size() && Text[At + 1].isLowSurrogate())
        code = QChar::surrogateToUcs4(unit, Text[At + 1]);
    else if (unit.isLowSurrogate() && At > 0 && Text[At - 1].isHighSurrogate())
        code = QChar::surrogateToUcs4(Text[At - 1], unit);
    // A lone surrogate that has no partner is judged by its own value.
    return TTextSearch::IsWordCharacter(code);
}

bool IsExtend(TViewerCommand Command)
{
    // Extend commands are taken to form one contiguous range of the enum, from ExtendLeft to
    // ExtendBottom.
    return Command >= TViewerCommand::ExtendLeft && Command <= TViewerCommand::ExtendBottom;
}

TViewerCommand BaseMove(TViewerCommand Command)
{
    if (!IsExtend(Command))
        return Command;
    // Each extend command maps to the plain move at the same distance from Left as it sits from
    // ExtendLeft.
    return TViewerCommand(int(Command) - int(TViewerCommand::ExtendLeft) + int(TViewerCommand::Left));
}

} // namespace

TTextPos TTextViewState::Right(TTextPos From)
{
    // The column becomes a character offset, moves one character and becomes a column again, so a
    // tab spanning several columns is crossed in one step; at the end of a line the column does
    // not grow.
    const std::int64_t next = Source->ColumnOfOffset(From.Line, Source->OffsetOfColumn(From.Line, From.Column) + 1);
    if (next > From.Column)
        return {From.Line, next};
    return From.Line < LastLine() ? TTextPos{From.Line + 1, 0} : From;
}

TTextPos TTextViewState::WordMove(TTextPos From, bool Forward)
{
    // Forward at the end of the line: the caret goes to the start of the next line, or stays put
    // on the last line.
    if (Forward && Source->Text(From.Line, From.Column, From.Column + 1).isEmpty())
        return From.Line < LastLine() ? TTextPos{From.Line + 1, 0} : From;
    // Backward at column 0: the caret goes to the end of the previous line.
    if (!Forward && From.Column == 0)
        return From.Line > Source->First() ? TTextPos{From.Line - 1, Source->Columns(From.Line - 1)} : From;
    // For example, backward from column 5000 fetches columns 904 to 5000, and i starts at 4096,
    // the caret's place in that text.
    const std::int64_t base = Forward ? From.Column : std::max<std::int64_t>(From.Column - WordReach, 0);
    const QString text = Source->Text(From.Line, base, Forward ? From.Column + WordReach : From.Column);
    qsizetype i = From.Column - base;
    if (Forward) {
        // The caret skips the rest of its word and then the gap after it, landing at the start of
        // the next word or at the end of the fetched text.
        while (i < text.size() && IsWordChar(text, i))
            ++i;
        while (i < text.size() && !IsWordChar(text, i))
            ++i;
    } else {
        // The caret skips the gap before it and then the word, landing at that word's first
        // character.
        while (i > 0 && !IsWordChar(text, i - 1))
            --i;
        while (i > 0 && IsWordChar(text, i - 1))
            --i;
    }
    return Snap({From.Line, base + i});
}

TTextPos TTextViewState::Moved(TViewerCommand Command)
{
    using C = TViewerCommand;
    TTextPos pos = FCaret;
    // Lines may have dropped off the top since the caret was set, so the caret is pulled back
    // inside the source before it moves.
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
        // Vertical moves aim for the remembered column, so passing through a short line and back
        // returns to the old column; Snap clamps at the first and last lines.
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
        // The end of the source is reached first, so LastLine and Columns see every line.
        Source->ReachEnd();
        return {LastLine(), Source->Columns(LastLine())};
    default:
        return pos;
    }
}

bool TTextViewState::Execute(TViewerCommand Command)
{
    using C = TViewerCommand;
    switch (Command) {
    case C::None:
        // False lets the key fall through to the scroll area.
        return false;
    case C::SelectAll:
        SelectAll(true);
        return true;
    case C::Copy:
        // An OnCopy handler replaces the default copying of the selection.
        if (OnCopy)
            OnCopy();
        else
            CopySelection();
        return true;
    case C::ScrollUp:
    case C::ScrollDown: {
        QScrollBar *bar = FView.verticalScrollBar();
        // These scroll by one row without moving the caret; the bar change comes back through
        // scrollContentsBy to ScrolledTo.
        bar->setValue(bar->value() + (Command == C::ScrollUp ? -1 : 1));
        return true;
    }
    default:
        break;
    }
    // With no lines a move key is still taken, but nothing moves.
    if (Source->Count() == 0)
        return true;
    const TTextPos target = Moved(Command);
    const TViewerCommand move = BaseMove(Command);
    const bool vertical = move == C::Up || move == C::Down || move == C::PageUp || move == C::PageDown;
    // A page moves the text by as many lines as the caret.
    if (move == C::PageUp || move == C::PageDown)
        FTopLine = TopLine() + (target.Line - FCaret.Line);
    // MoveCaret sets the desired column to the target's column; vertical moves put the old one
    // back so it lasts across short lines.
    const std::int64_t desired = FDesiredColumn;
    MoveCaret(target, IsExtend(Command));
    if (vertical)
        FDesiredColumn = desired;
    return true;
}

TTextPos TTextViewState::PosAt(const QPoint &Point, bool Nearest)
{
    const int width = Grid.CellWidth();
    // A negative y counts as the first row; for example, a line height of 16 and y = 40 give row
    // 2, the line TopLine() + 2.
    const std::int64_t line = TopLine() + std::max(Point.y(), 0) / Grid.LineHeight();
    // Nearest adds half a cell: with a width of 8 and 13 pixels past the margin, it gives column 2
    // instead of 1.
    const int x = std::max(Point.x() - Margin, 0) + (Nearest ? width / 2 : 0);
    return Snap({line, FLeftColumn + x / width});
}

void TTextViewState::SelectWordAt(TTextPos Pos)
{
    const std::int64_t base = std::max<std::int64_t>(Pos.Column - WordReach, 0);
    const QString text = Source->Text(Pos.Line, base, Pos.Column + WordReach);
    qsizetype from = Pos.Column - base;
    qsizetype to = from;
    // On a word character the selection grows both ways, but only within the fetched reach.
    if (from < text.size() && IsWordChar(text, from)) {
        while (from > 0 && IsWordChar(text, from - 1))
            --from;
        while (to < text.size() && IsWordChar(text, to))
            ++to;
        Select(Snap({Pos.Line, base + from}), Snap({Pos.Line, base + to}));
        return;
    }
    // Not on a word: the character there.
    const TTextPos next = Right(Pos);
    // At the end of a line Right goes to the next line, so the selection stays empty there.
    Select(Pos, next.Line == Pos.Line ? next : Pos);
}

} // namespace Orbalog
