// The forwarder and the records kept before an error: the log reader takes a
// backtrace block's kept lines one by one, whole or damaged, without gluing
// them to the record before or losing the records after; the forwarder ships
// each as a message of its own, with its own time, marked, between the
// records around it, from memory as from the log. Small collectors of the
// test's own on loopback (HostileCollector.h) play the collector.

#include <Orbalog/TTraceForwarder.h>
#include <Orbalog/TTracing.h>
#include <Orbalog/private/TFileReader.h>
#include <Orbalog/private/TForwardState.h>
#include <Orbalog/private/TLogReader.h>
#include <Orbalog/private/TTraceForwarderPrivate.h>

#include "HostileCollector.h"
#include "TracingFixture.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRegularExpression>
#include <QScopeGuard>

#include <sys/stat.h>

using namespace Orbalog;

namespace {

// What the reader makes of a whole log, item by item: "<number> <text>" for
// a record, "kept <time> <text>" for a kept line ("-" for no time), then
// "end" where it waits for more, or "mismatch" where it cannot go on.
QStringList ReadAll(const QString &Path)
{
    TFileReader file;
    if (file.TryOpen(Path) != 0)
        return {QStringLiteral("cannot open")};
    TLogReader reader;
    TLogReader::TRecord record;
    QStringList out;
    std::int32_t next = 0;
    std::int64_t offset = 0;
    for (int guard = 0; guard < 100; ++guard) {
        const TLogReader::TStatus status = reader.Read(file, offset, next, false, -1, record);
        if (status != TLogReader::TStatus::Record) {
            out << (status == TLogReader::TStatus::NotYet ? QStringLiteral("end") : QStringLiteral("mismatch"));
            return out;
        }
        if (record.End <= offset)
            return out << QStringLiteral("no progress");
        offset = record.End;
        const QString text = QString::fromUtf8(record.Text);
        if (record.Backtrace) {
            const QString time
                = record.Micros
                      ? QDateTime::fromMSecsSinceEpoch(*record.Micros / 1000).toString(QStringLiteral("HH:mm:ss"))
                      : QStringLiteral("-");
            out << QStringLiteral("kept %1 %2").arg(time, text);
        } else {
            out << QStringLiteral("%1 %2").arg(record.Number).arg(text);
            next = record.Number + 1;
        }
    }
    return out << QStringLiteral("no end");
}

// The state file of Log for a tcp:// collector on Port.
QString StatePath(const QString &Log, quint16 Port)
{
    const QString name = QFileInfo(Log).completeBaseName();
    return QFileInfo(Log).dir().filePath(QStringLiteral("%1.tcp-127.0.0.1-%2.FWD").arg(name).arg(Port));
}

// A message as "<MSGID> <PRI> <rec or before>=<number> <text>".
QString Summary(const QByteArray &Message)
{
    static const QRegularExpression form(
        QStringLiteral("^<(\\d+)>1 \\S+ \\S+ \\S+ \\S+ (\\S+) \\[orbalog@32473 (rec|before)=\"(\\d+)\"[^\\]]*\\] "
                       "\u00ef\u00bb\u00bf(.*)$"),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = form.match(QString::fromLatin1(Message));
    if (!match.hasMatch())
        return QStringLiteral("unexpected: ") + QString::fromUtf8(Message);
    return QStringLiteral("%1 %2 %3=%4 %5")
        .arg(match.captured(2), match.captured(1), match.captured(3), match.captured(4),
             QString::fromUtf8(match.captured(5).toLatin1()));
}

// The moment a message's header names.
QDateTime TimestampOf(const QByteArray &Message)
{
    static const QRegularExpression micros(QStringLiteral("(\\.\\d{3})\\d+"));
    const QList<QByteArray> fields = Message.split(' ');
    if (fields.size() < 2)
        return {};
    return QDateTime::fromString(QString::fromLatin1(fields[1]).replace(micros, QStringLiteral("\\1")),
                                 Qt::ISODateWithMs);
}

} // namespace

class TForwardBacktraceTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { F.setUp(); }
    void cleanup() { F.tearDown(); }

    void readerTakesKeptLinesApart_data();
    void readerTakesKeptLinesApart();
    void keptLinesShippedBetweenTheirRecords_data();
    void keptLinesShippedBetweenTheirRecords();
    void damagedBlockOfAnEarlierRunLosesNothing();

private:
    TracingFixture F;
};

