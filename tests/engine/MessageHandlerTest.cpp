// Qt's message log into a tracer: levels, the record's layout, the handler
// before, other threads, a tracer that goes, and a qFatal in a child process.

#include "FaultyFiles.h"
#include "TracingFixture.h"

#include <Orbalog/MessageHandler.h>
#include <Orbalog/TTracing.h>

#include <QLoggingCategory>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <memory>
#include <thread>

using namespace Orbalog;

Q_DECLARE_METATYPE(Orbalog::TMessageLevels)

namespace {

Q_LOGGING_CATEGORY(NetCategory, "orbalog.net")

// The handler in place before ours: it keeps what reaches it.
QMutex PassedMutex;
QStringList Passed;

void Recorder(QtMsgType Type, const QMessageLogContext &Context, const QString &Message)
{
    static const char *const kinds[] = {"debug", "warning", "critical", "fatal", "info"};
    const QMutexLocker lock(&PassedMutex);
    Passed << QStringLiteral("%1 %2 %3").arg(QLatin1String(kinds[Type]), QLatin1String(Context.category), Message);
}

QStringList TakePassed()
{
    const QMutexLocker lock(&PassedMutex);
    return std::exchange(Passed, {});
}

void Send(QtMsgType Type, const char *Text)
{
    QMessageLogger logger(nullptr, 0, nullptr);
    switch (Type) {
    case QtDebugMsg:
        logger.debug("%s", Text);
        break;
    case QtInfoMsg:
        logger.info("%s", Text);
        break;
    case QtWarningMsg:
        logger.warning("%s", Text);
        break;
    case QtCriticalMsg:
        logger.critical("%s", Text);
        break;
    case QtFatalMsg:
        break; // ends the process: see the child
    }
}

// The texts of the records of a trace file after its start marker, in order
// (an error file's lines carry the log's record number before their own).
QStringList RecordsOf(const QByteArray &File)
{
    static const QRegularExpression line(QStringLiteral("^ *\\d+(?:: *\\d+ |  )(.*)\\r$"),
                                         QRegularExpression::MultilineOption);
    QStringList texts;
    for (auto match = line.globalMatch(QString::fromUtf8(File)); match.hasNext();) {
        const QString text = match.next().captured(1);
        if (!text.startsWith(u"====") && !text.startsWith(u"<<<<<<"))
            texts << text;
    }
    return texts;
}

} // namespace

class MessageHandlerTest : public QObject
{
    Q_OBJECT

    TracingFixture fx;
    QtMessageHandler FOutside = nullptr; // the test runner's own

private Q_SLOTS:
    void init()
    {
        fx.setUp();
        FOutside = qInstallMessageHandler(Recorder);
        TakePassed();
    }
    void cleanup()
    {
        UninstallMessageHandler();
        qInstallMessageHandler(FOutside);
        fx.tearDown();
    }

    // Which kinds reach the log, and the error file, at each trace level.
    void levelsByKind_data()
    {
        QTest::addColumn<TMessageLevels>("levels");
        QTest::addColumn<int>("traceLevel");
        QTest::addColumn<QStringList>("logged");
        QTest::addColumn<QStringList>("errors");
        const QStringList all{"Debug: d", "Info: i", "Warning: w", "Critical: c"};
        QTest::newRow("level 0") << TMessageLevels() << 0 << all.mid(3) << all.mid(3);
        QTest::newRow("level 1") << TMessageLevels() << 1 << all.mid(2) << all.mid(3);
        QTest::newRow("level 2") << TMessageLevels() << 2 << all.mid(1) << all.mid(3);
        QTest::newRow("level 3") << TMessageLevels() << 3 << all << all.mid(3);
        QTest::newRow("set by the caller")
            << TMessageLevels{.Debug = 0, .Info = 0x10000, .Warning = 2, .Critical = 1, .Fatal = 0} << 2
            << QStringList{"Debug: d", "Warning: w", "Critical: c"} << QStringList{"Debug: d"};
    }
    void levelsByKind()
    {
        QFETCH(TMessageLevels, levels);
        QFETCH(int, traceLevel);
        QFETCH(QStringList, logged);
        QFETCH(QStringList, errors);
        TTracing tracer;
        tracer.StartTrace();
        tracer.SetTraceLevel(quint16(traceLevel));
        InstallMessageHandler(tracer, levels);
        Send(QtDebugMsg, "d");
        Send(QtInfoMsg, "i");
        Send(QtWarningMsg, "w");
        Send(QtCriticalMsg, "c");
        tracer.StopTrace();
        QCOMPARE(RecordsOf(fx.read("Trace.log")), logged);
        QCOMPARE(RecordsOf(fx.read("Trace.ERR")), errors);
    }

