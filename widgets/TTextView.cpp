/*
 * The widget shell of the text view: each Qt event is handed to the shared TTextViewState, which
 * keeps the caret, the selection, the scroll position and the painting. The constructor installs
 * the accessibility factory, gives the view a controller of its own and measures the font before
 * anything is painted. Keys go through the controller to a command that the state runs. Mouse
 * presses, drags and double-clicks become caret moves and word selections, but only when a source
 * with lines is set. Events the state does not take fall through to QAbstractScrollArea.
 */
#include <Orbalog/TTextView.h>

#include <Orbalog/TViewerController.h>
#include <Orbalog/private/TTextViewAccessible.h>
#include <Orbalog/private/TTextViewState.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace Orbalog {

TTextView::TTextView(QWidget *Parent)
    : QAbstractScrollArea(Parent)
    , FState(std::make_unique<TTextViewState>(*this))
{
    TTextViewAccessible::Install();
    // The view's own controller, made with the view as its parent; SetController can replace it
    // with another one or with none.
    FState->Controller = new TViewerController(this);
    setFocusPolicy(Qt::StrongFocus);
    // The view is read-only and takes keys only through the controller, so input-method
    // composition has nowhere to go.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    viewport()->setCursor(Qt::IBeamCursor);
    // The view paints every pixel of its viewport: nothing is filled first.
    viewport()->setAutoFillBackground(false);
    // Paint keeps this promise by filling the whole viewport rectangle with BackColor before it
    // draws any lines.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // The grid must know the font before the first paint or scroll-bar fit, since rows, columns
    // and cell positions all come from its measurements.
    FState->FontChanged();
}

TTextView::~TTextView() = default;

bool TTextView::HasSelection() const
{
    // Source is checked first because the state's own HasSelection reads Source through Bounded.
    return FState->Source && FState->HasSelection();
}

TViewerController *TTextView::Controller() const noexcept
{
    return FState->Controller.data();
}

void TTextView::SetController(TViewerController *Value)
{
    FState->Controller = Value;
}

void TTextView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    FState->Paint(painter);
}

void TTextView::resizeEvent(QResizeEvent *Event)
{
    QAbstractScrollArea::resizeEvent(Event);
    // The viewport's size has changed, so the visible rows and columns, and with them the
    // scroll-bar ranges, must be fitted again.
    FState->UpdateScrollBars();
}

void TTextView::scrollContentsBy(int, int)
{
    // Both bars are read as absolute values rather than as deltas, because the state keeps an
    // absolute top line and left column; ScrolledTo ignores the calls made while UpdateScrollBars
    // sets the bars.
    FState->ScrolledTo(verticalScrollBar()->value(), horizontalScrollBar()->value());
}

bool TTextView::viewportEvent(QEvent *Event)
{
    if (Event->type() == QEvent::FontChange)
        FState->FontChanged();
    return QAbstractScrollArea::viewportEvent(Event);
}

void TTextView::focusInEvent(QFocusEvent *Event)
{
    QAbstractScrollArea::focusInEvent(Event);
    // Paint draws the caret only while the view has focus, so a repaint shows it or hides it.
    viewport()->update();
}

void TTextView::focusOutEvent(QFocusEvent *Event)
{
    QAbstractScrollArea::focusOutEvent(Event);
    viewport()->update();
}

void TTextView::keyPressEvent(QKeyEvent *Event)
{
    const TViewerController *controller = FState->Controller.data();
    // With no controller every key becomes None, which Execute turns down, so the key falls
    // through to the base class.
    const TViewerCommand command = controller ? controller->Translate(Event->keyCombination()) : TViewerCommand::None;
    if (FState->Source && FState->Execute(command))
        Event->accept();
    else
        QAbstractScrollArea::keyPressEvent(Event);
}

namespace {

// The mouse works on the text only where there is some.
bool HasText(const TTextViewState &State)
{
    return State.Source && State.Source->Count() > 0;
}

} // namespace

void TTextView::mousePressEvent(QMouseEvent *Event)
{
    if (Event->button() != Qt::LeftButton || !HasText(*FState))
        return QAbstractScrollArea::mousePressEvent(Event);
    // Nearest is set, so a click in the right half of a cell puts the caret after that character;
    // with Shift held, the anchor stays where it is.
    FState->MoveCaret(FState->PosAt(Event->position().toPoint(), true), Event->modifiers() & Qt::ShiftModifier);
}

void TTextView::mouseMoveEvent(QMouseEvent *Event)
{
    if (!(Event->buttons() & Qt::LeftButton) || !HasText(*FState))
        return QAbstractScrollArea::mouseMoveEvent(Event);
    // A drag always extends the selection from the anchor that the press set.
    FState->MoveCaret(FState->PosAt(Event->position().toPoint(), true), true);
}

void TTextView::mouseReleaseEvent(QMouseEvent *Event)
{
    if (Event->button() == Qt::LeftButton && HasText(*FState))
        Event->accept();
    else
        QAbstractScrollArea::mouseReleaseEvent(Event);
}

void TTextView::mouseDoubleClickEvent(QMouseEvent *Event)
{
    if (Event->button() != Qt::LeftButton || !HasText(*FState))
        return QAbstractScrollArea::mouseDoubleClickEvent(Event);
    // Nearest is not set: the word is the one under the pointer, not the one at the nearest cell
    // boundary.
    FState->SelectWordAt(FState->PosAt(Event->position().toPoint(), false));
}

} // namespace Orbalog
