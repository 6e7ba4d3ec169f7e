// The forwarder against collectors and folders that work against it: links
// planted under the state file's names, a collector that never reads, one
// that streams bytes back, RELP peers that never answer or announce a frame
// of a gigabyte, state files damaged or impossible to write. Small servers
// of the test's own on loopback (HostileCollector.h) play the collectors.

#include <Orbalog/TTraceForwarder.h>
#include <Orbalog/TTracing.h>
#include <Orbalog/private/TTraceForwarderPrivate.h>

#include "HostileCollector.h"
#include "TracingFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>

#include <memory>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

using Orbalog::TTraceForwarder;
using Orbalog::TTracing;

namespace {

// The state file of Log for a tcp:// collector on Port.
QString StatePath(const QString &Log, quint16 Port, const char *Transport = "tcp")
{
    const QString name = QFileInfo(Log).completeBaseName();
    return QFileInfo(Log).dir().filePath(QStringLiteral("%1.%2-127.0.0.1-%3.FWD").arg(name).arg(Transport).arg(Port));
}

// "rec" of a message's structured data, or -1.
int RecordNumberOf(const QByteArray &Message)
{
    static const QRegularExpression rec(QStringLiteral("\\[orbalog@32473 rec=\"(\\d+)\""));
    const QRegularExpressionMatch match = rec.match(QString::fromUtf8(Message));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// The resident memory of this process, in bytes.
qint64 ResidentBytes()
{
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = status.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * ::sysconf(_SC_PAGESIZE) : -1;
}

} // namespace

class TForwarderHostileTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { F.setUp(); }
    void cleanup() { F.tearDown(); }
    void cleanupTestCase();

    void stateFileIsNeverWrittenThroughALink();
    void stopIsBoundedWhateverThePeer_data();
    void stopIsBoundedWhateverThePeer();
    void bytesSentBackAreDropped_data();
    void bytesSentBackAreDropped();
    void damagedStateFileIsReportedAndTheLogSent_data();
    void damagedStateFileIsReportedAndTheLogSent();
    void unwritableStateFileIsReportedOnce();
    void deliveredCountsOnlyWhatThePeerAcknowledged();

private:
    TracingFixture F;
};

// Threads a stop left to end on their own end before the process does.
void TForwarderHostileTest::cleanupTestCase()
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        Orbalog::TTraceForwarderPrivate::ReapAbandoned();
        {
            const std::lock_guard<std::mutex> lock(Orbalog::TTraceForwarderPrivate::AbandonedMutex());
            if (Orbalog::TTraceForwarderPrivate::Abandoned().empty())
                break;
        }
        QVERIFY2(waited.elapsed() < 30000, "a thread left by a stop never ended");
        QTest::qWait(100);
    }
}

// Someone who may write in the log's folder makes the state file's name, and
// the name of its temporary file, links to files of the application's user:
// those files stay as they were, and the state file is a file of its own.
void TForwarderHostileTest::stateFileIsNeverWrittenThroughALink()
{
    HostileCollector collector(HostileCollector::Reads);
    QVERIFY(collector.IsListening());
    const QString log = F.path(QStringLiteral("linked.log"));
    const QString state = StatePath(log, collector.Port());
    F.write(QStringLiteral("precious-1"), "first precious content\n");
    F.write(QStringLiteral("precious-2"), "second precious content\n");
    QVERIFY(QFile::link(F.path(QStringLiteral("precious-1")), state + QStringLiteral(".new")));
    QVERIFY(QFile::link(F.path(QStringLiteral("precious-2")), state));

    TTracing tracer;
    tracer.FileName = log;
    tracer.SetTraceLevel(2);
    TTraceForwarder forwarder;
    forwarder.SetTracer(&tracer);
    forwarder.SetCollector(QStringLiteral("tcp://127.0.0.1:%1").arg(collector.Port()));
    forwarder.SetActive(true);
    tracer.StartTrace();
    for (int i = 0; i < 20; ++i)
        tracer.Trace(1, "record %d", i);
    tracer.StopTrace();
    QTRY_VERIFY_WITH_TIMEOUT(collector.Messages().size() >= 23, 20000);
    forwarder.SetActive(false);

    QCOMPARE(F.read(QStringLiteral("precious-1")), QByteArray("first precious content\n"));
    QCOMPARE(F.read(QStringLiteral("precious-2")), QByteArray("second precious content\n"));
    QVERIFY(!QFileInfo(state).isSymLink());
    QFile written(state);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY(written.readAll().startsWith("orbalog-forward 1 "));
    // No temporary file is left behind.
    const QStringList left
        = QDir(F.path(QString())).entryList({QFileInfo(state).fileName() + QStringLiteral(".new-*")});
    QVERIFY2(left.isEmpty(), qPrintable(left.join(u' ')));
}

