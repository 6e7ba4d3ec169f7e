#include "ScriptedSession.h"

#include "TransferStream.h"

#include <Orbalog/TFileViewer.h>
#include <Orbalog/TKXVViewer.h>
#include <Orbalog/TOrbalog.h>
#include <Orbalog/TQELAboutBox.h>
#include <Orbalog/TQELTraceOptions.h>
#include <Orbalog/TViewTracing.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <functional>
#include <stdexcept>

namespace {

// Lets the event loop run for a while.
void Settle(int Milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(Milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Screenshots are named Name, the scale's mark (-2x at a scale of 2), the
// variant's (-dark), .png.
class Shots
{
public:
    explicit Shots(const QString &Folder)
        : FDir(Folder)
    {
        FDir.mkpath(QStringLiteral("."));
        const int scale = qRound(qApp->devicePixelRatio());
        if (scale > 1)
            FScale = QStringLiteral("-%1x").arg(scale);
    }

    void SetVariant(const QString &Variant) { FVariant = Variant; }

    void Take(QWidget *Widget, const QString &Name)
    {
        Settle(80); // the status fields and the views catch up with the screen's pace
        const QString path = FDir.absoluteFilePath(Name + FScale + FVariant + QStringLiteral(".png"));
        if (Widget && Widget->grab().save(path))
            FSaved << path;
        else
            FFailures << QStringLiteral("cannot save ") + path;
    }

    QStringList Saved() const { return FSaved; }
    QStringList &Failures() { return FFailures; }

private:
    QDir FDir;
    QString FScale;
    QString FVariant;
    QStringList FSaved;
    QStringList FFailures;
};

// Nobody is there to answer a message box: one that opens (an error a
// command reported) is noted as a failure and closed.
class MessageWatch : public QObject
{
public:
    explicit MessageWatch(QStringList &Failures)
        : FFailures(Failures)
    {
        auto *timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                FFailures << box->text();
                box->done(QMessageBox::Ok);
            }
        });
        timer->start(100);
    }

private:
    QStringList &FFailures;
};

// Runs Command, which opens a modal dialog, and answers the dialog from
// inside its modal loop.
void Answering(const std::function<void()> &Answer, const std::function<void()> &Command)
{
    QTimer::singleShot(0, Answer);
    Command();
}

void Steps(TransferStream &Stream, int Count)
{
    for (int i = 0; i < Count; ++i)
        Stream.Step();
}

// Fusion's dark colours, as a desktop's dark theme gives them to Qt.
QPalette DarkPalette()
{
    QPalette dark;
    const QColor window(53, 53, 53), base(35, 35, 35), text(230, 230, 230), disabled(140, 140, 140);
    dark.setColor(QPalette::Window, window);
    dark.setColor(QPalette::WindowText, text);
    dark.setColor(QPalette::Base, base);
    dark.setColor(QPalette::AlternateBase, window);
    dark.setColor(QPalette::Text, text);
    dark.setColor(QPalette::Button, window);
    dark.setColor(QPalette::ButtonText, text);
    dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
    dark.setColor(QPalette::HighlightedText, Qt::black);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(QPalette::Disabled, role, disabled);
    return dark;
}

// The tracing window, each page of the options dialog, the about box and
// the viewer showing the log.
void TakeWindows(Shots &Shots, Orbalog::TOrbalog &Tracer)
{
    using Orbalog::ViewTracing;
    Shots.Take(ViewTracing, QStringLiteral("tracing-window"));

    // Each page of the options dialog, then OK.
    Answering(
        [&Shots] {
            Orbalog::TQELTraceOptions *options = Orbalog::QELTraceOptions;
            const char *pages[] = {"options-general", "options-file-size", "options-fall-back", "options-advanced"};
            for (int page = 0; page < options->OtionsTabs->count(); ++page) {
                options->OtionsTabs->setCurrentIndex(page);
                Shots.Take(options, QString::fromLatin1(pages[page]));
            }
            options->OKBtn->click();
        },
        [] { ViewTracing->KXOption->trigger(); });

    // The about box.
    Answering(
        [&Shots] {
            Shots.Take(Orbalog::QELAboutBox, QStringLiteral("about-box"));
            Orbalog::QELAboutBox->OKButton->click();
        },
        [] { ViewTracing->KXAbout->trigger(); });

    // The viewer, showing the log as it stands.
    Tracer.CommitTrace();
    ViewTracing->KXShowViewer->trigger();
    Orbalog::TKXVViewer *viewer = ViewTracing->KXFileViewer->ViewerForm();
    viewer->resize(640, 420);
    viewer->OpenFile(Tracer.GetFileName());
    for (int wait = 0; wait < 50 && viewer->KXVLineCount->text().contains(QStringLiteral("so far")); ++wait)
        Settle(20); // the line count is counted in the background
    Shots.Take(viewer, QStringLiteral("viewer"));
}

} // namespace

QStringList RunScriptedSession(Orbalog::TOrbalog &Tracer, TransferStream &Stream, const QString &Folder)
{
    using Orbalog::ViewTracing;
    Shots shots(Folder + QStringLiteral("/screenshots"));
    MessageWatch watch(shots.Failures());

    Tracer.StartTrace(); // ShowOnStart: the window shows itself
    Steps(Stream, 900); // past an auto reset that keeps the log of a period with errors

    // The menus, as a person would use them: watch one level deeper, and a
    // level lower in the log.
    ViewTracing->KXWatchLevelUp->trigger();
    ViewTracing->KXTraceLevelDown->trigger();
    Steps(Stream, 40);
    Stream.TraceError();
    Stream.DumpReply();
    Steps(Stream, 2);
    TakeWindows(shots, Tracer);

    // The same in a dark theme: Fusion with dark colours.
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setPalette(DarkPalette());
    shots.SetVariant(QStringLiteral("-dark"));
    TakeWindows(shots, Tracer);

    Tracer.StopTrace();
    if (!shots.Failures().isEmpty())
        throw std::runtime_error(shots.Failures().join(QStringLiteral("; ")).toStdString());
    return shots.Saved();
}
