#pragma once
// A read-only, multi-line text control over a TTraceLines list: both scroll
// bars, no word wrap, a fixed-pitch font. It paints only the visible lines and
// refreshes at most once per event-loop turn (and some sixty times a second),
// however many lines arrive. It follows the newest line unless the user has
// scrolled up to read; text can be selected with the mouse or the keyboard
// and copied (the text view's keys and mouse, and a context menu).

#include <Orbalog/OrbalogWidgetsExport.h>
#include <Orbalog/TTextView.h>
#include <Orbalog/TTraceLines.h>

#include <QElapsedTimer>

#include <memory>

namespace Orbalog {

class TTextSource;

/// A read-only, multi-line text control over a TTraceLines list (the watch
/// tracer's display): fixed-pitch font, no word wrap, following the newest
/// line unless the user has scrolled up; text can be selected and copied.
/// GUI thread only.
class ORBALOG_WIDGETS_EXPORT TTraceMemo : public TTextView
{
    Q_OBJECT
    /// How the control fills its parent: Align and SetAlign.
    Q_PROPERTY(TAlign Align READ Align WRITE SetAlign)

public:
    /// Where the control stands in its parent.
    enum TAlign {
        alNone, ///< Where its geometry puts it.
        alTop, ///< Along the top edge, the parent's full width.
        alBottom, ///< Along the bottom edge, the parent's full width.
        alLeft, ///< Along the left edge, the parent's full height.
        alRight, ///< Along the right edge, the parent's full height.
        alClient ///< The whole of the parent.
    };
    Q_ENUM(TAlign)

    /// An empty control in AParent.
    explicit TTraceMemo(QWidget *AParent = nullptr);
    ~TTraceMemo() override;

    /// The lines shown; changes show at the next refresh.
    TTraceLines &Lines() { return FLines; }
    /// The lines shown.
    const TTraceLines &Lines() const { return FLines; }

    /// How the control fills its parent (default alNone).
    TAlign Align() const { return FAlign; }
    /// Sets Align and lays the control out in its parent at once and on each resize.
    void SetAlign(TAlign Value);

    /// The control's own visibility flag: true unless it was hidden itself,
    /// whether or not its window is on the screen.
    bool VisibleFlag() const;

    /// The selected lines, joined by line feeds.
    QString SelectedText() const;
    /// Selects every line.
    void SelectAll();
    /// Puts SelectedText on the clipboard.
    void CopyToClipboard() const;

    /// Room for a few lines of text.
    QSize sizeHint() const override;

Q_SIGNALS:
    /// Lines() changed: after every change outside an update, at the end of an
    /// update that changed something, and when the control goes (its lines
    /// go with it, as if cleared).
    void LinesChanged();

protected:
    void resizeEvent(QResizeEvent *event) override; ///< Keeps the newest line in view while following.
    void contextMenuEvent(QContextMenuEvent *event) override; ///< Offers Copy and Select All.
    bool eventFilter(QObject *watched, QEvent *event) override; ///< Follows the parent's size for Align.
    void changeEvent(QEvent *event) override; ///< Aligns anew in a new parent.

private:
    void ScheduleRefresh();
    void Refresh();
    void ApplyAlign();

    TTraceLines FLines;
    std::unique_ptr<TTextSource> FText;
    TAlign FAlign = alNone;
    static constexpr qint64 MinRefreshInterval = 16; // milliseconds
    bool FRefreshPending = false;
    QElapsedTimer FLastRefresh;
    bool FFollowEnd = true;
};

} // namespace Orbalog
