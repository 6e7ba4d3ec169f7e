// The Orbalog demo: a file-transfer client traced into the stay-on-top
// tracing window through a TOrbalog component.
//
//     orbalog-demo [FOLDER] [--scripted] [--quit-after SECONDS] [--scale FACTOR]
//
// With a display it is a program to use: the client traces a stream of
// records from a timer, and every menu of the tracing window, its options
// dialog and the viewer are there to try. Without one (no DISPLAY or
// WAYLAND_DISPLAY), or with --scripted, it runs a scripted session instead
// and saves screenshots, in the desktop's colours and in a dark theme. Trace
// files go to FOLDER (default out/demo). --scale 2 draws everything at twice
// the size, as on a high-density screen (Qt's QT_SCALE_FACTOR).

#include "DemoTracer.h"
#include "DemoWindow.h"
#include "ScriptedSession.h"
#include "TransferStream.h"

#include <Orbalog/Exception.h>
#include <Orbalog/TOrbalog.h>
#include <Orbalog/TViewTracing.h>

#include <QApplication>
#include <QDir>
#include <QTimer>

#include <cstdio>
#include <exception>

namespace {

struct Options
{
    QString Folder = QStringLiteral("out/demo");
    bool Scripted = false;
    int QuitAfter = 0; // seconds; 0: when the person quits
    QByteArray Scale; // the screen's scale factor, when given
};

Options ParseArguments(int argc, char **argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QStringLiteral("--scripted"))
            options.Scripted = true;
        else if (arg == QStringLiteral("--quit-after") && i + 1 < argc)
            options.QuitAfter = QString::fromLocal8Bit(argv[++i]).toInt();
        else if (arg == QStringLiteral("--scale") && i + 1 < argc)
            options.Scale = argv[++i];
        else
            options.Folder = arg;
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        options.Scripted = true;
    return options;
}

// The trace files of a run, kept copies included.
void ListTraceFiles()
{
    const QDir here = QDir::current();
    for (const QString &file :
         here.entryList({QStringLiteral("demo*.log"), QStringLiteral("demo*.ERR")}, QDir::Files, QDir::Name))
        std::printf("  %s\n", qPrintable(QDir::toNativeSeparators(here.absoluteFilePath(file))));
}

int Scripted(Orbalog::TOrbalog &Tracer, TransferStream &Stream, const QString &Folder)
{
    const QStringList shots = RunScriptedSession(Tracer, Stream, Folder);
    std::printf("Scripted session of the Orbalog demo%s.\n",
                QGuiApplication::platformName() == QStringLiteral("offscreen") ? " (no display to show it on)" : "");
    std::printf("Screenshots in %s:\n", qPrintable(QDir::toNativeSeparators(Folder + QStringLiteral("/screenshots"))));
    for (const QString &shot : shots)
        std::printf("  %s\n", qPrintable(QFileInfo(shot).fileName()));
    std::printf("Trace files:\n");
    ListTraceFiles();
    return 0;
}

int Interactive(Orbalog::TOrbalog &Tracer, TransferStream &Stream, const QString &Folder, int QuitAfter)
{
    DemoWindow window(Tracer, Stream, Folder);
    window.move(360, 200);
    window.show();
    Tracer.StartTrace(); // ShowOnStart: the tracing window shows itself
    Stream.Start(150);
    if (QuitAfter > 0)
        QTimer::singleShot(QuitAfter * 1000, &window, &QWidget::close);
    std::printf("Orbalog demo running; trace files in %s\n", qPrintable(QDir::toNativeSeparators(Folder)));
    const int result = QApplication::exec();
    std::printf("Trace files:\n");
    ListTraceFiles();
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    const Options options = ParseArguments(argc, argv);
    const QString folder = QDir(options.Folder).absolutePath();
    if (!QDir().mkpath(folder) || !QDir::setCurrent(folder)) {
        std::fprintf(stderr, "cannot use the folder %s\n", qPrintable(folder));
        return 1;
    }
    // Kept copies go to the current folder, beside the log.
    for (const QString &old : QDir().entryList({QStringLiteral("demo*.log"), QStringLiteral("demo*.ERR")}))
        QFile::remove(old);
    if (options.Scripted) {
        // The session keeps its settings in its own folder, fresh each time,
        // never in the person's.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder + QStringLiteral("/config")));
        QFile::remove(folder + QStringLiteral("/config/ORBALOG.INI"));
        if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }

    if (!options.Scale.isEmpty())
        qputenv("QT_SCALE_FACTOR", options.Scale); // read when the application starts
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orbalog-demo"));
    QApplication::setApplicationDisplayName(QStringLiteral("Orbalog Demo")); // the settings' section

    try {
        Orbalog::TOrbalog tracer;
        ConfigureTracer(tracer);
        Orbalog::ViewTracing->resize(620, 300); // room for more lines than the designed size
        TransferStream stream(tracer, 2026);
        return options.Scripted ? Scripted(tracer, stream, folder)
                                : Interactive(tracer, stream, folder, options.QuitAfter);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "orbalog-demo: %s\n", error.what());
        return 1;
    }
}
