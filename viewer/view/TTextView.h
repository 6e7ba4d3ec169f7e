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

class ORBALOG_WIDGETS_EXPORT TTextView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    ~TTextView() override;

    bool HasSelection() const;

    // The controller that translates keys into commands; a new view has its
    // own, with the "Default" table active. None: keys do nothing here.
    TViewerController *Controller() const noexcept;
    void SetController(TViewerController *Value);

protected:
    explicit TTextView(QWidget *Parent = nullptr);

    void paintEvent(QPaintEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void mouseDoubleClickEvent(QMouseEvent *Event) override;
    void focusInEvent(QFocusEvent *Event) override;
    void focusOutEvent(QFocusEvent *Event) override;
    void scrollContentsBy(int Dx, int Dy) override;
    bool viewportEvent(QEvent *Event) override;

    friend class TTextViewAccessible;

    // Caret, selection, scrolling and painting, shared with the views that
    // derive from this one.
    const std::unique_ptr<TTextViewState> FState;
};

} // namespace Orbalog
