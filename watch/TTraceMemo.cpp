/*
 * Shows a TTraceLines list in the text view. An adapter serves the list's lines to the view by
 * serial number. Every list change schedules one queued Refresh and emits LinesChanged. Refresh
 * runs at most every MinRefreshInterval milliseconds. It either scrolls to the newest line or lets
 * the view redraw in place, depending on FFollowEnd, which the vertical scroll bar's position
 * sets. Align lays the control out in its parent through an event filter on the parent's resizes.
 */
#include <Orbalog/TTraceMemo.h>

#include <Orbalog/private/FixedPitchFont.h>
#include <Orbalog/private/TLineDecoder.h>
#include <Orbalog/private/TTextViewState.h>

#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace Orbalog {

namespace {

// The memo's lines as the text view reads them: numbered by their serial,
// each decoded from the bytes it holds.
class TTraceLinesText final : public TTextSource
{
public:
    explicit TTraceLinesText(const TTraceLines &Lines)
        : FLines(Lines)
    {}

    std::int64_t First() const noexcept override { return FLines.FirstSerial(); }
    std::int64_t Count() const noexcept override { return FLines.Count(); }

    QString Text(std::int64_t Line, std::int64_t FromColumn, std::int64_t ToColumn) override
    {
        return TLineDecoder::Shown(Bytes(Line), FromColumn, ToColumn);
    }
    std::int64_t Columns(std::int64_t Line) override { return TLineDecoder::Columns(Bytes(Line)); }
    std::int64_t OffsetOfColumn(std::int64_t Line, std::int64_t Column) override
    {
        return TLineDecoder::OffsetOfColumn(Bytes(Line), Column);
    }
    std::int64_t ColumnOfOffset(std::int64_t Line, std::int64_t Offset) override
    {
        return TLineDecoder::ColumnOfOffset(Bytes(Line), Offset);
    }

    QString CopyText(TTextPos From, TTextPos To) override
    {
        QString text;
        // Selection columns become byte offsets, and only the first and last lines are cut. Lines
        // are joined by a line feed, with none after the last.
        for (std::int64_t line = From.Line; line <= To.Line; ++line) {
            const std::string_view bytes = Bytes(line);
            const std::int64_t start = line == From.Line ? OffsetOfColumn(line, From.Column) : 0;
            const std::int64_t end = line == To.Line ? OffsetOfColumn(line, To.Column) : std::int64_t(bytes.size());
            text += TLineDecoder::Copied(bytes, start, end);
            if (line < To.Line)
                text += QLatin1Char('\n');
        }
        return text;
    }

    std::int64_t LongestLine() override
    {
        std::int64_t widest = 0;
        for (int i = 0; i < FLines.Count(); ++i)
            widest = std::max(widest, TLineDecoder::Columns(FLines.Strings(i)));
        return widest;
    }

private:
    std::string_view Bytes(std::int64_t Line) const
    {
        const std::int64_t index = Line - FLines.FirstSerial();
        // A serial outside the list, such as a line already trimmed away, reads as an empty line
        // rather than another line's bytes.
        return index >= 0 && index < FLines.Count() ? FLines.Strings(int(index)) : std::string_view();
    }

    const TTraceLines &FLines;
};

} // namespace

TTraceMemo::TTraceMemo(QWidget *AParent)
    : TTextView(AParent)
    , FText(std::make_unique<TTraceLinesText>(FLines))
{
    FState->Source = FText.get();
    setFont(FixedPitchFont(QStringLiteral("Courier"), 9));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Bursts of changes collapse into one refresh, but every change or finished update is
    // signalled to listeners such as a lines model.
    FLines.OnChange = [this] {
        ScheduleRefresh();
        Q_EMIT LinesChanged();
    };
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // Following is decided only by the user's scrolling, not while a refresh is pending. Being
        // at the bottom (value at maximum) turns following back on.
        if (!FRefreshPending)
            FFollowEnd = value >= verticalScrollBar()->maximum();
    });
}

TTraceMemo::~TTraceMemo()
{
    // Cleared first so that the Clear below schedules no refresh on a control being destroyed. The
    // signal is then sent by hand so listeners see the lines go.
    FLines.OnChange = nullptr;
    if (FLines.Count() > 0) {
        FLines.Clear();
        Q_EMIT LinesChanged();
    }
    // FText is destroyed before the base destructor runs, so the view must not keep pointing at
    // it.
    FState->Source = nullptr;
}

