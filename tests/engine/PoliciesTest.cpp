// The runtime policies of the file tracer: disable date, auto restart, auto
// reset with kept copies, fall back.

#include "FaultyFiles.h"
#include "TracingFixture.h"

#include <Orbalog/Exception.h>
#include <Orbalog/TTracing.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

using namespace Orbalog;

namespace {

// The numbers of the log records "record N" (and of dumps captioned so) a
// log holds, in file order.
QList<int> recordsIn(const QByteArray &Log)
{
    static const QRegularExpression line(QStringLiteral("^ *\\d+  record (\\d+)[:\\r]"),
                                         QRegularExpression::MultilineOption);
    QList<int> numbers;
    for (auto match = line.globalMatch(QString::fromUtf8(Log)); match.hasNext();)
        numbers << match.next().captured(1).toInt();
    return numbers;
}

} // namespace

class PoliciesTest : public QObject
{
    Q_OBJECT

    TracingFixture fx;

    QString today(int offsetDays = 0) { return QString::fromStdString(DateToStr(Date() + offsetDays)); }

private Q_SLOTS:
    void init() { fx.setUp(); }
    void cleanup() { fx.tearDown(); }

    void disableDateSetter_data()
    {
        QTest::addColumn<bool>("autoDisabling");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("error");
        QTest::newRow("dropped while off") << false << 0 << "" << "" << "";
        QTest::newRow("tomorrow") << true << 1 << "" << "<same>" << "";
        QTest::newRow("today") << true << 0 << "" << "<same>" << "";
        QTest::newRow("yesterday") << true << -1 << "" << "" << "<text> is not a valid Date";
        QTest::newRow("not a date") << true << 0 << "31/02/2027" << "" << "'31/02/2027' is not a valid date";
        QTest::newRow("empty") << true << 0 << "<empty>" << "" << "'' is not a valid date";
        QTest::newRow("normalised") << true << 0 << "1/1/2030" << "01/01/2030" << "";
        QTest::newRow("two-digit year") << true << 0 << "1/1/30" << "01/01/2030" << "";
    }
    void disableDateSetter()
    {
        QFETCH(bool, autoDisabling);
        QFETCH(int, offset);
        QFETCH(QString, text);
        QFETCH(QString, stored);
        QFETCH(QString, error);
        if (text.isEmpty())
            text = today(offset);
        if (text == "<empty>")
            text.clear();
        stored.replace("<same>", text);
        error.replace("<text>", text);
        TTracing tracer;
        tracer.AutoDisabling = autoDisabling;
        try {
            tracer.SetDisableDate(text);
            QVERIFY2(error.isEmpty(), "no exception");
        } catch (const EConvertError &e) {
            QCOMPARE(QString::fromUtf8(e.what()), error);
        }
        QCOMPARE(tracer.DisableOnDate(), stored);
    }

