#pragma once
// The read-only text view under the watch tracer's display and the file
// viewer: lines on a fixed grid of character cells, a caret and a selection
// moved by keys (through a TViewerController) and by the mouse (click,
// shift-click, drag, double-click on a word), copied to the clipboard. What
// it shows comes from the view that derives from it, which adds only what is
// its own (a live line list, a file and its index).

#include <Orbalog/OrbalogWidgetsExport.h>

#include <QAbstractScrollArea>

#include <memory>

namespace Orbalog {

class TTextViewState;
class TViewerController;

/// The read-only text view under the watch tracer's display (TTraceMemo) and
/// the file viewer (TTextFileViewer): lines on a grid of character cells, a
/// caret and a selection moved by keys and the mouse, copied to the
/// clipboard. Not made directly. GUI thread only.
class ORBALOG_WIDGETS_EXPORT TTextView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    ~TTextView() override;

    /// Whether text is selected.
    bool HasSelection() const;

    /// The controller that translates keys into commands; a new view has its
    /// own, with the "Default" table active. None: keys do nothing here.
    TViewerController *Controller() const noexcept;
    /// Sets the controller (not owned; nullptr for none).
    void SetController(TViewerController *Value);

protected:
    /// A view in Parent, for the classes that derive from it.
    explicit TTextView(QWidget *Parent = nullptr);

    void paintEvent(QPaintEvent *Event) override; ///< Paints the visible lines, the selection and the caret.
    void resizeEvent(QResizeEvent *Event) override; ///< Fits the scroll bars to the new size.
    void keyPressEvent(QKeyEvent *Event) override; ///< Runs the command the controller gives the key.
    void mousePressEvent(QMouseEvent *Event) override; ///< Moves the caret; with Shift, extends the selection.
    void mouseMoveEvent(QMouseEvent *Event) override; ///< Extends the selection while dragging.
    void mouseReleaseEvent(QMouseEvent *Event) override; ///< Ends a drag.
    void mouseDoubleClickEvent(QMouseEvent *Event) override; ///< Selects the word.
    void focusInEvent(QFocusEvent *Event) override; ///< Shows the caret.
    void focusOutEvent(QFocusEvent *Event) override; ///< Hides the caret.
    void scrollContentsBy(int Dx, int Dy) override; ///< Follows the scroll bars.
    bool viewportEvent(QEvent *Event) override; ///< Follows font changes of the text area.

    friend class TTextViewAccessible;

    /// Caret, selection, scrolling and painting, shared with the views that
    /// derive from this one.
    const std::unique_ptr<TTextViewState> FState;
};

} // namespace Orbalog