void TForwardBacktraceTest::readerTakesKeptLinesApart_data()
{
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<QStringList>("read");
    const QByteArray head
        = crlf({"------  11/12/2026 10:00:00 ------", "     0  first", "     1  second", "continued"});
    const QByteArray begin = "------ Backtrace: 2 lines ------\r\n";
    const QByteArray keptA = "      | 11/12/2026 09:59:58 | kept a\r\n";
    const QByteArray keptB = "      | 11/12/2026 09:59:59 | kept b\r\n";
    const QByteArray end = "------ Backtrace end ------\r\n";
    // A record ends where the next line begins: a separator closes each log.
    const QByteArray tail
        = crlf({"------  11/12/2026 10:00:01 ------", "     2  failure", "------  11/12/2026 10:00:02 ------"});
    const QStringList before{"0 first", "1 second\r\ncontinued"};
    const QStringList after{"2 failure", "end"};

    QTest::newRow("whole block") << head + begin + keptA + keptB + end + tail
                                 << before + QStringList{"kept 09:59:58 kept a", "kept 09:59:59 kept b"} + after;
    QTest::newRow("no end line, a separator next")
        << head + begin + keptA + tail << before + QStringList{"kept 09:59:58 kept a"} + after;
    QTest::newRow("no end line, a record next")
        << head + begin + keptA + "     2  failure\r\n------  11/12/2026 10:00:02 ------\r\n"
        << before + QStringList{"kept 09:59:58 kept a"} + after;
    QTest::newRow("a line cut short inside")
        << head + begin + "      | 11/12/20\r\n" + keptB + end + tail
        << before + QStringList{"kept -       | 11/12/20", "kept 09:59:59 kept b"} + after;
    QTest::newRow("a foreign line inside")
        << head + begin + "#!%\r\n" + end + tail << before + QStringList{"kept - #!%"} + after;
    QTest::newRow("a time no setting writes") << head + begin + "      | yesterday | kept a\r\n" + end + tail
                                              << before + QStringList{"kept - kept a"} + after;
    QTest::newRow("the file cut inside the block")
        << head + begin + keptA + "      | 11/12/2026 09:5" << before + QStringList{"kept 09:59:58 kept a", "end"};
    QTest::newRow("after a dump") << crlf({"------  11/12/2026 10:00:00 ------", "     0  Frame: data[00000000]",
                                           "        Range: 0 [0h] to 0 [0h], Mark at: 0 [0h]"})
                                         + begin + keptA + end
                                         + "     1  failure\r\n------  11/12/2026 10:00:02 ------\r\n"
                                  << QStringList{
                                         "0 Frame: data[00000000]\n        Range: 0 [0h] to 0 [0h], Mark at: 0 [0h]",
                                         "kept 09:59:58 kept a", "1 failure", "end"};
}

// A block is no continuation of the record before it, and a damaged one
// neither swallows the records after it nor stops the reader.
void TForwardBacktraceTest::readerTakesKeptLinesApart()
{
    QFETCH(QByteArray, log);
    QFETCH(QStringList, read);
    F.write(QStringLiteral("read.log"), log);
    QCOMPARE(ReadAll(F.path(QStringLiteral("read.log"))), read);
}

void TForwardBacktraceTest::keptLinesShippedBetweenTheirRecords_data()
{
    QTest::addColumn<int>("ring"); // bytes of the hand-off; 0: as shipped
    QTest::addColumn<int>("pad"); // characters added to every message
    QTest::newRow("records in memory") << 0 << 0;
    // Only headers find room: every text is read back from the log.
    QTest::newRow("texts from the log") << 256 << 70;
    // Nothing finds room: every record is read back from the log whole.
    QTest::newRow("records from the log") << 32 << 0;
}

