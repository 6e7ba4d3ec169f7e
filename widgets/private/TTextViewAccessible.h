#pragma once
// The text views as assistive technologies see them: a read-only, multi-line
// text whose text, caret, selection and lines are read through Qt's text
// interface, over the window of lines TTextWindow keeps around the caret.

#include <QAccessibleWidget>

namespace Orbalog {

class TTextView;
class TTextViewState;

class TTextViewAccessible final : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit TTextViewAccessible(TTextView *View);

    // Registers the interface for every text view, once per process.
    static void Install();

    void *interface_cast(QAccessible::InterfaceType Type) override;
    QAccessible::State state() const override;

    void selection(int SelectionIndex, int *StartOffset, int *EndOffset) const override;
    int selectionCount() const override;
    void addSelection(int StartOffset, int EndOffset) override;
    void removeSelection(int SelectionIndex) override;
    void setSelection(int SelectionIndex, int StartOffset, int EndOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int Position) override;
    QString text(QAccessible::Text Kind) const override;
    QString text(int StartOffset, int EndOffset) const override;
    int characterCount() const override;
    QRect characterRect(int Offset) const override;
    int offsetAtPoint(const QPoint &Point) const override;
    void scrollToSubstring(int StartIndex, int EndIndex) override;
    QString attributes(int Offset, int *StartOffset, int *EndOffset) const override;

private:
    // The view's state; none once the view is being destroyed.
    TTextViewState *State() const;
};

} // namespace Orbalog
