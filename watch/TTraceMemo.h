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

class ORBALOG_WIDGETS_EXPORT TTraceMemo : public TTextView
{
    Q_OBJECT
    Q_PROPERTY(TAlign Align READ Align WRITE SetAlign)

public:
    enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
    Q_ENUM(TAlign)

    explicit TTraceMemo(QWidget *AParent = nullptr);
    ~TTraceMemo() override;

    TTraceLines &Lines() { return FLines; }
    const TTraceLines &Lines() const { return FLines; }

    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign Value);

    // The control's own visibility flag: true unless it was hidden itself,
    // whether or not its window is on the screen.
    bool VisibleFlag() const;

    // The selected lines, joined by line feeds.
    QString SelectedText() const;
    void SelectAll();
    void CopyToClipboard() const;

    QSize sizeHint() const override;

Q_SIGNALS:
    // Lines() changed: after every change outside an update, at the end of an
    // update that changed something, and when the control goes (its lines
    // go with it, as if cleared).
    void LinesChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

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