// Each kept line arrives once, as a debug message of its own marked
// BACKTRACE, with the time it was kept and the number of the record it comes
// before, between the records around its block; the records keep their
// numbers and texts.
void TForwardBacktraceTest::keptLinesShippedBetweenTheirRecords()
{
    QFETCH(int, ring);
    QFETCH(int, pad);
    const std::size_t shipped = TTraceForwarderPrivate::QueueCapacity();
    const auto restore = qScopeGuard([shipped] { TTraceForwarderPrivate::QueueCapacity() = shipped; });
    if (ring > 0)
        TTraceForwarderPrivate::QueueCapacity() = std::size_t(ring);
    HostileCollector collector(HostileCollector::Reads);
    QVERIFY(collector.IsListening());
    const std::string padding(std::size_t(pad), '.');
    const QString padded = QString::fromStdString(padding);

    TTracing tracer;
    tracer.FileName = F.path(QStringLiteral("shipped.log"));
    tracer.SetTraceLevel(1);
    tracer.BacktraceLevel = 3;
    tracer.BacktraceLines = 3;
    TTraceForwarder forwarder;
    forwarder.SetTracer(&tracer);
    forwarder.SetCollector(QStringLiteral("tcp://127.0.0.1:%1").arg(collector.Port()));
    forwarder.SetActive(true);
    tracer.StartTrace();
    tracer.Trace(1, "before%s", padding);
    QMap<QString, QDateTime> keptAt;
    for (int i = 0; i < 7; ++i) {
        F.advance(1);
        const QString text = QStringLiteral("kept %1").arg(i) + padded;
        keptAt[text] = QDateTime::fromString(QString::fromLatin1(F.now()), QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        tracer.Trace(3, "%s", text);
        if (i == 4) {
            F.advance(5);
            tracer.Trace(0, "failed%s", padding); // kept 2 to 4 before it
        }
    }
    QCoreApplication::processEvents();
    tracer.DumpBacktrace(); // kept 5 and 6
    tracer.Trace(1, "after%s", padding);
    tracer.StopTrace();

    // A record read back whole from the log has no level (info): which are
    // is not told here.
    const auto record = [&](int Pri, int Number, const QString &Text) {
        return QStringLiteral("TRACE %1 rec=%2 ").arg(ring > 0 ? QStringLiteral("?") : QString::number(Pri)).arg(Number)
               + Text;
    };
    const auto kept = [&](int Before, int I) {
        return QStringLiteral("BACKTRACE 15 before=%1 kept %2").arg(Before).arg(I) + padded;
    };
    const QStringList expected{
        record(13, 0, QString::fromLatin1(TTracing::Banner.data(), TTracing::Banner.size())),
        record(13, 1, QStringLiteral("<<<<<< Start Tracing >>>>>>")),
        record(14, 2, QStringLiteral("before") + padded),
        kept(3, 2),
        kept(3, 3),
        kept(3, 4),
        record(11, 3, QStringLiteral("failed") + padded),
        kept(4, 5),
        kept(4, 6),
        record(14, 4, QStringLiteral("after") + padded),
        record(13, 5, QStringLiteral("<<<<<< End Tracing >>>>>>")),
    };
    QTRY_VERIFY_WITH_TIMEOUT(collector.Messages().size() >= expected.size(), 20000);
    QTest::qWait(200); // nothing more comes
    QStringList arrived;
    static const QRegularExpression anyPri(QStringLiteral("^TRACE \\d+ "));
    for (const QByteArray &message : collector.Messages()) {
        arrived << Summary(message);
        if (ring > 0)
            arrived.last().replace(anyPri, QStringLiteral("TRACE ? "));
        if (message.contains(" BACKTRACE ")) {
            const QString text = arrived.last().section(QLatin1Char(' '), 3);
            QVERIFY2(keptAt.contains(text), qPrintable(text));
            QCOMPARE(TimestampOf(message), keptAt[text]); // its own, not the separator's
        }
    }
    QCOMPARE(arrived, expected);
    QTRY_COMPARE_WITH_TIMEOUT(forwarder.GetDelivered(), qint64(6), 10000); // records, not kept lines
}

// A log an earlier run left, with a block cut short, is sent whole from the
// state file's mark: the record after the block arrives, and the run after.
void TForwardBacktraceTest::damagedBlockOfAnEarlierRunLosesNothing()
{
    HostileCollector collector(HostileCollector::Reads);
    QVERIFY(collector.IsListening());
    const QString log = F.path(QStringLiteral("earlier.log"));
    F.write(QStringLiteral("earlier.log"),
            crlf({"------  11/12/2026 10:00:00 ------", "     0  first", "------ Backtrace: 3 lines ------",
                  "      | 11/12/2026 09:59:58 | kept a", "      | 11/12/2026 09:5", "     1  second",
                  "------ Backtrace: 1 lines ------", "     2  third"}));
    struct stat st{};
    QVERIFY(::stat(QFile::encodeName(log).constData(), &st) == 0);
    TForwardState state;
    state.Device = st.st_dev;
    state.Inode = st.st_ino;
    QCOMPARE(state.Write(StatePath(log, collector.Port())), 0);

    TTracing tracer;
    tracer.FileName = log;
    TTraceForwarder forwarder;
    forwarder.SetTracer(&tracer);
    forwarder.SetCollector(QStringLiteral("tcp://127.0.0.1:%1").arg(collector.Port()));
    forwarder.SetActive(true);
    tracer.RestartTrace();
    tracer.Trace(0, "back");
    tracer.StopTrace();

    QTRY_VERIFY_WITH_TIMEOUT(!collector.Messages().isEmpty() && collector.Messages().last().endsWith(">>>>>>"), 20000);
    QStringList arrived;
    for (const QByteArray &message : collector.Messages())
        arrived << Summary(message);
    QCOMPARE(arrived.mid(0, 5),
             (QStringList{"TRACE 14 rec=0 first", "BACKTRACE 15 before=1 kept a",
                          "BACKTRACE 15 before=1 " + QString(6, QLatin1Char(' ')) + "| 11/12/2026 09:5",
                          "TRACE 14 rec=1 second", "TRACE 14 rec=2 third"}));
    QVERIFY2(arrived.filter(QStringLiteral(" back")).size() == 1, qPrintable(arrived.join(QLatin1Char('\n'))));
    QVERIFY2(arrived.filter(QStringLiteral("LOST")).isEmpty(), qPrintable(arrived.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TForwardBacktraceTest)
#include "TForwardBacktraceTest.moc"
