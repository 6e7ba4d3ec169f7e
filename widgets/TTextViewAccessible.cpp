/*
 * Exposes a text view to assistive technology as read-only, multi-line, selectable text. Offsets
 * do not count into the whole source but into the window of lines held in state->Accessible, so
 * every offset is turned into a position, and back, through its OffsetOf and PosOf. Caret and
 * selection requests from a screen reader are snapped to real positions and applied through the
 * state's MoveCaret and Select, which in turn report the change. Every method asks State() first,
 * and does nothing or answers empty while the view has no source or is being destroyed.
 */
#include <Orbalog/private/TTextViewAccessible.h>

#include <Orbalog/TTextView.h>
#include <Orbalog/private/TTextViewState.h>

#include <QPoint>
#include <QRect>

#include <algorithm>

namespace Orbalog {

namespace {

QAccessibleInterface *Factory(const QString &, QObject *Object)
{
    // Only text views get this interface; returning nullptr for anything else lets Qt ask the next
    // factory.
    if (auto *view = qobject_cast<TTextView *>(Object))
        return new TTextViewAccessible(view);
    return nullptr;
}

} // namespace

TTextViewAccessible::TTextViewAccessible(TTextView *View)
    : QAccessibleWidget(View, QAccessible::EditableText)
{}

void TTextViewAccessible::Install()
{
    // Factories installed later are asked first: this one goes after the
    // widgets' own, which the application installs when it starts.
    static const bool installed = [] {
        // The static initialiser runs once, so however many views are constructed, the factory is
        // installed only one time.
        QAccessible::installFactory(&Factory);
        return true;
    }();
    Q_UNUSED(installed);
}

TTextViewState *TTextViewAccessible::State() const
{
    // While the view is destroyed its base classes no longer cast to it.
    auto *view = qobject_cast<TTextView *>(object());
    // With no source there is nothing to expose, so callers treat that case like a view that is
    // gone.
    return view && view->FState && view->FState->Source ? view->FState.get() : nullptr;
}

void *TTextViewAccessible::interface_cast(QAccessible::InterfaceType Type)
{
    // The text interface is served by this same object.
    if (Type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    return QAccessibleWidget::interface_cast(Type);
}

QAccessible::State TTextViewAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

QString TTextViewAccessible::text(QAccessible::Text Kind) const
{
    return QAccessibleWidget::text(Kind);
}

void TTextViewAccessible::selection(int SelectionIndex, int *StartOffset, int *EndOffset) const
{
    *StartOffset = *EndOffset = 0;
    TTextViewState *state = State();
    // The view has at most one selection, and it is index 0.
    if (!state || SelectionIndex != 0 || !state->HasSelection())
        return;
    *StartOffset = state->Accessible.OffsetOf(state->SelectionStart());
    *EndOffset = state->Accessible.OffsetOf(state->SelectionEnd());
}

int TTextViewAccessible::selectionCount() const
{
    TTextViewState *state = State();
    return state && state->HasSelection() ? 1 : 0;
}

void TTextViewAccessible::addSelection(int StartOffset, int EndOffset)
{
    // The view has only one selection, so adding one replaces it.
    setSelection(0, StartOffset, EndOffset);
}

void TTextViewAccessible::removeSelection(int SelectionIndex)
{
    // Removing the selection collapses the anchor onto the caret, leaving the caret where it is.
    if (TTextViewState *state = State(); state && SelectionIndex == 0)
        state->MoveCaret(state->Caret(), false);
}

void TTextViewAccessible::setSelection(int SelectionIndex, int StartOffset, int EndOffset)
{
    TTextViewState *state = State();
    if (!state || SelectionIndex != 0)
        return;
    // Both ends are taken before either moves the window.
    const TTextPos anchor = state->Accessible.PosOf(StartOffset);
    const TTextPos caret = state->Accessible.PosOf(EndOffset);
    // Snap clamps each end to real lines and pulls a column inside a tab back to the tab's start;
    // Select sets the anchor, then moves the caret, scrolls it into view and reports the change.
    state->Select(state->Snap(anchor), state->Snap(caret));
}

int TTextViewAccessible::cursorPosition() const
{
    TTextViewState *state = State();
    // A caret below the last line counts as the end of the last line, and OffsetOf clamps its
    // column to the line's length.
    return state ? state->Accessible.OffsetOf(state->Bounded(state->Caret())) : 0;
}

void TTextViewAccessible::setCursorPosition(int Position)
{
    if (TTextViewState *state = State())
        state->MoveCaret(state->Snap(state->Accessible.PosOf(Position)), false);
}

QString TTextViewAccessible::text(int StartOffset, int EndOffset) const
{
    TTextViewState *state = State();
    if (!state)
        return {};
    const QString &text = state->Accessible.Text();
    StartOffset = std::clamp(StartOffset, 0, int(text.size()));
    // An EndOffset below zero reads to the end of the text; otherwise it is held between
    // StartOffset and the length, so (5, 2) gives an empty string.
    EndOffset = EndOffset < 0 ? int(text.size()) : std::clamp(EndOffset, StartOffset, int(text.size()));
    return text.mid(StartOffset, EndOffset - StartOffset);
}

int TTextViewAccessible::characterCount() const
{
    TTextViewState *state = State();
    return state ? int(state->Accessible.Text().size()) : 0;
}

QRect TTextViewAccessible::characterRect(int Offset) const
{
    TTextViewState *state = State();
    if (!state)
        return {};
    const TTextPos pos = state->Accessible.PosOf(Offset);
    const std::int64_t row = pos.Line - state->TopLine();
    const std::int64_t column = pos.Column - state->LeftColumn();
    // Row may equal VisibleRows, the partly shown row that Paint also draws below the last full
    // row.
    if (row < 0 || row > state->VisibleRows() || column < 0)
        return {};
    const QWidget *viewport = state->View().viewport();
    const int width = state->Grid.CellWidth();
    // For example, column 3 with a cell width of 8 starts at Margin + 24 pixels, on row 2 at two
    // line heights down.
    const QPoint topLeft(TTextViewState::Margin + int(column) * width, int(row) * state->Grid.LineHeight());
    if (topLeft.x() >= viewport->width())
        return {};
    // Screen readers expect global screen coordinates, not viewport coordinates.
    return {viewport->mapToGlobal(topLeft), QSize(width, state->Grid.LineHeight())};
}

int TTextViewAccessible::offsetAtPoint(const QPoint &Point) const
{
    TTextViewState *state = State();
    // -1 means no character lies at that point.
    if (!state || state->Source->Count() == 0)
        return -1;
    const QWidget *viewport = state->View().viewport();
    const QPoint local = viewport->mapFromGlobal(Point);
    if (!viewport->rect().contains(local))
        return -1;
    const TTextPos pos = state->PosAt(local, false);
    // Lines outside the window have no offset, so a point on them cannot be answered.
    if (pos.Line < state->Accessible.FirstLine() || pos.Line >= state->Accessible.EndLine())
        return -1;
    return state->Accessible.OffsetOf(pos);
}

void TTextViewAccessible::scrollToSubstring(int StartIndex, int EndIndex)
{
    TTextViewState *state = State();
    if (!state)
        return;
    const TTextPos end = state->Accessible.PosOf(EndIndex);
    // The end is made visible first and the start last, so when the two cannot fit on screen
    // together the start wins.
    state->EnsureVisible(end);
    state->EnsureVisible(state->Accessible.PosOf(StartIndex));
    // Repaints the view and refreshes the window, so the offsets that follow match the text now in
    // view.
    state->Changed();
}

QString TTextViewAccessible::attributes(int Offset, int *StartOffset, int *EndOffset) const
{
    // One font and one colour for the whole text.
    Q_UNUSED(Offset);
    *StartOffset = 0;
    *EndOffset = characterCount();
    // An empty attribute string with a range over the whole text means the default format
    // throughout.
    return {};
}

} // namespace Orbalog
