#pragma once
// The demo's own window, standing for the application being traced: it
// tells where the trace files go, shows how far the client has got, and
// offers a few buttons. Everything else is in the tracing window's menus.

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class TransferStream;

namespace Orbalog {
class TOrbalog;
}

class DemoWindow : public QWidget
{
    Q_OBJECT

public:
    DemoWindow(Orbalog::TOrbalog &Tracer, TransferStream &Stream, const QString &Folder);

protected:
    void closeEvent(QCloseEvent *Event) override;

private:
    void Refresh();
    void Guarded(const std::function<void()> &Action);
    void Report(const QString &Message);

    Orbalog::TOrbalog &FTracer;
    TransferStream &FStream;
    QLabel *FStatus;
    QPushButton *FPause;
};
