#pragma once
// The state and the working of a TTextView: caret and selection over the
// lines of its TTextSource, key commands, mouse positions, scrolling and
// painting on the cell grid. The views that derive from TTextView reach it
// through their FState.

#include <Orbalog/TViewerCommand.h>
#include <Orbalog/private/TCellGrid.h>
#include <Orbalog/private/TTextSource.h>
#include <Orbalog/private/TTextWindow.h>

#include <QColor>
#include <QPointer>

#include <cstdint>
#include <functional>

class QPainter;
class QPoint;

namespace Orbalog {

class TTextView;
class TViewerController;

class TTextViewState
{
public:
    // Pixels between the viewport's left edge and the first column.
    static constexpr int Margin = 2;

    explicit TTextViewState(TTextView &View);

    // Set once by the deriving view, before anything is shown.
    TTextSource *Source = nullptr;
    QPointer<TViewerController> Controller;
    TCellGrid Grid;
    QColor TextColor; // the palette's text colour while invalid
    // What the text is painted on: the palette's background, or for a
    // TextColor it would hide, white or black.
    QColor BackColor() const;
    // What a screen reader reads of the text (see TTextWindow).
    TTextWindow Accessible{*this};

    // After every change of the caret or the selection.
    std::function<void()> OnCaretMoved;
    // After the user scrolled the text (not after a scroll the view made).
    std::function<void()> OnScrolled;
    // The Copy command; by default the selection goes to the clipboard.
    std::function<void()> OnCopy;

    static int Clamp32(std::int64_t Value) noexcept;

    TTextPos Caret() const noexcept { return FCaret; }
    TTextPos Anchor() const noexcept { return FAnchor; }
    std::int64_t TopLine() const noexcept;
    std::int64_t LeftColumn() const noexcept { return FLeftColumn; }
    TTextView &View() const noexcept { return FView; }
    // The place kept inside the text (waiting for the line where lines are
    // still being found), its column at the start of the unit that shows it.
    TTextPos Snap(TTextPos Pos);
    // Lines gone or not there yet count as the text's start or end.
    TTextPos Bounded(TTextPos Pos) const;
    bool HasSelection() const;
    TTextPos SelectionStart() const;
    TTextPos SelectionEnd() const;
    QString SelectedText();

    void MoveCaret(TTextPos Pos, bool Extend);
    void Select(TTextPos Anchor, TTextPos Caret);
    void SelectAll(bool CaretAtEnd);
    // Caret, selection and scrolling back to the start.
    void Reset();
    void CopySelection();

    // The source's lines changed: scroll bars and screen catch up.
    void Changed();
    void UpdateScrollBars();
    void ScrollToEnd();
    // Scrolls as little as needed to show Pos (the caret stays).
    void EnsureVisible(TTextPos Pos);
    void ScrolledTo(int Line, int Column);
    void FontChanged();
    int VisibleRows() const;

    bool Execute(TViewerCommand Command);
    TTextPos PosAt(const QPoint &Point, bool Nearest);
    void SelectWordAt(TTextPos Pos);

    void Paint(QPainter &Painter);

private:
    std::int64_t LastLine() const noexcept;
    int VisibleColumns() const;
    void CaretMoved();
    TTextPos Moved(TViewerCommand Command);
    TTextPos Right(TTextPos From);
    TTextPos WordMove(TTextPos From, bool Forward);
    void PaintLine(QPainter &Painter, std::int64_t Line, int Y, TTextPos Start, TTextPos End);

    TTextView &FView;
    TTextPos FCaret;
    TTextPos FAnchor;
    std::int64_t FDesiredColumn = 0;
    std::int64_t FTopLine = 0;
    std::int64_t FLeftColumn = 0;
    bool FSettingBars = false;
};

} // namespace Orbalog