void TTraceMemo::SetAlign(TAlign Value)
{
    FAlign = Value;
    if (QWidget *parent = parentWidget()) {
        // Removing first keeps the filter from being installed twice; it stays only while aligned.
        parent->removeEventFilter(this);
        if (FAlign != alNone)
            parent->installEventFilter(this);
    }
    ApplyAlign();
}

bool TTraceMemo::VisibleFlag() const
{
    // Hidden alone is also set for a control never shown. Only together with ExplicitShowHide was
    // the control hidden by a call on itself.
    return !(testAttribute(Qt::WA_WState_ExplicitShowHide) && testAttribute(Qt::WA_WState_Hidden));
}

QSize TTraceMemo::sizeHint() const
{
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(QLatin1Char('M')) * 60, fm.lineSpacing() * 12};
}

// Lines arrive in bursts; the scroll bars and the screen catch up once the
// event loop runs again.
void TTraceMemo::ScheduleRefresh()
{
    if (FRefreshPending)
        return;
    FRefreshPending = true;
    QMetaObject::invokeMethod(this, &TTraceMemo::Refresh, Qt::QueuedConnection);
}

void TTraceMemo::Refresh()
{
    // The screen catches up at most about sixty times a second: under a flood
    // of records the paints, not the records, would otherwise set the pace.
    const qint64 since = FLastRefresh.isValid() ? FLastRefresh.elapsed() : MinRefreshInterval;
    if (since < MinRefreshInterval) {
        QTimer::singleShot(static_cast<int>(MinRefreshInterval - since), this, &TTraceMemo::Refresh);
        return;
    }
    FLastRefresh.start();
    // Follow the newest line; a reader who scrolled up keeps the same lines
    // in view while older ones are trimmed away above them (the text view
    // keeps its top line by serial number).
    if (FFollowEnd)
        FState->ScrollToEnd();
    else
        FState->Changed();
    // Cleared last, so scroll bar changes made by the scrolling above do not decide following.
    FRefreshPending = false;
}

void TTraceMemo::resizeEvent(QResizeEvent *event)
{
    TTextView::resizeEvent(event);
    if (FFollowEnd)
        FState->ScrollToEnd();
}

bool TTraceMemo::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        ApplyAlign();
    return TTextView::eventFilter(watched, event);
}

void TTraceMemo::changeEvent(QEvent *event)
{
    TTextView::changeEvent(event);
    if (event->type() == QEvent::ParentChange)
        SetAlign(FAlign);
}

void TTraceMemo::ApplyAlign()
{
    const QWidget *parent = parentWidget();
    if (!parent || FAlign == alNone)
        return;
    const QRect r = parent->contentsRect();
    switch (FAlign) {
    case alClient:
        setGeometry(r);
        break;
    case alTop:
        setGeometry(r.x(), r.y(), r.width(), height());
        break;
    case alBottom:
        // QRect's bottom is inclusive: contents at y 0 with height 100 give a bottom of 99, so a
        // 30-pixel control starts at 70.
        setGeometry(r.x(), r.bottom() + 1 - height(), r.width(), height());
        break;
    case alLeft:
        setGeometry(r.x(), r.y(), width(), r.height());
        break;
    case alRight:
        setGeometry(r.right() + 1 - width(), r.y(), width(), r.height());
        break;
    case alNone:
        break;
    }
}

QString TTraceMemo::SelectedText() const
{
    return FState->SelectedText();
}

void TTraceMemo::SelectAll()
{
    FState->SelectAll(true);
}

void TTraceMemo::CopyToClipboard() const
{
    FState->CopySelection();
}

void TTraceMemo::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    QAction *copy = menu.addAction(tr("&Copy"), this, &TTraceMemo::CopyToClipboard);
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(HasSelection());
    menu.addAction(tr("Select &All"), this, [this] { SelectAll(); })->setShortcut(QKeySequence::SelectAll);
    // Runs the menu modally; Copy is enabled only while something is selected.
    menu.exec(event->globalPos());
}

} // namespace Orbalog