    void disableDateStopsTracing_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("level");
        QTest::newRow("no date accepted") << 99 << 1;
        QTest::newRow("today") << 0 << 1;
        QTest::newRow("rejected yesterday is still kept") << -1 << 1;
        QTest::newRow("filtered record") << 0 << 9;
    }
    void disableDateStopsTracing()
    {
        QFETCH(int, offset);
        QFETCH(int, level);
        TTracing tracer;
        tracer.StartTrace();
        tracer.AutoDisabling = true;
        if (offset != 99) {
            try {
                tracer.SetDisableDate(today(offset));
            } catch (const EConvertError &) {
                QCOMPARE(offset, -1);
            }
        }
        int traced = 0;
        tracer.OnTrace = [&](QObject *) { ++traced; };
        tracer.Trace(level, "not written");
        QVERIFY(!tracer.FilesOpen());
        QVERIFY(!tracer.TracePath().isEmpty());
        QCOMPARE(traced, 0);
        tracer.TraceBuffer(0, "c", "b", "xy", 0, 1, 0);
        tracer.StopTrace(); // nothing more to do: no end marker, no error
        const QByteArray log = fx.read("Trace.log");
        QVERIFY(log.endsWith("<<<<<< Start Tracing >>>>>>\r\n"));
        // A new start empties both files and its banner meets the date again.
        tracer.StartTrace();
        QVERIFY(!tracer.FilesOpen());
        QCOMPARE(fx.read("Trace.log"), QByteArray());
        QCOMPARE(fx.read("Trace.ERR"), QByteArray());
    }

    void stopMeetingTheDate()
    {
        TTracing tracer;
        tracer.StartTrace();
        tracer.AutoDisabling = true;
        tracer.SetDisableDate(today(0));
        tracer.AutoDisabling = false;
        tracer.Trace(1, "still on");
        tracer.AutoDisabling = true;
        tracer.StopTrace(); // the end marker meets the date and closes both files
        QVERIFY(!tracer.FilesOpen());
        QVERIFY(fx.read("Trace.log").endsWith("     2  still on\r\n"));
    }

    void autoRestart()
    {
        TTracing tracer;
        tracer.AutoRestart = true;
        tracer.RestartLevel = 5;
        tracer.StartTrace();
        QList<quint16> seen;
        tracer.OnLevelChange = [&](QObject *) { seen << tracer.TraceLevel(); };
        tracer.Trace(3, "filtered before the error");
        tracer.Trace(0, "error");
        tracer.Trace(3, "now logged");
        tracer.Trace(0, "again");
        QCOMPARE(seen, (QList<quint16>{5, 5}));
        tracer.CommitTrace();
        const QByteArray log = fx.read("Trace.log");
        QVERIFY(!log.contains("filtered before"));
        QVERIFY(log.endsWith("     2  error\r\n     3  now logged\r\n     4  again\r\n"));
    }

    void autoReset()
    {
        TTracing tracer;
        tracer.AutoReset = true;
        tracer.MaxSizeTrace = 300;
        tracer.StartTrace();
        int traced = 0;
        tracer.OnTrace = [&](QObject *) { ++traced; };
        int crossing = -1;
        for (int i = 0; i < 20 && crossing < 0; ++i) {
            const qint32 before = tracer.EstimatedSize();
            tracer.Trace(1, "record number %d of the first period", i);
            if (tracer.RecordCount() == 2)
                crossing = i;
            QVERIFY(before <= 300);
        }
        QVERIFY(crossing > 0);
        QCOMPARE(tracer.ErrorCount(), 0);
        QCOMPARE(traced, crossing + 1 + 2); // records, then the new banner and start marker
        tracer.StopTrace();
        // The crossing record closed the old period; no copy without errors.
        const QByteArray log = fx.read("Trace.log");
        QVERIFY(log.contains("     0  " + QByteArray(TTracing::Banner.data(), 80)));
        QVERIFY(!log.contains("first period"));
        QVERIFY(!QFile::exists(fx.path("Trace0.log")));
    }

    // A restart keeps writing the files it has open (with no log at the new
    // name it starts afresh in them); the name set before it takes effect at
    // the next fresh start, the auto reset's.
    void resetOpensTheNewName()
    {
        TTracing tracer;
        tracer.FileName = QStringLiteral("a.log");
        tracer.AutoReset = true;
        tracer.MaxSizeTrace = 400;
        tracer.StartTrace();
        tracer.FileName = QStringLiteral("b.log");
        tracer.RestartTrace();
        QVERIFY(!QFile::exists(fx.path("b.log")));
        for (int i = 0; i < 30; ++i)
            tracer.Trace(1, "record number %d", i);
        tracer.StopTrace();
        const QByteArray before = fx.read("a.log");
        QVERIFY2(before.contains("record number 0\r\n"), before.constData());
        const QByteArray after = fx.read("b.log");
        QVERIFY2(after.contains("Start Tracing") && after.contains("End Tracing"), after.constData());
        QVERIFY(!after.contains("record number 0\r\n"));
        QVERIFY(QFile::exists(fx.path("b.ERR")));
    }

    // A file removed from outside during a run does not stop the restart
    // that follows, also when OnStart asks for a restart inside it: the file
    // is created anew, and the records after the restart, and the lines still
    // buffered for the removed file, are read at its name, not written into a
    // file that no longer has one.
    void restartRecreatesARemovedFile_data()
    {
        QTest::addColumn<QString>("removed");
        QTest::addColumn<QString>("restartName");
        QTest::addColumn<bool>("afterReset");
        QTest::newRow("error file") << "Trace.ERR" << "Trace.log" << false;
        QTest::newRow("error file of the name a reset took up") << "b.ERR" << "b.log" << true;
        QTest::newRow("log, another log named") << "Trace.log" << "other.log" << false;
    }
    void restartRecreatesARemovedFile()
    {
        QFETCH(QString, removed);
        QFETCH(QString, restartName);
        QFETCH(bool, afterReset);
        fx.write("other.log", "another run\r\n");
        TTracing tracer;
        if (afterReset) {
            tracer.AutoReset = true;
            tracer.MaxSizeTrace = 400;
        }
        tracer.StartTrace();
        if (afterReset) {
            tracer.FileName = QStringLiteral("b.log");
            tracer.RestartTrace();
            for (int i = 0; i < 100 && !QFile::exists(fx.path("b.log")); ++i)
                tracer.Trace(1, "before the reset");
            QVERIFY(QFile::exists(fx.path("b.ERR")));
            tracer.AutoReset = false; // what follows is read in one period
        }
        tracer.Trace(0, "error before");
        tracer.Trace(1, "buffered before"); // an ordinary record waits for the event loop
        QVERIFY(!fx.read(removed).contains("buffered before"));
        QVERIFY(QFile::remove(fx.path(removed)));

        tracer.FileName = restartName;
        bool inner = false;
        tracer.OnStart = [&](QObject *) {
            if (!std::exchange(inner, true))
                tracer.RestartTrace();
        };
        try {
            tracer.RestartTrace();
            QVERIFY(inner);
            tracer.OnStart = nullptr;
            tracer.Trace(0, "error after");
            tracer.Trace(1, "record after");
            tracer.StopTrace();
        } catch (const EInOutError &e) {
            QFAIL(e.what());
        }

        const QString base = QFileInfo(removed).completeBaseName();
        const QByteArray errors = fx.read(base + ".ERR");
        const QByteArray records = fx.read(base + ".log");
        QVERIFY2(errors.count("Restart Tracing") == 2 && errors.contains("error after\r\n")
                     && errors.contains("End Tracing"),
                 errors.constData());
        QVERIFY2(records.contains("buffered before\r\n") && records.count("Restart Tracing") == 2
                     && records.contains("record after\r\n") && records.contains("End Tracing"),
                 records.constData());
        QCOMPARE(fx.read("other.log"), QByteArray("another run\r\n"));
    }

    // A log removed from outside during a run: the auto reset that follows
    // creates it anew, also when the log held an error (no copy can be made of
    // a log that is gone, nor is one due for the fresh log), and tracing goes
    // on in it.
    void resetRecreatesARemovedLog_data()
    {
        QTest::addColumn<bool>("copyDue");
        QTest::addColumn<QString>("removed");
        QTest::newRow("log") << false << "Trace.log";
        QTest::newRow("log holding an error") << true << "Trace.log";
        QTest::newRow("log and error file holding an error") << true << "Trace.*";
    }
    void resetRecreatesARemovedLog()
    {
        QFETCH(bool, copyDue);
        QFETCH(QString, removed);
        TTracing tracer;
        tracer.AutoReset = true;
        tracer.SaveOnError = true;
        tracer.MaxSizeTrace = 400;
        tracer.StartTrace();
        if (copyDue)
            tracer.Trace(0, "the error worth keeping");
        tracer.Trace(1, "before the removal");
        tracer.CommitTrace();
        for (const QString &name : QDir(fx.path(".")).entryList({removed}, QDir::Files))
            QVERIFY(QFile::remove(fx.path(name)));
        QVERIFY(!QFile::exists(fx.path("Trace.log")));

        // An error opens the third period after the removal: the one copy made.
        QList<int> traced;
        int resets = 0, error = -1;
        try {
            for (int i = 0; resets < 4 || traced.size() < 5; ++i) {
                if (resets == 2 && error < 0)
                    error = i;
                const qint32 before = tracer.RecordCount();
                tracer.Trace(i == error ? 0 : 1, "record %d", i);
                if (tracer.RecordCount() < before)
                    traced.clear(), ++resets;
                else
                    traced << i;
            }
            tracer.StopTrace();
        } catch (const EInOutError &e) {
            QFAIL(e.what());
        }
        QVERIFY(!traced.isEmpty());
        const QByteArray log = fx.read("Trace.log");
        QCOMPARE(recordsIn(log), traced);
        QVERIFY2(log.contains("     1  <<<<<< Start Tracing >>>>>>\r\n")
                     && log.endsWith("<<<<<< End Tracing >>>>>>\r\n"),
                 log.constData());
        QVERIFY(fx.read("Trace.ERR").endsWith("<<<<<< End Tracing >>>>>>\r\n"));
        const QByteArray copy = fx.read("Trace0.log");
        QVERIFY2(copy.contains("  record " + QByteArray::number(error) + "\r\n") && !copy.contains("worth keeping"),
                 copy.constData());
        QVERIFY(!QFile::exists(fx.path("Trace1.log")));
    }

    void keptCopies_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("copy");
        QTest::newRow("first copy") << "Trace.log" << QStringList() << "Trace0.log";
        QTest::newRow("next free") << "Trace.log" << QStringList{"Trace0.log", "Trace1.log"} << "Trace2.log";
        QTest::newRow("eight characters") << "ABCDEFGH.LOG" << QStringList() << "ABCDEFG0.LOG";
        QTest::newRow("seven characters") << "TRACING.LOG" << QStringList() << "TRACING0.LOG";
        QStringList all;
        for (int i = 0; i <= 10; ++i)
            all << QStringLiteral("Trace%1.log").arg(i);
        QTest::newRow("all taken") << "Trace.log" << all << "Trace10.log";
    }
    void keptCopies()
    {
        QFETCH(QString, fileName);
        QFETCH(QStringList, present);
        QFETCH(QString, copy);
        for (const QString &name : present)
            fx.write(name, "older copy");
        TTracing tracer;
        tracer.FileName = fileName;
        tracer.AutoReset = true;
        tracer.SaveOnError = true;
        tracer.MaxSizeTrace = 400;
        tracer.StartTrace();
        tracer.Trace(0, "the error worth keeping");
        while (tracer.RecordCount() > 2)
            tracer.Trace(1, "padding the first period");
        tracer.StopTrace();
        const QByteArray kept = fx.read(copy);
        QVERIFY2(kept.contains("     2  the error worth keeping\r\n"), kept.constData());
        QVERIFY(!kept.contains("End Tracing"));
        QVERIFY(!fx.read(fileName).contains("worth keeping"));
        // The error file is not copied; the fresh start emptied it.
        QVERIFY(!fx.read(QString(fileName).replace(".log", ".ERR").replace(".LOG", ".ERR")).contains("worth keeping"));
    }

    // An error record reaches the log and counts as an error of it also when
    // the error file cannot take its copy: the record raises, as any failed
    // write does, but the auto reset keeps the log that holds it, with every
    // record acknowledged before.
    void logKeepsErrorsTheErrorFileRefused_data()
    {
        QTest::addColumn<bool>("atStart"); // the error file cannot be created at the start, once
        QTest::addColumn<bool>("dumps"); // the error records are dumps
        QTest::newRow("error file not created") << true << false;
        QTest::newRow("error file not created, dumps") << true << true;
        QTest::newRow("error file write refused once") << false << false;
        QTest::newRow("error file write refused once, dumps") << false << true;
    }
    void logKeepsErrorsTheErrorFileRefused()
    {
        QFETCH(bool, atStart);
        QFETCH(bool, dumps);
        TTracing tracer;
        tracer.AutoReset = true;
        tracer.SaveOnError = true;
        tracer.MaxSizeTrace = 2000;
        FaultyFiles faults;
        faults.Match = "Trace.ERR";
        faults.OpenFailures = atStart ? 1 : 0;
        faults.OpenErrno = EIO;
        faults.WriteErrno = EIO;
        try {
            tracer.StartTrace();
            QVERIFY(!atStart);
        } catch (const EInOutError &e) {
            QVERIFY2(atStart && e.ErrorCode() == EIO, e.what());
        }
        if (!atStart)
            faults.WriteBudget = 0;

        // Every fifth record an error, up to the one that crosses the limit.
        QList<int> traced, raised;
        for (int i = 0; i < 1000; ++i) {
            const qint32 before = tracer.RecordCount();
            try {
                if (i % 5 != 1)
                    tracer.Trace(1, "record %d", i);
                else if (dumps)
                    tracer.TraceBuffer(0, QStringLiteral("record %1").arg(i).toStdString(), "b", "xy", 0, 1, 0);
                else
                    tracer.Trace(0, "record %d", i);
            } catch (const EInOutError &e) {
                QVERIFY2(QByteArray(e.what()).contains("Trace.ERR"), e.what());
                raised << i;
                faults.WriteBudget = -1; // a refused write passes
            }
            traced << i;
            if (tracer.RecordCount() < before)
                break;
        }
        QVERIFY(traced.size() > 20 && traced.size() < 1000);
        if (atStart) {
            QCOMPARE(raised.size(), (traced.size() + 3) / 5);
            QCOMPARE(raised.first(), 1);
        } else
            QCOMPARE(raised, QList<int>{1});
        tracer.Trace(1, "after the reset");
        tracer.StopTrace();

        const QByteArray kept = fx.read("Trace0.log");
        QCOMPARE(recordsIn(kept), traced);
        const QByteArray log = fx.read("Trace.log");
        QVERIFY2(log.contains("after the reset\r\n") && !log.contains("record"), log.constData());
    }

    // A link under the name of the copy to make is replaced by the copy, never
    // written through: the file it leads to is neither made nor changed.
    void keptCopyNeverGoesThroughALink()
    {
        QVERIFY(QFile::link(fx.path("nowhere.txt"), fx.path("Trace0.log")));
        fx.write("victim.txt", "precious");
        QVERIFY(QFile::link(fx.path("victim.txt"), fx.path("Trace1.log")));
        TTracing tracer;
        tracer.FileName = "Trace.log";
        tracer.AutoReset = true;
        tracer.SaveOnError = true;
        tracer.MaxSizeTrace = 400;
        tracer.StartTrace();
        for (int round = 0; round < 2; ++round) {
            tracer.Trace(0, "the error worth keeping");
            for (const qint64 start = tracer.RecordCount(); tracer.RecordCount() >= start;)
                tracer.Trace(1, "padding the period");
        }
        tracer.StopTrace();
        QVERIFY(!QFile::exists(fx.path("nowhere.txt")));
        QCOMPARE(fx.read("victim.txt"), QByteArray("precious"));
        QVERIFY(!QFileInfo(fx.path("Trace0.log")).isSymLink());
        QVERIFY(fx.read("Trace0.log").contains("the error worth keeping"));
    }

    void tinyLimitDoesNotResetForever()
    {
        TTracing tracer;
        tracer.AutoReset = true;
        tracer.MaxSizeTrace = 1;
        tracer.StartTrace();
        QCOMPARE(tracer.RecordCount(), 2);
        tracer.Trace(1, "each record now resets");
        QCOMPARE(tracer.RecordCount(), 2);
        // Even the end marker passes the limit: it closes a period of its own.
        tracer.StopTrace();
        QVERIFY(!tracer.FilesOpen());
        const QByteArray log = fx.read("Trace.log");
        QVERIFY(log.endsWith("     1  <<<<<< Start Tracing >>>>>>\r\n"));
        QCOMPARE(log.count("\r\n"), 2);
    }

    void fallBack_data()
    {
        QTest::addColumn<int>("afterLine");
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("fallBacks");
        QTest::newRow("after every line") << 0 << 3 << 3;
        QTest::newRow("after the 101st line") << 100 << 99 << 1; // banner and marker count too
        QTest::newRow("not yet") << 100 << 98 << 0;
    }
    void fallBack()
    {
        QFETCH(int, afterLine);
        QFETCH(int, records);
        QFETCH(int, fallBacks);
        TTracing tracer;
        tracer.AutoFallBack = true;
        tracer.FallBackAfterLine = quint16(afterLine);
        tracer.FallBackLevel = 0;
        tracer.SetTraceLevel(4);
        int falls = 0;
        tracer.OnLevelChange = [&](QObject *) { falls += tracer.TraceLevel() == 0 ? 1 : 0; };
        tracer.StartTrace(); // with FallBackAfterLine 0 the banner itself falls back
        if (afterLine == 0) {
            QCOMPARE(falls, 2);
            falls = 0;
        }
        for (int i = 0; i < records; ++i) {
            tracer.Trace(0, "line");
            if (afterLine == 0)
                tracer.SetTraceLevel(4);
        }
        QCOMPARE(falls, fallBacks);
    }

    void dumpCountsItsLines()
    {
        QByteArray block(1600, 'z'); // 100 rows
        TTracing tracer;
        tracer.StartTrace();
        const qint64 before = tracer.LinesSinceFallBack();
        tracer.TraceBuffer(1, "Block", "b", block.constData(), 0, 1599, 0);
        QCOMPARE(tracer.LinesSinceFallBack(), before + 103);
    }
};

QTEST_GUILESS_MAIN(PoliciesTest)
#include "PoliciesTest.moc"