void TForwarderHostileTest::stopIsBoundedWhateverThePeer_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("transport");
    QTest::addColumn<bool>("destroy"); // else SetActive(false)
    QTest::newRow("RELP peer that never answers, destroyed") << int(HostileCollector::RelpSilent) << "relp" << true;
    QTest::newRow("RELP peer that never answers, deactivated") << int(HostileCollector::RelpSilent) << "relp" << false;
    QTest::newRow("RELP peer announcing a 1 GB frame") << int(HostileCollector::RelpHugeFrame) << "relp" << true;
    // librelp's wait for the connection (3 s) is not cut short: the thread
    // is left to end on its own.
    QTest::newRow("RELP peer that never accepts") << int(HostileCollector::NeverAccepts) << "relp" << true;
    QTest::newRow("TCP peer that never reads") << int(HostileCollector::NeverReads) << "tcp" << true;
    QTest::newRow("TLS peer that never answers") << int(HostileCollector::NeverReads) << "tls" << false;
}

// Whatever the peer does, a stop returns within its bound (3 s; the test
// allows for a busy machine), and the records the peer did not take are
// left for the next start: the state file names none of them delivered.
void TForwarderHostileTest::stopIsBoundedWhateverThePeer()
{
    QFETCH(int, kind);
    QFETCH(QString, transport);
    QFETCH(bool, destroy);
    // A peer that reads nothing takes little: its system holds 4 KiB.
    HostileCollector peer(HostileCollector::Kind(kind), 0, kind == HostileCollector::NeverReads ? 4096 : 0);
    QVERIFY(peer.IsListening());

    const QString log = F.path(QStringLiteral("stop.log"));
    TTracing tracer;
    tracer.FileName = log;
    tracer.SetTraceLevel(2);
    auto forwarder = std::make_unique<TTraceForwarder>();
    forwarder->SetTracer(&tracer);
    forwarder->SetCollector(QStringLiteral("%1://127.0.0.1:%2").arg(transport).arg(peer.Port()));
    forwarder->SetActive(true);
    tracer.StartTrace();
    for (int i = 0; i < 20000; ++i) {
        tracer.Trace(1, "record %d with some text to fill the network's buffers", i);
        if (i % 100 == 99)
            QCoreApplication::processEvents();
    }
    QTest::qWait(300); // the peer takes the connection
    QVERIFY(peer.Connections() > 0 || kind == HostileCollector::NeverAccepts);

    QElapsedTimer stopping;
    stopping.start();
    if (destroy)
        forwarder.reset();
    else
        forwarder->SetActive(false);
    const qint64 took = stopping.elapsed();
    qInfo("the stop took %lld ms", took);
    QVERIFY2(took < 4500, qPrintable(QStringLiteral("the stop took %1 ms").arg(took)));
    tracer.StopTrace();

    // Left for the next start: at most what the system of a peer that reads
    // nothing acknowledged, never the whole run.
    QFile state(StatePath(log, peer.Port(), qPrintable(transport)));
    QVERIFY(state.open(QIODevice::ReadOnly));
    const QList<QByteArray> fields = state.readAll().trimmed().split(' ');
    QCOMPARE(fields.size(), 8);
    QVERIFY2(fields[5].toInt() < 19000, fields[5].constData());
}

void TForwarderHostileTest::bytesSentBackAreDropped_data()
{
    QTest::addColumn<QString>("transport");
    QTest::newRow("tcp") << "tcp";
    QTest::newRow("tls") << "tls";
}