    // Kind, category, message, file and line, as the record writes them.
    void recordLayout_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("line");
        QTest::addColumn<QByteArray>("category");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("record");
        QTest::newRow("no context") << int(QtWarningMsg) << QByteArray() << 0 << QByteArray("default")
                                    << "disk almost full" << "Warning: disk almost full";
        QTest::newRow("category, file and line") << int(QtCriticalMsg) << QByteArray("net/client.cpp") << 88
                                                 << QByteArray("orbalog.net") << "connection lost"
                                                 << "Critical [orbalog.net]: connection lost  (net/client.cpp:88)";
        QTest::newRow("default category, file") << int(QtInfoMsg) << QByteArray("main.cpp") << 7
                                                << QByteArray("default") << "ready" << "Info: ready  (main.cpp:7)";
        QTest::newRow("several lines") << int(QtDebugMsg) << QByteArray() << 0 << QByteArray("default")
                                       << "QList(\n  1,\r\n  2\r)" << "Debug: QList( |   1, |   2 | )";
        QTest::newRow("not ASCII, and percent signs") << int(QtWarningMsg) << QByteArray() << 0 << QByteArray("ü.cat")
                                                      << "Größe ≠ 100 %d %s" << "Warning [ü.cat]: Größe ≠ 100 %d %s";
    }
    void recordLayout()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, file);
        QFETCH(int, line);
        QFETCH(QByteArray, category);
        QFETCH(QString, message);
        QFETCH(QString, record);
        TTracing tracer;
        tracer.SetTraceLevel(3);
        tracer.StartTrace();
        InstallMessageHandler(tracer);
        const QMessageLogContext context(file.isNull() ? nullptr : file.constData(), line, "f", category.constData());
        qt_message_output(QtMsgType(type), context, message);
        tracer.StopTrace();
        QCOMPARE(RecordsOf(fx.read("Trace.log")), QStringList{record});
        // The handler before has the message as it was sent.
        QCOMPARE(TakePassed().size(), 1);
    }

    // The handler before gets every message, unchanged, after the tracer;
    // uninstalling puts it back, unless another was installed over ours,
    // which then stays and still reaches it through ours.
    void chainsAndUninstalls()
    {
        TTracing tracer;
        tracer.StartTrace();
        InstallMessageHandler(tracer);
        QStringList order;
        tracer.OnTrace = [&](QObject *) { order << QStringLiteral("traced, passed on %1").arg(Passed.size()); };
        qCWarning(NetCategory, "refused by %s", "peer");
        QCOMPARE(order, QStringList{"traced, passed on 0"});
        QCOMPARE(TakePassed(), QStringList{"warning orbalog.net refused by peer"});

        InstallMessageHandler(tracer); // again: no second round through ours
        qWarning("once");
        QCOMPARE(TakePassed(), QStringList{"warning default once"});

        UninstallMessageHandler();
        QVERIFY(qInstallMessageHandler(Recorder) == &Recorder);
        qWarning("after");
        QCOMPARE(TakePassed(), QStringList{"warning default after"});
        tracer.CommitTrace();
        QCOMPARE(RecordsOf(fx.read("Trace.log")),
                 (QStringList{"Warning [orbalog.net]: refused by peer", "Warning: once"}));

        // Another handler over ours, passing messages on to it.
        InstallMessageHandler(tracer);
        static QtMessageHandler under = nullptr;
        under = qInstallMessageHandler([](QtMsgType Type, const QMessageLogContext &Context, const QString &Message) {
            under(Type, Context, QStringLiteral("over: ") + Message);
        });
        UninstallMessageHandler();
        qWarning("still");
        QCOMPARE(TakePassed(), QStringList{"warning default over: still"});
        tracer.CommitTrace();
        QCOMPARE(RecordsOf(fx.read("Trace.log")).size(), 2); // no longer traced
        // Ours again on top of it: each message traced once, and passed on
        // to that one and to the one before ours, once each.
        InstallMessageHandler(tracer);
        qWarning("again");
        QCOMPARE(TakePassed(), QStringList{"warning default over: again"});
        tracer.CommitTrace();
        QCOMPARE(RecordsOf(fx.read("Trace.log")).mid(2), QStringList{"Warning: again"});
        UninstallMessageHandler();
        qInstallMessageHandler(Recorder);
        tracer.OnTrace.Clear();
    }

    // A worker's messages are written on the tracer's thread, in order, and
    // passed on from the worker at once.
    void messagesFromAWorker()
    {
        TTracing tracer;
        tracer.StartTrace();
        InstallMessageHandler(tracer);
        qWarning("from the GUI thread");
        std::thread([] {
            qWarning("worker warning");
            qCCritical(NetCategory, "worker critical");
        }).join();
        QCOMPARE(TakePassed(), (QStringList{"warning default from the GUI thread", "warning default worker warning",
                                            "critical orbalog.net worker critical"}));
        QCoreApplication::processEvents();
        QCOMPARE(RecordsOf(fx.read("Trace.log")),
                 (QStringList{"Warning: from the GUI thread", "Warning: worker warning",
                              "Critical [orbalog.net]: worker critical"}));
        QCOMPARE(RecordsOf(fx.read("Trace.ERR")), QStringList{"Critical [orbalog.net]: worker critical"});
        tracer.StopTrace();
    }

    // A message sent by the tracer's own event handler makes no record (it
    // would otherwise trace itself without end); Qt prints it itself.
    void messageFromTheTracersHandler()
    {
        TTracing tracer;
        tracer.StartTrace();
        InstallMessageHandler(tracer);
        tracer.OnTrace = [](QObject *) { qDebug("seen"); };
        qWarning("one");
        tracer.OnTrace.Clear();
        tracer.StopTrace();
        QCOMPARE(TakePassed(), QStringList{"warning default one"});
        QCOMPARE(RecordsOf(fx.read("Trace.log")), QStringList{"Warning: one"});
    }

    // A write that fails costs the message nothing but its record: the
    // handler before hears why, then gets the message.
    void failedWriteIsPassedOn()
    {
        FaultyFiles faults;
        TTracing tracer;
        tracer.StartTrace();
        InstallMessageHandler(tracer);
        faults.WriteBudget = 0;
        qCritical("disk gone");
        const QStringList passed = TakePassed();
        QVERIFY2(passed.size() == 2, qPrintable(passed.join(u'\n')));
        QVERIFY2(passed[0].startsWith(u"warning  Orbalog: the next message could not be traced: "),
                 qPrintable(passed[0]));
        QCOMPARE(passed[1], QStringLiteral("critical default disk gone"));
        faults.WriteBudget = -1;
        qWarning("disk back");
        QCOMPARE(TakePassed(), QStringList{"warning default disk back"});
        tracer.StopTrace();
        QVERIFY(RecordsOf(fx.read("Trace.log")).endsWith(QStringLiteral("Warning: disk back")));
    }

    // A tracer destroyed while it takes the messages puts the handler
    // before back, once a worker's message under way is through.
    void tracerGoneUninstalls()
    {
        auto tracer = std::make_unique<TTracing>();
        tracer->SetTraceLevel(3);
        tracer->StartTrace();
        InstallMessageHandler(*tracer);
        std::atomic<bool> stop{false};
        std::atomic<int> sent{0};
        std::thread worker([&] {
            while (!stop.load()) {
                qDebug("busy");
                ++sent;
            }
        });
        while (sent.load() < 10)
            std::this_thread::yield();
        tracer.reset();
        stop = true;
        worker.join();
        QVERIFY(qInstallMessageHandler(Recorder) == &Recorder);
        TakePassed();
        qWarning("after");
        QCOMPARE(TakePassed(), QStringList{"warning default after"});
        QVERIFY(RecordsOf(fx.read("Trace.log")).contains(QStringLiteral("Debug: busy")));
    }

    // A qFatal, on the tracer's thread or another, leaves both files with
    // every record before it and itself, crash flush or not, then passes it
    // on (Qt's own handler prints it) and the process ends.
    void fatalLeavesBothFilesComplete_data()
    {
        QTest::addColumn<QString>("thread");
        QTest::addColumn<QString>("crashFlush");
        QTest::addColumn<int>("fatalLevel");
        QTest::newRow("tracer's thread") << "own" << "off" << 0;
        QTest::newRow("tracer's thread, not an error record") << "own" << "off" << 1;
        QTest::newRow("worker") << "worker" << "off" << 0;
        QTest::newRow("worker, crash flush on") << "worker" << "on" << 0;
    }
    void fatalLeavesBothFilesComplete()
    {
        QFETCH(QString, thread);
        QFETCH(QString, crashFlush);
        QFETCH(int, fatalLevel);
        QProcess child;
        child.setWorkingDirectory(fx.path(QString()));
        child.start(QStringLiteral(MESSAGE_CHILD), {thread, crashFlush, QString::number(fatalLevel)});
        QVERIFY(child.waitForFinished(30000));
        const QByteArray said = child.readAllStandardError();
        QVERIFY2(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0, said.constData());
        QVERIFY2(said.contains("the end, from " + thread.toUtf8()), said.constData());
        QStringList expected;
        for (int i = 0; i < 200; ++i)
            expected << QStringLiteral("Info: record %1").arg(i);
        expected << "Warning: from " + thread << "Fatal: the end, from " + thread;
        QCOMPARE(RecordsOf(fx.read("Trace.log")), expected);
        QCOMPARE(RecordsOf(fx.read("Trace.ERR")),
                 fatalLevel == 0 ? QStringList{"Fatal: the end, from " + thread} : QStringList());
    }
};

QTEST_GUILESS_MAIN(MessageHandlerTest)
#include "MessageHandlerTest.moc"
