/*
 * A window that stands for the traced application: its buttons drive the transfer client and the
 * tracer, and its labels report progress. Each tracer or stream command runs through Guarded,
 * which turns an Orbalog::Exception into an error box and then calls Refresh. The stream's Failed
 * signal goes to the same Report. Refresh runs on a half-second timer and after every action,
 * reading the stream's running state, its record count and the log's name and size. Closing stops
 * the stream before StopTrace is called, so no timer step traces after that call, and then ends
 * the program.
 */
#include "DemoWindow.h"

#include "TransferStream.h"

#include <Orbalog/Exception.h>
#include <Orbalog/TOrbalog.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

DemoWindow::DemoWindow(Orbalog::TOrbalog &Tracer, TransferStream &Stream, const QString &Folder)
    : FTracer(Tracer)
    , FStream(Stream)
    , FStatus(new QLabel(this))
    , FPause(new QPushButton(QStringLiteral("&Pause the client"), this))
{
    setWindowTitle(QStringLiteral("Orbalog Demo - a file transfer client"));
    auto *intro
        = new QLabel(QStringLiteral("<p>This client sends reports to a server and traces what it does through a "
                                    "<b>TOrbalog</b> component. The stay-on-top <b>Orbalog</b> window shows the newest "
                                    "records; its menus start, stop and restart tracing, change the trace and watch "
                                    "levels, edit the options and open the log in the viewer.</p>"
                                    "<p>Trace files go to <tt>%1</tt>.</p>")
                         .arg(QDir::toNativeSeparators(Folder).toHtmlEscaped()),
                     this);
    intro->setWordWrap(true);
    intro->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *show = new QPushButton(QStringLiteral("&Show the tracing window"), this);
    auto *error = new QPushButton(QStringLiteral("Trace an &error"), this);
    auto *dump = new QPushButton(QStringLiteral("&Dump the server reply"), this);
    auto *quit = new QPushButton(QStringLiteral("&Quit"), this);
    // Guarded catches only Orbalog::Exception; any other exception leaves the slot uncaught.
    connect(show, &QPushButton::clicked, this, [this] { Guarded([this] { FTracer.Show(); }); });
    connect(error, &QPushButton::clicked, this, [this] { Guarded([this] { FStream.TraceError(); }); });
    connect(dump, &QPushButton::clicked, this, [this] { Guarded([this] { FStream.DumpReply(); }); });
    connect(quit, &QPushButton::clicked, this, &QWidget::close);
    // One button toggles the client; resuming uses the same 150 ms interval that Interactive
    // starts it with.
    connect(FPause, &QPushButton::clicked, this, [this] {
        if (FStream.Running())
            FStream.Stop();
        else
            FStream.Start(150);
        // Refresh runs at once so the button's label flips without waiting up to 500 ms for the
        // timer.
        Refresh();
    });
    // Failed arrives after the stream has already stopped its own timer, so only the message is
    // left to show.
    connect(&FStream, &TransferStream::Failed, this, &DemoWindow::Report);

    auto *buttons = new QGridLayout;
    buttons->addWidget(show, 0, 0);
    buttons->addWidget(FPause, 0, 1);
    buttons->addWidget(error, 1, 0);
    buttons->addWidget(dump, 1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(buttons);
    layout->addWidget(FStatus);
    layout->addWidget(quit, 0, Qt::AlignRight);
    resize(460, 300);

    auto *refresh = new QTimer(this);
    connect(refresh, &QTimer::timeout, this, &DemoWindow::Refresh);
    // The first tick comes 500 ms later, so Refresh is called once here to fill the labels before
    // the window appears.
    refresh->start(500);
    Refresh();
}

void DemoWindow::Refresh()
{
    // The label names what the next click will do: "Resume" while the timer is stopped.
    FPause->setText(FStream.Running() ? QStringLiteral("&Pause the client") : QStringLiteral("&Resume the client"));
    // The two-argument arg fills %2 with the path and %3 with the size in one pass.
    FStatus->setText(QStringLiteral("Records traced: %1\nLog: %2 (%3 bytes)")
                         .arg(FStream.Records())
                         .arg(QDir::toNativeSeparators(FTracer.GetFileName()), FTracer.GetTraceFileSize()));
}

// What the tracer raises is shown, as the tracing window does for its commands.
void DemoWindow::Guarded(const std::function<void()> &Action)
{
    try {
        Action();
    } catch (const Orbalog::Exception &error) {
        Report(QString::fromUtf8(error.what()));
    }
    // Refresh runs whether Action succeeded or threw, so the status shows what happened either
    // way.
    Refresh();
}

void DemoWindow::Report(const QString &Message)
{
    QMessageBox::critical(this, QStringLiteral("Orbalog Demo"), Message);
}

// Closing the client ends the run with its end marker, and the program.
void DemoWindow::closeEvent(QCloseEvent *Event)
{
    FStream.Stop();
    // If StopTrace raises, the box is shown but the close still goes ahead and the application
    // quits.
    Guarded([this] { FTracer.StopTrace(); });
    Event->accept();
    QApplication::quit();
}