// A collector that streams bytes back without end: they are read and
// dropped, and the application's memory does not grow with them.
void TForwarderHostileTest::bytesSentBackAreDropped()
{
    QFETCH(QString, transport);
    const bool tls = transport == QLatin1String("tls");
    const QString cert = F.path(QStringLiteral("collector.pem"));
    const QString key = F.path(QStringLiteral("collector.key"));
    if (tls) {
        // A certificate of its own for 127.0.0.1, trusted as its own authority.
        QProcess openssl;
        openssl.setProcessChannelMode(QProcess::MergedChannels);
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days", "2",
                       "-subj", "/CN=localhost", "-addext", "subjectAltName=IP:127.0.0.1"});
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
            QSKIP(qPrintable(QStringLiteral("openssl cannot make a certificate: ") + openssl.readAll()));
    }
    HostileCollector peer(HostileCollector::StreamsBack, 0, 0, tls ? cert : QString(), tls ? key : QString());
    QVERIFY(peer.IsListening());
    TTracing tracer;
    tracer.FileName = F.path(QStringLiteral("back.log"));
    tracer.SetTraceLevel(2);
    TTraceForwarder forwarder;
    forwarder.SetTracer(&tracer);
    forwarder.SetCollector(QStringLiteral("%1://127.0.0.1:%2").arg(transport).arg(peer.Port()));
    if (tls)
        forwarder.SetCaFile(cert);
    forwarder.SetActive(true);
    tracer.StartTrace();
    QTRY_VERIFY_WITH_TIMEOUT(peer.Connections() > 0, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(peer.BytesSentBack() > 16 << 20, 20000); // under way
    const qint64 before = ResidentBytes();
    const qint64 sentBefore = peer.BytesSentBack();
    QElapsedTimer streaming;
    streaming.start();
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer keeps freed memory aside (its quarantine, 256 MB
    // at most): more goes back, so that memory held without bound shows.
    constexpr qint64 quarantine = qint64(256) << 20;
#else
    constexpr qint64 quarantine = 0;
#endif
    const qint64 amount = (qint64(256) << 20) + 3 * quarantine;
    while (peer.BytesSentBack() - sentBefore < amount && streaming.elapsed() < 60000) {
        tracer.Trace(1, "record while the collector streams");
        QTest::qWait(20);
    }
    const qint64 sent = peer.BytesSentBack() - sentBefore;
    const qint64 grown = ResidentBytes() - before;
    qInfo("%lld bytes sent back in %lld ms, memory grew by %lld", sent, streaming.elapsed(), grown);
    QVERIFY2(sent >= amount, qPrintable(QStringLiteral("only %1 bytes went back").arg(sent)));
    QVERIFY2(grown < (32 << 20) + quarantine,
             qPrintable(QStringLiteral("%1 bytes sent back, memory grew by %2").arg(sent).arg(grown)));
    tracer.StopTrace();
}

void TForwarderHostileTest::damagedStateFileIsReportedAndTheLogSent_data()
{
    QTest::addColumn<QByteArray>("content"); // "@beyond": past the end of the very log
    QByteArray random(300, Qt::Uninitialized);
    for (char &c : random)
        c = char(QRandomGenerator::global()->bounded(256));
    QTest::newRow("random bytes") << random;
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("junk") << QByteArray("orbalog-forward 1 junk\n");
    QTest::newRow("numbers no log can hold") << QByteArray("orbalog-forward 1 1 1 100 5 200 2000000006\n");
    QTest::newRow("beyond the log") << QByteArray("@beyond");
}

// A state file that cannot be used is reported, and the records the log
// holds are all sent: none traced while the collector was away goes
// missing, and no notice names records lost on the damaged file's word.
void TForwarderHostileTest::damagedStateFileIsReportedAndTheLogSent()
{
    QFETCH(QByteArray, content);
    HostileCollector collector(HostileCollector::Reads);
    QVERIFY(collector.IsListening());
    const QString log = F.path(QStringLiteral("damaged.log"));
    {
        TTracing tracer;
        tracer.FileName = log;
        tracer.SetTraceLevel(2);
        tracer.StartTrace();
        for (int i = 0; i < 30; ++i)
            tracer.Trace(1, "away %d", i);
        tracer.StopTrace();
    }
    if (content == "@beyond") {
        struct stat st{};
        QVERIFY(::stat(QFile::encodeName(log).constData(), &st) == 0);
        content = QStringLiteral("orbalog-forward 1 %1 %2 1000000 2000000000 2000000000 2000000001\n")
                      .arg(st.st_dev)
                      .arg(st.st_ino)
                      .toLatin1();
    }
    {
        QFile state(StatePath(log, collector.Port()));
        QVERIFY(state.open(QIODevice::WriteOnly));
        state.write(content);
    }

    TTracing tracer;
    tracer.FileName = log;
    tracer.SetTraceLevel(2);
    TTraceForwarder forwarder;
    QSignalSpy errors(&forwarder, &TTraceForwarder::ErrorOccurred);
    forwarder.SetTracer(&tracer);
    forwarder.SetCollector(QStringLiteral("tcp://127.0.0.1:%1").arg(collector.Port()));
    forwarder.SetActive(true);
    tracer.RestartTrace();
    tracer.Trace(1, "back");
    tracer.StopTrace();
    QVERIFY2(forwarder.GetLastError().contains(QStringLiteral("state file")), qPrintable(forwarder.GetLastError()));
    QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), 5000);
    QVERIFY(errors.first().first().toString().contains(QStringLiteral("cannot be used")));

    auto arrived = [&](const QByteArray &Text) {
        int times = 0;
        for (const QByteArray &message : collector.Messages())
            times += message.endsWith(Text) ? 1 : 0;
        return times;
    };
    QTRY_VERIFY_WITH_TIMEOUT(arrived("back") == 1, 20000);
    for (int i = 0; i < 30; ++i)
        QVERIFY2(arrived("away " + QByteArray::number(i)) == 1, qPrintable(QString::number(i)));
    for (const QByteArray &message : collector.Messages())
        QVERIFY2(!message.contains(" LOST "), message.constData());
}

