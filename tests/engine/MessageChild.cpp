// A small application for the qFatal test: it routes Qt's messages into a
// tracer at level 3, sends 200 qInfo records inside one event-loop turn, then
// a qWarning and a qFatal from the thread THREAD says:
//
//   orbalog-message-child THREAD CRASHFLUSH FATALLEVEL
//
//   THREAD      own (the tracer's) or worker; the tracer's thread stays
//               busy for a moment after starting the worker, so that it
//               takes the worker's records at its next turn only
//   CRASHFLUSH  on, or off (DisableCrashFlush first, so that only the
//               message handler can write the records out)
//   FATALLEVEL  the record level of a qFatal
//
// The log is Trace.log (and Trace.ERR) in the current folder.

#include <Orbalog/CrashFlush.h>
#include <Orbalog/MessageHandler.h>
#include <Orbalog/TTracing.h>

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <cstdlib>
#include <string>
#include <thread>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return 2;
    const std::string thread = argv[1];
    if (std::string(argv[2]) == "off")
        Orbalog::DisableCrashFlush();
    Orbalog::TTracing tracer;
    tracer.SetTraceLevel(3);
    tracer.StartTrace();
    Orbalog::TMessageLevels levels;
    levels.Fatal = std::atoi(argv[3]);
    Orbalog::InstallMessageHandler(tracer, levels);

    QTimer::singleShot(0, [&] {
        for (int i = 0; i < 200; ++i)
            qInfo("record %d", i);
        if (thread == "own") {
            qWarning("from own");
            qFatal("the end, from own");
        }
        std::thread([] {
            qWarning("from worker");
            qFatal("the end, from worker");
        }).detach();
        QThread::msleep(300);
    });
    QTimer::singleShot(30000, [] { std::_Exit(5); }); // not reached
    return app.exec();
}