// A state file that cannot be written (here a folder holds its name) is
// reported once, from the start even while nothing reaches the collector,
// and delivery goes on with no record sent twice.
void TForwarderHostileTest::unwritableStateFileIsReportedOnce()
{
    const auto told = [](const QSignalSpy &Errors) {
        int times = 0;
        for (const QList<QVariant> &error : Errors)
            times += error.first().toString().contains(QStringLiteral("cannot be written")) ? 1 : 0;
        return times;
    };
    {
        HostileCollector away(HostileCollector::Reads);
        const quint16 port = away.Port();
        away.Close();
        const QString log = F.path(QStringLiteral("away.log"));
        QVERIFY(QDir().mkpath(StatePath(log, port) + QStringLiteral("/in-the-way")));
        TTracing tracer;
        tracer.FileName = log;
        TTraceForwarder forwarder;
        QSignalSpy errors(&forwarder, &TTraceForwarder::ErrorOccurred);
        forwarder.SetTracer(&tracer);
        forwarder.SetCollector(QStringLiteral("tcp://127.0.0.1:%1").arg(port));
        forwarder.SetActive(true);
        tracer.StartTrace();
        tracer.Trace(1, "nobody listens");
        QTRY_COMPARE_WITH_TIMEOUT(told(errors), 1, 5000);
        QTest::qWait(500);
        QCOMPARE(told(errors), 1);
        tracer.StopTrace();
    }

    HostileCollector collector(HostileCollector::Reads);
    QVERIFY(collector.IsListening());
    const QString log = F.path(QStringLiteral("unwritable.log"));
    QVERIFY(QDir().mkpath(StatePath(log, collector.Port()) + QStringLiteral("/in-the-way")));

    TTracing tracer;
    tracer.FileName = log;
    tracer.SetTraceLevel(2);
    TTraceForwarder forwarder;
    QSignalSpy errors(&forwarder, &TTraceForwarder::ErrorOccurred);
    forwarder.SetTracer(&tracer);
    forwarder.SetCollector(QStringLiteral("tcp://127.0.0.1:%1").arg(collector.Port()));
    forwarder.SetActive(true);
    tracer.StartTrace();
    const int count = 40;
    for (int i = 0; i < count; ++i) {
        tracer.Trace(1, "record %d", i);
        QTest::qWait(25); // the state is saved again and again meanwhile
    }
    tracer.StopTrace();
    QTRY_VERIFY_WITH_TIMEOUT(collector.Messages().size() >= count + 3, 20000);
    forwarder.SetActive(false);

    std::set<int> numbers;
    for (const QByteArray &message : collector.Messages())
        QVERIFY2(numbers.insert(RecordNumberOf(message)).second, message.constData());
    QCOMPARE(int(numbers.size()), count + 3);
    QCOMPARE(told(errors), 1);
    QVERIFY(forwarder.GetLastError().contains(QStringLiteral("cannot be written")));
}

// A peer whose system takes little and whose program reads nothing: what
// the forwarder counts delivered (and names in the state file) is what that
// system acknowledged, not what this side's system holds for it.
void TForwarderHostileTest::deliveredCountsOnlyWhatThePeerAcknowledged()
{
    HostileCollector peer(HostileCollector::NeverReads, 0, 4096);
    QVERIFY(peer.IsListening());
    const QString log = F.path(QStringLiteral("unread.log"));
    TTracing tracer;
    tracer.FileName = log;
    tracer.SetTraceLevel(2);
    TTraceForwarder forwarder;
    forwarder.SetTracer(&tracer);
    forwarder.SetCollector(QStringLiteral("tcp://127.0.0.1:%1").arg(peer.Port()));
    forwarder.SetActive(true);
    tracer.StartTrace();
    const QByteArray text(200, 'r');
    for (int i = 0; i < 20000; ++i) {
        tracer.Trace(1, "%s", text);
        if (i % 100 == 99)
            QCoreApplication::processEvents();
    }
    QTest::qWait(1000); // what the systems take, they have taken
    // A message is some 330 bytes: the peer's system holds a few dozen at
    // most, this side's thousands.
    const qint64 delivered = forwarder.GetDelivered();
    qInfo("%lld of 20000 delivered", delivered);
    QVERIFY2(delivered < 200, qPrintable(QString::number(delivered)));
    tracer.StopTrace();
    forwarder.SetActive(false);
    QFile state(StatePath(log, peer.Port()));
    QVERIFY(state.open(QIODevice::ReadOnly));
    const QList<QByteArray> fields = state.readAll().trimmed().split(' ');
    QCOMPARE(fields.size(), 8);
    QVERIFY2(fields[5].toInt() < 200, fields[5].constData());
}

QTEST_GUILESS_MAIN(TForwarderHostileTest)
#include "TForwarderHostileTest.moc"
